# Writes the build's version and commit into OUTPUT, run at every build: the
# file changes (and its one object is compiled again) only when the commit
# does, so a commit is never left baked in from an older build.
#   cmake -DSOURCE_DIR=... -DTEMPLATE=... -DOUTPUT=... -DVERSION=... -P BuildInfo.cmake
set(COMMIT "unknown")
find_package(Git QUIET)
if(GIT_FOUND)
  execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${SOURCE_DIR}" rev-parse --short HEAD
    OUTPUT_VARIABLE head RESULT_VARIABLE failed OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(NOT failed AND head)
    set(COMMIT "${head}")
  endif()
endif()
configure_file("${TEMPLATE}" "${OUTPUT}" @ONLY)
