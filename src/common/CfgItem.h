// The checked setting readers of the soft PIN pad and the configuration tool: a value counts
// only when it is present and, trimmed of blanks and tabs at both ends, not empty.
#pragma once

enum {
  CFG_ITEM_INT_MAX = 999999,  // largest number ReadIntItem accepts
  CFG_ITEM_TEXT_BUF = 512     // the buffer ReadStrItem fills
};

// Trims blanks and tabs at both ends of text in place; 0 when each of its first n characters is
// a decimal digit (a shorter text fails), else -1.
int IsAllDigits(char* text, int n);
// 0 and the trimmed value in out (CFG_ITEM_TEXT_BUF bytes); -1 and out untouched when the key
// cannot be read or is blank.
int ReadStrItem(const char* path, const char* section, const char* key, char* out);
// As ReadStrItem, and the trimmed value must also be shorter than size bytes.
int ReadStrItemMax(const char* path, const char* section, const char* key, char* out, int size);
// 0 and the number in *out when the trimmed value is digits only and 0 to 999,999 (leading zeros
// allowed, however many); else -1 and *out untouched.
int ReadIntItem(const char* path, const char* section, const char* key, int* out);
