// Small text routines over char buffers: trims, fixed-width fields, counting and splitting,
// and the cut of GBK text into lines. Pure code; PadRight and FieldToStr share nothing.
#include "TextUtil.h"

#include <string.h>

char* TrimSpaces(char* s) {
  if (s == nullptr) return s;
  size_t len = strlen(s);
  while (len > 0 && s[len - 1] == ' ') --len;
  s[len] = '\0';
  size_t start = 0;
  while (s[start] == ' ') ++start;
  if (start > 0) memmove(s, s + start, len - start + 1);
  return s;
}

const char* PadRight(const char* s, int width) {
  static char text[1024];
  if (width < 0) width = 0;
  if (width > (int)sizeof text - 1) width = (int)sizeof text - 1;
  int i = 0;
  if (s != nullptr) {
    for (; i < width && s[i] != '\0'; ++i) text[i] = s[i];
  }
  for (; i < width; ++i) text[i] = ' ';
  text[width] = '\0';
  return text;
}

const char* FieldToStr(const void* src, int n) {
  // One byte more than the widest field, so a full 256-byte field is still terminated.
  static char text[256 + 1];
  if (n > 256) return nullptr;
  memset(text, 0, sizeof text);
  if (src != nullptr && n > 0) memcpy(text, src, (size_t)n);
  return text;
}

int ReplaceChar(char* s, char from, char to) {
  if (s == nullptr) return 0;
  for (; *s != '\0'; ++s) {
    if (*s == from) *s = to;
  }
  return 0;
}

int CountSubstring(const char* text, const char* pattern) {
  if (text == nullptr || pattern == nullptr || pattern[0] == '\0') return 0;
  int count = 0;
  for (const char* p = strstr(text, pattern); p != nullptr; p = strstr(p + 1, pattern)) ++count;
  return count;
}

int SplitString(char** pieces, char* text, const char* delims, int maxPieces) {
  if (pieces == nullptr || text == nullptr || maxPieces < 1) return 0;
  if (delims == nullptr) delims = "";
  // The tokenizer's walk without its hidden state: skip delimiters, take a piece, cut after it.
  int count = 0;
  char* p = text;
  while (count < maxPieces) {
    p += strspn(p, delims);
    if (*p == '\0') break;
    char* end = p + strcspn(p, delims);
    pieces[count++] = p;
    if (*end == '\0') break;
    *end = '\0';
    p = end + 1;
  }
  return count;
}

void split_name(char* src, char* dst, int width) {
  if (src == nullptr || dst == nullptr) return;
  if (width < 0) width = 0;
  size_t len = strlen(src);
  if (len < (size_t)width) {
    memcpy(dst, src, len + 1);
    src[0] = '\0';
    return;
  }
  // A high-bit byte followed by another one is a double-byte character and is never cut.
  int walked = 0;
  while (walked < width) {
    bool lead = ((unsigned char)src[walked] & 0x80) != 0;
    bool trail = ((unsigned char)src[walked + 1] & 0x80) != 0;
    walked += (lead && trail) ? 2 : 1;
  }
  size_t take = (size_t)(walked == width ? width : width - 1);
  memcpy(dst, src, take);
  dst[take] = '\0';
  memmove(src, src + take, len - take + 1);
}
