// Running processes by program file name: the first of a name, or the first whose program file
// is a given path (a process of that name from another folder is not the caller's to end).
#pragma once
#include <stddef.h>

// The full path of the process's program file into out; 0, or -1 when it cannot be read.
int ProcessImagePath(unsigned long pid, char* out, size_t cap);

// The id of the first process (snapshot order) whose program file name equals name exactly,
// case included, and, when imagePath is not null, whose program file is imagePath (compared
// without case; others of the name are logged under logTag and passed over). -1 when none.
long FindProcessByName(const char* name, const char* imagePath, const char* logTag);
