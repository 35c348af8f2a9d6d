// Section/key settings files: the reader and the writer. Binary stdio with the line rules of a
// text-mode read (CR LF is one character), so byte offsets are exact and every line end we
// write is CR LF. A rewrite that changes the file's length goes through a replaced copy.
#include "CfgFile.h"

#include <stdio.h>
#include <string.h>

#include "KivoPlatform.h"
#include "Paths.h"

namespace {

enum { kHeaderCap = CFG_MAX_NAME + 3 };  // "[" name "]" and the terminator

bool IsComment(const char* t) { return t[0] == ';' || t[0] == '#'; }

bool IsHeader(const char* t) {
  size_t n = strlen(t);
  return n > 0 && t[0] == '[' && t[n - 1] == ']';
}

// Reads up to and including the section's first header. true when found.
bool FindSection(CfgReader* r, const char* header, bool prefixOk) {
  size_t hlen = strlen(header);
  CfgPiece p;
  while (CfgNextPiece(r, &p)) {
    TrimLine(p.text);
    if (strlen(p.text) < 3 || IsComment(p.text)) continue;
    if (strcmp(p.text, header) == 0) return true;
    if (prefixOk && strncmp(p.text, header, hlen) == 0) return true;
  }
  return false;
}

enum ScanResult { kKeyLine, kNextHeader, kEndOfFile };

// Reads on inside the section. On kKeyLine *value points into p->text (trimmed).
ScanResult FindKey(CfgReader* r, const char* key, CfgPiece* p, const char** value) {
  size_t klen = strlen(key);
  while (CfgNextPiece(r, p)) {
    TrimLine(p->text);
    if (p->text[0] == '\0' || IsComment(p->text)) continue;
    if (strncmp(p->text, key, klen) == 0 && p->text[klen] == '=') {
      *value = p->text + klen + 1;
      return kKeyLine;
    }
    if (IsHeader(p->text)) return kNextHeader;
  }
  return kEndOfFile;
}

bool MakeHeader(const char* section, char* header) {
  if (!section || strlen(section) > CFG_MAX_NAME) return false;
  snprintf(header, kHeaderCap, "[%s]", section);
  return true;
}

bool KeyOk(const char* key) { return key && strlen(key) <= CFG_MAX_NAME; }

// Characters from the current position to the end of the file, CR LF counted as one (as the
// text-mode read of the moved part would count them); stops counting past limit.
long CountRest(FILE* f, long limit) {
  long n = 0;
  int prevCr = 0;
  int c;
  while ((c = getc(f)) != EOF) {
    if (!(prevCr && c == '\n')) ++n;
    prevCr = c == '\r';
    if (n > limit) break;
  }
  return n;
}

bool CopyRange(FILE* from, long start, long end, FILE* to) {
  if (fseek(from, start, SEEK_SET) != 0) return false;
  char buf[4096];
  long left = end < 0 ? -1 : end - start;
  while (left != 0) {
    size_t want = sizeof buf;
    if (left > 0 && (long)want > left) want = (size_t)left;
    size_t got = fread(buf, 1, want, from);
    if (got == 0) return end < 0 && !ferror(from);
    if (fwrite(buf, 1, got, to) != got) return false;
    if (left > 0) left -= (long)got;
  }
  return true;
}

// The new file: bytes before cut, the new line with CR LF, bytes from restStart on. Written to a
// copy beside it that then replaces it, so a failure leaves the old file whole. Closes f.
int RewriteWithLine(FILE* f, const char* path, long cut, long restStart, const char* line) {
  char tmp[KIVO_PATH_MAX + 16];
  int n = snprintf(tmp, sizeof tmp, "%s.kvtmp", path);
  bool fits = fseek(f, restStart, SEEK_SET) == 0 && CountRest(f, CFG_REST_MAX) <= CFG_REST_MAX;
  FILE* t = fits && n > 0 && n < (int)sizeof tmp ? fopen(tmp, "wb") : nullptr;
  if (!t) {
    fclose(f);
    return -3;
  }
  bool ok = CopyRange(f, 0, cut, t);
  ok = ok && fputs(line, t) >= 0 && fputs("\r\n", t) >= 0;
  ok = ok && CopyRange(f, restStart, -1, t);
  ok = ok && fflush(t) == 0 && !ferror(t);
  if (fclose(t) != 0) ok = false;
  fclose(f);
  if (!ok || PlatReplaceFile(tmp, path) != 0) {
    remove(tmp);
    return -3;
  }
  return 0;
}

// write false: every check of the change, and nothing written.
int SetLocked(const char* path, const char* header, const char* key, const char* line, int lineLen,
              bool write) {
  FILE* f = fopen(path, "r+b");
  if (!f) return -1;
  CfgReader r = {f, 0};
  if (!FindSection(&r, header, false)) {
    fclose(f);
    return -2;
  }
  CfgPiece p;
  const char* old = nullptr;
  ScanResult found = FindKey(&r, key, &p, &old);
  if (found == kEndOfFile) {
    fclose(f);
    return -3;
  }
  if (found == kKeyLine && lineLen <= p.rawText) {
    if (!write) {
      fclose(f);
      return 0;
    }
    // Same size: over the old text, blank-padded; the line end and all after it stay.
    char buf[CFG_PIECE_MAX + 1];
    memset(buf, ' ', sizeof buf);
    memcpy(buf, line, (size_t)lineLen);
    bool ok = fseek(f, p.start, SEEK_SET) == 0 &&
              fwrite(buf, 1, (size_t)p.rawText, f) == (size_t)p.rawText && fflush(f) == 0;
    if (fclose(f) != 0) ok = false;
    return ok ? 0 : -3;
  }
  long restStart = found == kKeyLine ? p.start + p.rawText + p.rawEnd : p.start;
  if (!write) {
    bool fits = fseek(f, restStart, SEEK_SET) == 0 && CountRest(f, CFG_REST_MAX) <= CFG_REST_MAX;
    fclose(f);
    return fits ? 0 : -3;
  }
  return RewriteWithLine(f, path, p.start, restStart, line);
}

}  // namespace

int CfgNextPiece(CfgReader* r, CfgPiece* p) {
  int n = 0;
  p->start = r->pos;
  p->rawText = 0;
  p->rawEnd = 0;
  while (n < CFG_PIECE_MAX) {
    int c = getc(r->file);
    if (c == EOF) break;
    ++r->pos;
    if (c == '\r') {
      int d = getc(r->file);
      if (d == '\n') {
        ++r->pos;
        p->text[n++] = '\n';
        p->rawEnd = 2;
        break;
      }
      if (d != EOF) ungetc(d, r->file);
    } else if (c == '\n') {
      p->text[n++] = '\n';
      p->rawEnd = 1;
      break;
    }
    p->text[n++] = (char)c;
    ++p->rawText;
  }
  p->text[n] = '\0';
  return n > 0;
}

char* TrimLine(char* s) {
  if (!s) return s;
  size_t n = strlen(s);
  while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\r' || s[n - 1] == '\n')) --n;
  s[n] = '\0';
  size_t lead = 0;
  while (s[lead] == ' ') ++lead;
  if (lead) memmove(s, s + lead, n - lead + 1);
  return s;
}

int CfgReadValue(const char* path, const char* section, const char* key, char* out, size_t outCap,
                 int headerPrefix) {
  char header[kHeaderCap];
  if (!path) return -1;
  if (!MakeHeader(section, header)) return -2;
  if (!KeyOk(key)) return -3;
  FILE* f = fopen(path, "rb");
  if (!f) return -1;
  CfgReader r = {f, 0};
  if (!FindSection(&r, header, headerPrefix != 0)) {
    fclose(f);
    return -2;
  }
  CfgPiece p;
  const char* value = nullptr;
  ScanResult found = FindKey(&r, key, &p, &value);
  fclose(f);
  if (found != kKeyLine) return -3;
  size_t n = strlen(value);
  if (!out || n + 1 > outCap) return -4;
  memcpy(out, value, n + 1);
  return 0;
}

int GetCfgItemN(const char* path, const char* section, const char* key, char* out, size_t outCap) {
  return CfgReadValue(path, section, key, out, outCap, 0);
}

int GetCfgItem(const char* path, const char* section, const char* key, char* out) {
  // A value is at most 253 characters, so 256 bytes always suffice.
  return CfgReadValue(path, section, key, out, 256, 0);
}

int GetMainCfgItem(const char* section, const char* key, char* out) {
  return GetCfgItem(gsPOSINI, section, key, out);
}

namespace {

int SetOrProbe(const char* path, const char* section, const char* key, const char* value, bool write) {
  char header[kHeaderCap];
  if (!path) return -1;
  if (!MakeHeader(section, header)) return -2;
  if (!KeyOk(key) || !value) return -3;
  // The format has no escape: a line end in the key or value would split the line.
  if (strpbrk(key, "\r\n") || strpbrk(value, "\r\n")) return -3;
  char line[CFG_MAX_LINE + 2];
  int n = snprintf(line, sizeof line, "%s=%s", key, value);
  if (n < 0 || n > CFG_MAX_LINE) return -3;
  if (PlatCfgLock() != 0) return -3;
  int rc = SetLocked(path, header, key, line, n, write);
  PlatCfgUnlock();
  return rc;
}

}  // namespace

int SetCfgItem(const char* path, const char* section, const char* key, const char* value) {
  return SetOrProbe(path, section, key, value, true);
}

int ProbeCfgItem(const char* path, const char* section, const char* key, const char* value) {
  return SetOrProbe(path, section, key, value, false);
}
