# The environment every Wine test runs in: one prefix per build tree, code page 936, quiet.
# Scratch data lives under a short folder of its own per build tree: log paths over 100
# characters are refused, so its depth must not follow the checkout's.
string(MD5 _kivo_tree_hash "${CMAKE_BINARY_DIR}")
string(SUBSTRING "${_kivo_tree_hash}" 0 8 _kivo_tree_hash)
set(KIVO_TEST_DATA_DIR /tmp/kvt-${_kivo_tree_hash})
set(KIVO_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
set(KIVO_TEST_ENV
  "WINEPREFIX=${KIVO_WINEPREFIX}"
  "WINEDEBUG=-all"
  "LC_ALL=zh_CN.UTF-8"
  "WINEDLLOVERRIDES=winemenubuilder.exe=d\\;mscoree=d\\;mshtml=d"
  "KIVO_PROGRAM_DIR=${KIVO_PROGRAM_DIR}"
  "KIVO_TEST_DATA=${KIVO_TEST_DATA_DIR}")
