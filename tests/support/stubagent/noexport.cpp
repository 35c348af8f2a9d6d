// A syncwell.dll that lacks syncwellRun, for the host's missing-export path.
#include <windows.h>

extern "C" int WINAPI syncwellIdle(int* status) { return status ? *status : 0; }
