# The environment every Wine test runs in: one prefix per build tree, code page 936, quiet.
set(KIVO_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
set(KIVO_TEST_ENV
  "WINEPREFIX=${KIVO_WINEPREFIX}"
  "WINEDEBUG=-all"
  "LC_ALL=zh_CN.UTF-8"
  "WINEDLLOVERRIDES=winemenubuilder.exe=d\\;mscoree=d\\;mshtml=d"
  "KIVO_PROGRAM_DIR=${KIVO_PROGRAM_DIR}"
  "KIVO_TEST_DATA=${CMAKE_BINARY_DIR}/testdata")
