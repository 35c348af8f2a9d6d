// Flat key files (name, optional "=", value; ";" comments; no sections) read into a table of
// entries or looked up one key at a time. Nothing in the system calls these.
#pragma once
#include <stddef.h>

enum { CFG_ENTRY_VALUE = 128 };

struct CfgTableEntry {
  const char* name;               // null ends the table
  char value[CFG_ENTRY_VALUE];    // at most 127 characters; a longer value is cut
};

// Fills the values of the table from the file. single non-zero: only the first entry is looked
// for and its first line ends the call. -11 path or table null; -1000 - errno cannot open;
// -2 a matching line has an empty value; -10 single and no line of the first entry; else 0.
// A value of a line without ";" keeps its line end (one LF), as the file gives it.
int LoadCfgTable(const char* path, CfgTableEntry* table, int single);

// The value of the first line named key, without its last character (the line end of a line
// without a comment). -11 path null; -1000 - errno cannot open; -3 no such line; -2 empty; 0.
// out holds at least 256 bytes; GetCfgValueN writes at most outCap (-4 and out untouched when
// the value does not fit).
int GetCfgValue(const char* path, const char* key, char* out);
int GetCfgValueN(const char* path, const char* key, char* out, size_t outCap);
