// Files of the engine's folder that the path table does not name, and the plain file helpers
// the journal, the receipts and the settlement share.
#pragma once
#include <stddef.h>
#include <stdio.h>

// gsBasePath followed by name into out. 0, or -1 when it does not fit (out is then empty).
int EngineFilePath(const char* name, char* out, size_t cap);
// Copies src over dst (append 0) or onto its end (append 1), in binary. 0, or -1.
int CopyEngineFile(const char* src, const char* dst, int append);
// Cuts an open file back to size bytes. 0 or -1.
int TruncateOpenFile(FILE* f, long long size);
// The length of an open file, or -1.
long long OpenFileLength(FILE* f);

// The folder settle\ of the engine into out, with its final backslash; made when make is 1.
// 0, or -1 when it does not fit or cannot be made.
int SettleDir(char* out, size_t cap, int make);
