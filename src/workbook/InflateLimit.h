#pragma once

namespace conversor::xml {

// How far a part of a zip package (.xlsx, .ods) may inflate before it is
// read. A zip bomb (a few megabytes that inflate to gigabytes) would
// otherwise keep the reader busy for a minute before any limit on cells could
// refuse it. A fixed cap low enough to stop that in a moment (1 GiB) would
// also refuse true sheets: LibreOffice writes about 150 bytes of XML a cell,
// so a sheet at the cell limit takes 2.5 GB. What no true sheet does is
// compress far: sheet XML inflates to 5 to 25 times its zipped size, and even
// rows all alike stay under 300 times, where a bomb inflates 300 to 1000
// times. So a part may inflate past `floor` only to `ratio` times the size of
// the whole file (which is at least the part's own zipped size): reading
// costs at most what the size of the file the user gave is worth, and the
// floor keeps small files of rows all alike readable.
struct InflateLimit {
  long long floor;
  long long ratio;
};

// The limit the package reader applies; tests lower the floor, before they
// read and on the thread that reads.
inline InflateLimit& inflateLimit() {
  static InflateLimit limit{256LL << 20, 100};
  return limit;
}

}  // namespace conversor::xml
