// The keys of one section of an ini file as one text, two blanks between them: the list of the
// terminal's operators.
#pragma once
#include <stddef.h>

enum {
  INI_KEYS_OK = 0,
  INI_KEYS_NO_FILE = -1,
  INI_KEYS_NO_SECTION = -2,
  INI_KEYS_NONE = -3,
  INI_KEYS_TOO_LONG = -4,  // the keys with their blanks pass 1,024 characters
  INI_KEYS_MAX = 1024
};

// Writes the keys of section in file order into out (cap bytes, terminated; the front end gives
// 1,024), each followed by two blanks, the last one's blanks removed. On INI_KEYS_TOO_LONG out
// holds the keys that fitted, each with its two blanks, cut to cap - 1 characters.
int ListIniSectionKeys(const char* path, const char* section, char* out, size_t cap);
