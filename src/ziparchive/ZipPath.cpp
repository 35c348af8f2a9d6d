// ZipSafePath (see ZipPath.h).
#include "ZipPath.h"

#include <string.h>

namespace {

const char* const kDevices[] = {"CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7",
                                "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};

char Upper(char c) { return (c >= 'a' && c <= 'z') ? (char)(c - 'a' + 'A') : c; }

// A part whose name before its first dot is a device name.
bool IsDevice(const char* part, size_t len) {
  size_t stem = 0;
  while (stem < len && part[stem] != '.') ++stem;
  for (const char* d : kDevices) {
    size_t n = strlen(d);
    if (n != stem) continue;
    size_t i = 0;
    while (i < n && Upper(part[i]) == d[i]) ++i;
    if (i == n) return true;
  }
  return false;
}

bool IsSep(char c) { return c == '/' || c == '\\'; }

// A GBK lead byte at i with a valid trail byte after it; only then is the pair one character
// (a ':' or '\\' after a lone lead byte stays a ':' or '\\' for the system).
bool DoubleByte(const char* s, size_t i, size_t len) {
  unsigned char lead = (unsigned char)s[i];
  if (lead < 0x81 || lead > 0xFE || i + 1 >= len) return false;
  unsigned char trail = (unsigned char)s[i + 1];
  return trail >= 0x40 && trail <= 0xFE && trail != 0x7F;
}

}  // namespace

int ZipSafePath(const char* name, char* out, size_t cap, int* isDir) {
  if (isDir) *isDir = 0;
  if (!name || !name[0]) return ZIP_PATH_EMPTY;
  if (IsSep(name[0])) return ZIP_PATH_ABSOLUTE;
  size_t len = strlen(name);
  for (size_t i = 0; i < len; ++i) {
    unsigned char c = (unsigned char)name[i];
    if (DoubleByte(name, i, len)) {  // its trail byte may look like "\"
      ++i;
      continue;
    }
    if (c == ':') return ZIP_PATH_COLON;
    if (c < 0x20 || strchr("<>\"|?*", c)) return ZIP_PATH_BAD_CHAR;
  }
  // Parts, with "." dropped and ".." taking back the previous part.
  size_t starts[256];
  int depth = 0;
  size_t used = 0;
  size_t i = 0;
  bool trailingSep = false;
  while (i < len) {
    size_t b = i;
    while (i < len && !IsSep(name[i])) i += DoubleByte(name, i, len) ? 2 : 1;
    size_t n = i - b;
    trailingSep = i < len;
    if (i < len) ++i;
    if (n == 0 || (n == 1 && name[b] == '.')) continue;
    if (n == 2 && name[b] == '.' && name[b + 1] == '.') {
      if (depth == 0) return ZIP_PATH_ESCAPES;
      --depth;
      used = starts[depth];
      continue;
    }
    // Windows drops a part's trailing dots and blanks, so "a." would land on "a" and "..." on nothing.
    if (name[b + n - 1] == '.' || name[b + n - 1] == ' ') return ZIP_PATH_BAD_CHAR;
    if (IsDevice(name + b, n)) return ZIP_PATH_DEVICE;
    if (depth >= 256) return ZIP_PATH_TOO_LONG;
    starts[depth++] = used;
    size_t need = used + (used ? 1 : 0) + n;
    if (need + 1 > cap) return ZIP_PATH_TOO_LONG;
    if (used) out[used++] = '\\';
    memcpy(out + used, name + b, n);
    used += n;
    out[used] = '\0';
  }
  if (depth == 0) return ZIP_PATH_EMPTY;
  out[used] = '\0';
  if (isDir) *isDir = trailingSep ? 1 : 0;
  return ZIP_PATH_OK;
}

const char* ZipPathError(int result) {
  switch (result) {
    case ZIP_PATH_OK: return "ok";
    case ZIP_PATH_EMPTY: return "empty name";
    case ZIP_PATH_ABSOLUTE: return "absolute path";
    case ZIP_PATH_COLON: return "drive or stream";
    case ZIP_PATH_ESCAPES: return "leaves the folder";
    case ZIP_PATH_BAD_CHAR: return "bad character";
    case ZIP_PATH_DEVICE: return "device name";
    case ZIP_PATH_TOO_LONG: return "too long";
  }
  return "unknown";
}
