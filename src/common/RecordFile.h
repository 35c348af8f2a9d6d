// Fixed-record files: records of one size laid end to end, no header, numbered from 1
// (record n at offset (n - 1) * size). The journal tradelog is one.
#pragma once

enum { REC_MAX_SIZE = 10240 };

// 0 record index copied into out (index 0 or below: size zero bytes); -1 cannot open;
// -3 a read error, or size outside 1..10,240 (out untouched); -4 the file ends before the record.
int pfread(const char* path, int index, void* out, int size);

// Index 0 appends the record (the file is created when missing); index n replaces record n in
// place with one write. 0 done; 1 index below 0; 2 size below 0 (or, to replace, outside
// 1..10,240), or the append failed; 4 the file has exactly index - 1 records; 5 it has fewer;
// 6 the file cannot be opened for update or the write failed. 4 and 5 leave the file untouched.
int pfwrite(const char* path, int index, const void* data, int size);

// 0 the file was created or emptied; 1 it cannot be opened for writing.
int ClearFile(const char* path);
