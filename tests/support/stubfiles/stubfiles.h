// Files beside a stand-in library, for the test doubles that take their script from there and
// leave their call log there. Every name is a file name in the folder of the library that links
// this in, whatever the process's current folder.
#pragma once
#include <stddef.h>

// The full path of name beside the library ("name" alone when the library's own path is unknown).
void StubPath(const char* name, char* out, size_t cap);
// Appends text and "\r\n" in one write, so lines of processes sharing the log do not interleave.
void StubAppendLine(const char* name, const char* text);
// The number of lines of the file that begin with prefix (0 when it is missing).
int StubCountLines(const char* name, const char* prefix);
// Line n (from 1) of the file without its line end, or "" when there is none.
void StubScriptLine(const char* name, int n, char* out, size_t cap);
// Writes the bytes as the whole file.
void StubWriteBytes(const char* name, const void* data, size_t size);
// Reads up to size bytes into data; true when the file held all of them.
bool StubReadBytes(const char* name, void* data, size_t size);
