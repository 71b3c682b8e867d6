# The two commands a newcomer needs: `make demo` and `make test`. Both install
# what is missing first (Debian packages, as root with apt-get).

BUILD ?= build
JOBS ?= $(shell nproc)
PACKAGES := g++ cmake make pkg-config qt6-base-dev qt6-tools-dev qt6-l10n-tools qt6-translations-l10n libgl-dev firebird-dev libfbclient2 \
  firebird3.0-server-core firebird3.0-server firebird3.0-utils libgsf-1-dev libgtest-dev libboost-dev \
  python3 python3-xlwt python3-openpyxl python3-xlrd libxlsxwriter-dev fonts-liberation fonts-dejavu-core \
  strace time dpkg-dev file man-db desktop-file-utils libqt6svg6
DEBIAN_PYTHON := /usr/bin/python3

.PHONY: all install build test demo package bench screenshot clean corpus

all: build

install:
	@missing=$$(for p in $(PACKAGES); do dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q '^install ok installed$$' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing:" $$missing; \
	  if [ "$$(id -u)" != 0 ]; then echo "Run as root (or install these packages): $$missing" >&2; exit 1; fi; \
	  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $$missing >/dev/null; \
	fi

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: install $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The reader corpus: real workbooks saved by several spreadsheet programs.
corpus: build
	../shared/tools/check-reader-corpus

# Only the command-line program: the demo runs nothing else.
demo: install $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target conversor
	@demo/run-demo $(BUILD)/conversor

# The Debian package, $(BUILD)/conversor_<version>_<arch>.deb: the two
# programs and what an installed program needs (see packaging/).
package: install $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target conversor conversor-gui conversor_manual_page
	cd $(BUILD) && cpack -G DEB

bench: install
	cmake -S . -B $(BUILD)-bench -DCMAKE_BUILD_TYPE=Release -DCONVERSOR_BENCH=ON -DBUILD_TESTING=OFF
	cmake --build $(BUILD)-bench -j $(JOBS)
	@for script in bench/run-*; do echo "== $$script"; $$script $(BUILD)-bench || exit 1; done

# Pictures of the window in build/, and the operator's guide's own pictures
# (in Portuguese) in docs/imagens/.
screenshot: build
	CONVERSOR_GUIDE_PICTURES=$(CURDIR)/docs/imagens QT_QPA_PLATFORM=offscreen $(BUILD)/tests/test_app --gtest_filter='*Screenshot*'

clean:
	rm -rf $(BUILD) $(BUILD)-bench
