// The host's registration script: a small line format naming the keys and values it owns
// below HKEY_CLASSES_ROOT. Parsing is pure text logic; RegScriptApply.cpp writes the registry.
//
//   ; comment
//   keep  AppID                              a key that is created but never removed
//   key   AppID\{...}  = default text        a key (optionally with its default value)
//   value AppID\name.EXE  AppID = text       a named text value of a key
#pragma once
#include <stddef.h>

enum { REG_SCRIPT_PATH_MAX = 255, REG_SCRIPT_NAME_MAX = 63, REG_SCRIPT_DATA_MAX = 255 };

enum RegScriptKind { REG_SCRIPT_KEEP_KEY, REG_SCRIPT_KEY, REG_SCRIPT_VALUE };

struct RegScriptEntry {
  RegScriptKind kind;
  char path[REG_SCRIPT_PATH_MAX + 1];  // below HKEY_CLASSES_ROOT
  char name[REG_SCRIPT_NAME_MAX + 1];  // the value's name (REG_SCRIPT_VALUE)
  char data[REG_SCRIPT_DATA_MAX + 1];  // the default value of a key, or the value's text
  int hasData;
};

// Parses len bytes of script text into at most maxEntries entries. Returns the count, or -1 with
// *badLine (1-based) set when a line is malformed, too long, or there are too many entries.
int ParseRegScript(const char* text, size_t len, RegScriptEntry* out, int maxEntries, int* badLine);

// Windows side (RegScriptApply.cpp). Apply creates the keys and values in order; Remove deletes
// them in reverse order (a key with everything below it, "keep" keys stay). Missing entries are
// not an error on removal. 0, or the first registry error code.
long ApplyRegScript(const RegScriptEntry* entries, int count);
long RemoveRegScript(const RegScriptEntry* entries, int count);
