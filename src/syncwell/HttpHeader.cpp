// Bounded searches in a received response header (see HttpHeader.h).
#include "HttpHeader.h"

#include <string.h>

// Searches and parses a response header given as pointer and size, so no terminator is needed. The
// field lookup builds on the plain search, and the line reader keeps its place in the caller's
// cursor.
int HeaderFind(const char* header, int size, const char* name) {
  if (!header || !name || size <= 0) return -1;
  int n = (int)strlen(name);
  if (n == 0 || n > size) return -1;
  for (int i = 0; i + n <= size; ++i)
    if (header[i] == name[0] && memcmp(header + i, name, (size_t)n) == 0) return i;
  return -1;
}

int HeaderFieldValue(const char* header, int size, const char* name, int skip, char* out, int cap) {
  if (!out || cap < 1) return -1;
  int at = HeaderFind(header, size, name);
  if (at < 0) return -1;
  int start = at + (int)strlen(name) + skip;
  // A name at the very end plus skip can point past the header; the clamp turns that into an empty
  // value with result 0.
  if (start > size) start = size;
  int end = start;
  while (end < size && !(header[end] == '\r' && end + 1 < size && header[end + 1] == '\n')) ++end;
  int len = end - start;
  if (len > cap - 1) len = cap - 1;
  memcpy(out, header + start, (size_t)len);
  out[len] = '\0';
  return len;
}

int HeaderStatusCode(const char* header, int size) {
  if (!header || size < 0) return -1;
  int value = 0;
  // "HTTP/1.1 " fills offsets 0 to 8, so for "HTTP/1.1 404 Not Found" the digits at 9 to 11 build
  // 4, 40, 404.
  int i = 9;
  while (i < size && i <= 11 && header[i] == ' ') ++i;
  bool negative = false;
  if (i < size && i <= 11 && (header[i] == '-' || header[i] == '+')) negative = header[i++] == '-';
  for (; i < size && i <= 11 && header[i] >= '0' && header[i] <= '9'; ++i) value = value * 10 + (header[i] - '0');
  return negative ? -value : value;
}

int HeaderNextLine(const char* header, int size, int* cursor, char* out, int cap) {
  if (!cursor) return -1;
  if (!header || *cursor < 0 || *cursor >= size) {
    *cursor = 0;
    return -1;
  }
  int count = 0;
  while (*cursor < size && count < cap) {
    char c = header[(*cursor)++];
    if (out) out[count] = c;
    ++count;
    if (c == '\n') break;
  }
  return count;
}
