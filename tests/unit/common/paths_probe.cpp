// Test helper for common_paths: a library that fills its own path table, so that the test can
// load it from another folder than the program's and read what it found.
#include "Paths.h"

// 0 the base folder, 1 the main settings file, 2 the last slot (tunewise.dll).
extern "C" __declspec(dllexport) const char* ProbePaths(int which) {
  InitPaths();
  if (which == 0) return gsBasePath;
  if (which == 1) return gsPOSINI;
  return gsTunewiseDllPath;
}
