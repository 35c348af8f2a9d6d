// Receipt-line rules shared by the three print paths, over plain char buffers.
#include "PrintLines.h"

#include <string.h>

namespace {

// Recognises control lines, cuts rows for the printer and checks logo paths, using only the
// caller's buffers and constant tables, so no call depends on an earlier one. ResolveLogoPath
// carries most of the logic: it normalises the name, builds a full path, tests that it lies below
// the library's folder and then examines each component. The text walks there step over a two-byte
// GBK character as a whole, because its second byte can have the value of a backslash or a letter.
struct ModeEntry {
  char code[4];
  unsigned char prefix;  // FS (1C) or ESC (1B)
  unsigned char n;
};

const ModeEntry kModes[] = {
    {"C01", 0x1C, 4},  {"C02", 0x1C, 8},  {"C03", 0x1C, 128}, {"C04", 0x1C, 12}, {"E01", 0x1B, 32},
    {"E02", 0x1B, 16}, {"E03", 0x1B, 128}, {"E04", 0x1B, 48},  {"E05", 0x1B, 8},
};

bool IsLead(unsigned char c) { return c > 0x80; }

char LowerAscii(unsigned char c) { return (c >= 'A' && c <= 'Z') ? (char)(c + 32) : (char)c; }

// Case-insensitive prefix test over GBK text: double-byte characters compare exactly.
bool HasPrefixNoCase(const char* text, const char* prefix) {
  size_t i = 0;
  while (prefix[i]) {
    unsigned char a = (unsigned char)text[i], b = (unsigned char)prefix[i];
    if (!a) return false;
    if (IsLead(b)) {
      // Both halves must match exactly; a lead byte at the very end of the prefix has no partner
      // and counts as no match.
      if (a != b || !prefix[i + 1] || text[i + 1] != prefix[i + 1]) return false;
      i += 2;
      continue;
    }
    if (LowerAscii(a) != LowerAscii(b)) return false;
    ++i;
  }
  return true;
}

bool EqualsNoCase(const char* a, size_t n, const char* word) {
  size_t w = strlen(word);
  if (n != w) return false;
  for (size_t i = 0; i < n; ++i)
    if (LowerAscii((unsigned char)a[i]) != LowerAscii((unsigned char)word[i])) return false;
  return true;
}

// CON, PRN, AUX, NUL, COM1-9, LPT1-9, CONIN$, CONOUT$, with or without an extension.
bool IsReservedName(const char* comp, size_t len) {
  // The stem ends at the first dot and loses its trailing blanks, so "NUL .bmp" is compared as
  // "NUL" and is caught.
  size_t stem = 0;
  while (stem < len && comp[stem] != '.') ++stem;
  while (stem > 0 && comp[stem - 1] == ' ') --stem;
  static const char* const kNames[] = {"con", "prn", "aux", "nul", "conin$", "conout$"};
  for (const char* n : kNames)
    if (EqualsNoCase(comp, stem, n)) return true;
  if (stem == 4 && comp[3] >= '1' && comp[3] <= '9' &&
      (EqualsNoCase(comp, 3, "com") || EqualsNoCase(comp, 3, "lpt")))
    return true;
  return false;
}

bool DotsOnly(const char* comp, size_t len) {
  if (len < 2) return false;  // "." names the folder itself
  // "..", "..." and ". ." are all refused, while "a..b" passes because of its letters.
  for (size_t i = 0; i < len; ++i)
    if (comp[i] != '.' && comp[i] != ' ') return false;
  return true;
}

// Copies src into dst (cap bytes) with '/' as '\'; false when it does not fit.
bool CopyNormalized(char* dst, size_t cap, const char* src) {
  size_t i = 0;
  for (; src[i]; ++i) {
    // One byte is kept back for the terminator: with cap 101 at most 100 bytes of text fit.
    if (i + 1 >= cap) return false;
    unsigned char c = (unsigned char)src[i];
    if (IsLead(c) && src[i + 1]) {
      if (i + 2 >= cap) return false;
      // The pair is copied untouched; a second byte of 5C belongs to the character and is no
      // separator.
      dst[i] = src[i];
      dst[i + 1] = src[i + 1];
      ++i;
      continue;
    }
    dst[i] = c == '/' ? '\\' : (char)c;
  }
  dst[i] = '\0';
  return true;
}

}  // namespace

int IsPauseLine(const char* line) { return line && strncmp(line, "PAUSE", 5) == 0; }

int FindModeCommand(const char* line, unsigned char command[3]) {
  if (!line) return 0;
  for (const ModeEntry& m : kModes) {
    // Only the first three characters count, so text after the code does not matter. "C03" gives
    // the bytes 1C 21 80.
    if (strncmp(line, m.code, 3) == 0) {
      command[0] = m.prefix;
      command[1] = '!';
      command[2] = m.n;
      return 1;
    }
  }
  return 0;
}

int NextPieceLength(const char* text, int len) {
  if (len <= PRINT_PIECE_MAX) return len < 0 ? 0 : len;
  const unsigned char* t = (const unsigned char*)text;
  // A high byte at position 31 may be either half of a character, and the count of high bytes
  // before it tells which. With a row of two-byte characters only, bytes 0 to 30 are 31 high
  // bytes, so the cut is at 30, after 15 characters. With 31 ASCII bytes in front the count is 0
  // and the cut is at 31.
  if (t[31] > 128) {
    int high = 0;
    for (int i = 0; i <= 30; ++i)
      if (t[i] > 128) ++high;
    // An odd count leaves byte 30 as the first half of a character.
    return (high % 2) ? 30 : 31;
  }
  return PRINT_PIECE_MAX;
}

void StripLineEnd(char* line) {
  if (!line) return;
  size_t n = strlen(line);
  // Removes one line end only: "a\n\n" keeps its first "\n".
  if (n > 0 && line[n - 1] == '\n') line[--n] = '\0';
  if (n > 0 && line[n - 1] == '\r') line[--n] = '\0';
}

int ResolveLogoPath(const char* libDir, const char* named, char* out, size_t cap) {
  if (!out || cap == 0) return LOGO_PATH_TOO_LONG;
  // Emptied first, so that each refusal below leaves an empty string; out is filled only after the
  // last check.
  out[0] = '\0';
  if (!libDir || !*libDir) return LOGO_PATH_OUTSIDE;
  if (!named || !*named) return LOGO_PATH_EMPTY;

  char path[PRINT_LINE_BUF + 1];
  if (!CopyNormalized(path, sizeof path, named)) return LOGO_PATH_TOO_LONG;
  // Tested after the slashes were turned, so "//server/x" is caught as well.
  if (path[0] == '\\' && path[1] == '\\') return LOGO_PATH_UNC_OR_DEVICE;

  char full[512];
  size_t dirLen = strlen(libDir);
  // Setting bit 32 folds upper case to lower case for the letter test.
  bool drive = ((path[0] | 32) >= 'a' && (path[0] | 32) <= 'z') && path[1] == ':';
  if (drive) {
    if (path[2] != '\\') return LOGO_PATH_OUTSIDE;  // "C:name" is relative to a drive's current folder
    if (strlen(path) + 1 > sizeof full) return LOGO_PATH_TOO_LONG;
    memcpy(full, path, strlen(path) + 1);
  } else {
    if (path[0] == '\\') return LOGO_PATH_OUTSIDE;  // rooted on whatever drive is current
    if (dirLen + strlen(path) + 1 > sizeof full) return LOGO_PATH_TOO_LONG;
    memcpy(full, libDir, dirLen);
    memcpy(full + dirLen, path, strlen(path) + 1);
  }
  // libDir has to end in a backslash, otherwise a folder "C:\app" would also accept
  // "C:\app2\x.bmp". The second test refuses the folder itself.
  if (!HasPrefixNoCase(full, libDir) || full[dirLen] == '\0') return LOGO_PATH_OUTSIDE;

  // Every component below the folder: no "..", no device name, no ':' (streams, "COM1:").
  const char* comp = full + dirLen;
  const char* p = comp;
  for (;;) {
    unsigned char c = (unsigned char)*p;
    // The terminator closes a component just as a backslash does, so the file name gets the same
    // checks as the folders.
    if (c == '\\' || c == '\0') {
      size_t len = (size_t)(p - comp);
      if (DotsOnly(comp, len)) return LOGO_PATH_DOTDOT;
      if (IsReservedName(comp, len)) return LOGO_PATH_UNC_OR_DEVICE;
      if (c == '\0') break;
      comp = p + 1;
      ++p;
      continue;
    }
    // The walk starts after libDir, so the colon of the drive is not met here.
    if (c == ':') return LOGO_PATH_UNC_OR_DEVICE;
    p += (IsLead(c) && p[1]) ? 2 : 1;
  }
  size_t fullLen = strlen(full);
  if (fullLen < 4 || !EqualsNoCase(full + fullLen - 4, 4, ".bmp")) return LOGO_PATH_NOT_BMP;
  if (fullLen + 1 > cap) return LOGO_PATH_TOO_LONG;
  memcpy(out, full, fullLen + 1);
  return LOGO_PATH_OK;
}
