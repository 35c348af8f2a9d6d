// Blank-and-tab trims of a terminated text, in place. Pure code.
#include "Trim.h"

#include <string.h>

namespace {

bool IsBlankOrTab(char c) { return c == ' ' || c == '\t'; }

}  // namespace

void LeftTrim(char* text) {
  if (text == nullptr) return;
  size_t start = 0;
  while (IsBlankOrTab(text[start])) ++start;
  // Source and target overlap, so this must be memmove; the extra byte carries the terminator
  // along.
  if (start > 0) memmove(text, text + start, strlen(text + start) + 1);
}

char RightTrim(char* text) {
  if (text == nullptr) return '\0';
  size_t len = strlen(text);
  while (len > 0 && IsBlankOrTab(text[len - 1])) --len;
  text[len] = '\0';
  return len > 0 ? text[len - 1] : '\0';
}

void AllTrim(char* text) {
  // The right end goes first, so LeftTrim has fewer bytes to move and finds a blank-only text
  // already empty.
  RightTrim(text);
  LeftTrim(text);
}
