// Settings files (ini format, GBK with CR LF): the section/key reader and the in-place writer
// every deliverable uses, read at the point of use with nothing cached.
#pragma once
#include <stddef.h>

enum {
  CFG_MAX_NAME = 48,     // section names and keys
  CFG_MAX_VALUE = 253,   // longest value GetCfgItem returns
  CFG_MAX_LINE = 254,    // longest line read whole (without its line end)
  CFG_REST_MAX = 8192    // part of the file SetCfgItem may move
};

// Strips leading blanks and trailing blanks, CR and LF in place (blank: the space only).
char* TrimLine(char* s);

// 0 found (out holds the value, maybe empty); -1 cannot open; -2 no such section; -3 no such key.
// Writes at most 255 bytes into out: callers give it at least 256.
int GetCfgItem(const char* path, const char* section, const char* key, char* out);

// Bounded form: as GetCfgItem, and -4 (out untouched) when the value does not fit outCap bytes.
int GetCfgItemN(const char* path, const char* section, const char* key, char* out, size_t outCap);

// 0 written; -1 cannot open for update; -2 no such section; -3 key missing from the last section,
// the moved part over 8,192 bytes, a line over 254 characters, a name over 48, or a failed write.
int SetCfgItem(const char* path, const char* section, const char* key, const char* value);

// GetCfgItem on the main settings file named by gsPOSINI.
int GetMainCfgItem(const char* section, const char* key, char* out);
