// Ending a process that is known only by its id. Wine hands an ended process's id to a new one
// within moments, so an id read from a log or a probe is checked against the program it should
// run before anything is done to it.
#pragma once
#include <windows.h>

// A handle to process pid (with access) while it still runs the program file image: a full
// path, or a bare file name compared with the last part of the program's path (case does not
// count). NULL when it has ended, runs another program or cannot be opened. While the handle is
// open the id cannot pass to another process.
HANDLE OpenProcessRunning(DWORD pid, const char* image, DWORD access);

// Ends process pid if it still runs image, then waits up to waitMs for it to be gone; true when
// it was ended here.
bool EndProcessRunning(DWORD pid, const char* image, DWORD waitMs);
