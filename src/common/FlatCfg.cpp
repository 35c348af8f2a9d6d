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

// One pass over a flat file: the reader and the piece its entries are split in.
struct FlatWalk {
  CfgReader reader;
  CfgPiece piece;
};

// 0, or -1000 - errno when the file cannot be opened.
int OpenFlat(const char* path, FlatWalk* w) {
  errno = 0;
  w->reader.file = fopen(path, "rb");
  w->reader.pos = 0;
  return w->reader.file ? 0 : -1000 - errno;
}

// The next piece that holds a name, split in place; false at the end of the file.
bool NextEntry(FlatWalk* w, const char** name, const char** value) {
  while (CfgNextPiece(&w->reader, &w->piece))
    if (ParseLine(w->piece.text, name, value)) return true;
  return false;
}

}  // namespace

int LoadCfgTable(const char* path, CfgTableEntry* table, int single) {
  if (!path || !table) return -11;
  FlatWalk w;
  int rc = OpenFlat(path, &w);
  if (rc != 0) return rc;
  FILE* f = w.reader.file;
  const char* name;
  const char* value;
  while (NextEntry(&w, &name, &value)) {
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
  FlatWalk w;
  int rc = OpenFlat(path, &w);
  if (rc != 0) return rc;
  FILE* f = w.reader.file;
  const char* name;
  const char* value;
  while (NextEntry(&w, &name, &value)) {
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
