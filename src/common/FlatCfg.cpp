// Flat key files: one "name [=] value" per line, ";" comments, lines read in 255-character
// pieces as the section reader reads them.
#include "FlatCfg.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

#include "CfgFile.h"

namespace {

// Splits a piece in place. false when the line holds no name or nothing after it.
bool ParseLine(char* text, const char** name, const char** value) {
  char* semi = strchr(text, ';');
  if (semi) {
    *semi = '\0';
    size_t n = (size_t)(semi - text);
    while (n > 0 && text[n - 1] == ' ') text[--n] = '\0';
  }
  char* p = text;
  while (*p == ' ') ++p;
  if (*p == '\0') return false;
  char* nameStart = p;
  while (*p && *p != ' ' && *p != '=') ++p;
  if (*p == '\0') return false;
  char* nameEnd = p;
  while (*p == ' ') ++p;
  if (*p == '=') ++p;
  while (*p == ' ') ++p;
  *nameEnd = '\0';
  *name = nameStart;
  *value = p;
  return true;
}

FILE* OpenFlat(const char* path, int* rc) {
  errno = 0;
  FILE* f = fopen(path, "rb");
  if (!f) *rc = -1000 - errno;
  return f;
}

// The next piece that holds a name, split in place in p; false at the end of the file.
bool NextEntry(CfgReader* r, CfgPiece* p, const char** name, const char** value) {
  while (CfgNextPiece(r, p))
    if (ParseLine(p->text, name, value)) return true;
  return false;
}

}  // namespace

int LoadCfgTable(const char* path, CfgTableEntry* table, int single) {
  if (!path || !table) return -11;
  int rc = 0;
  FILE* f = OpenFlat(path, &rc);
  if (!f) return rc;
  CfgReader r = {f, 0};
  CfgPiece p;
  const char* name;
  const char* value;
  while (NextEntry(&r, &p, &name, &value)) {
    CfgTableEntry* hit = nullptr;
    for (CfgTableEntry* e = table; e->name; ++e) {
      if (strcmp(e->name, name) == 0) {
        hit = e;
        break;
      }
      if (single) break;
    }
    if (!hit) continue;
    memset(hit->value, 0, sizeof hit->value);
    snprintf(hit->value, sizeof hit->value, "%s", value);
    if (value[0] == '\0') {
      fclose(f);
      return -2;
    }
    if (single) {
      fclose(f);
      return 0;
    }
  }
  fclose(f);
  return single ? -10 : 0;
}

int GetCfgValueN(const char* path, const char* key, char* out, size_t outCap) {
  if (!path) return -11;
  int rc = 0;
  FILE* f = OpenFlat(path, &rc);
  if (!f) return rc;
  CfgReader r = {f, 0};
  CfgPiece p;
  const char* name;
  const char* value;
  while (NextEntry(&r, &p, &name, &value)) {
    if (!key || strcmp(name, key) != 0) continue;
    fclose(f);
    size_t n = strlen(value);
    if (n > 0) --n;  // the line end, or the last character before a comment
    if (!out || n + 1 > outCap) return -4;
    memcpy(out, value, n);
    out[n] = '\0';
    return n == 0 ? -2 : 0;
  }
  fclose(f);
  return -3;
}

int GetCfgValue(const char* path, const char* key, char* out) { return GetCfgValueN(path, key, out, 256); }
