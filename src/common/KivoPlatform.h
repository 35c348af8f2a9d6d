// The few operating-system services the portable common code needs, behind plain functions,
// so that the ini, logging and record code compiles without <windows.h> (native builds, fuzzing).
#pragma once
#include <stddef.h>

// Appends the bytes with one write on a handle opened for appending only, so records from
// several processes never overwrite each other. 0, or -1 when the file cannot be opened or written.
int PlatAppendBytes(const char* path, const void* data, size_t count);

// Replaces path by tmpPath (same folder) in one step, writing through. 0, or -1.
int PlatReplaceFile(const char* tmpPath, const char* path);

// The system-wide lock that every rewrite of a settings file takes (SetCfgItem and the
// programs' own profile writes). Lock returns 0 when held; Unlock releases it.
int PlatCfgLock(void);
void PlatCfgUnlock(void);

// The folder of the module (program or DLL) that contains the calling code, with its final
// backslash. 0, or -1 when it does not fit cap.
int PlatModuleDir(char* out, size_t cap);
