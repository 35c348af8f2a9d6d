// The function grid's text rules (see FunctionRules.h).
#include "FunctionRules.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {
const size_t kPositionWidth = 8;  // the POSITION_ID buffer: 7 characters and a terminator
}  // namespace

void VersionSuffix(const char* ver, char* out, size_t cap) {
  if (!out || cap == 0) return;
  if (!ver) ver = "";
  const char* first = strchr(ver, '.');
  const char* second = first ? strchr(first + 1, '.') : nullptr;
  if (second && !strchr(second + 1, '.'))
    snprintf(out, cap, " Ver%.*s", (int)(second - ver), ver);
  else
    snprintf(out, cap, " Ver%s", ver);
}

int PositionOf(const char* text) {
  if (!text) return 0;
  size_t n = strlen(text);
  // At most seven digits also keeps atoi within the range of int. Leading zeros are accepted:
  // "0000015" is 15.
  if (n == 0 || n >= kPositionWidth) return 0;
  for (size_t i = 0; i < n; ++i)
    if (text[i] < '0' || text[i] > '9') return 0;
  int p = atoi(text);
  return p >= 1 && p <= 15 ? p : 0;
}

size_t GbkCut(const char* s, size_t max) {
  size_t i = 0;
  while (s && s[i] && i < max) {
    // A byte from 0x81 up starts a two-byte character. With max 3, two Chinese characters give 2,
    // because the second would end at byte 4.
    size_t step = ((unsigned char)s[i] >= 0x81 && s[i + 1]) ? 2 : 1;
    if (i + step > max) break;
    i += step;
  }
  return i;
}

bool CodeMatches(const char* typed, const char* code) {
  if (!typed || !code || !*code) return false;
  if (strcmp(typed, code) == 0) return true;
  return code[0] == '0' && strcmp(typed, code + 1) == 0;
}
