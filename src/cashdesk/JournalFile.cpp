// Sequential reading of the journal's fixed records and the digit fields inside them.
#include "JournalFile.h"

#include <stdio.h>

long long WalkJournal(const char* path, JournalVisitor visit, void* ctx) {
  FILE* f = path != nullptr ? fopen(path, "rb") : nullptr;
  if (f == nullptr) return -1;
  static DynData rec;  // 9 KB: kept off the stack of the dialog's thread
  long long n = 0;
  while (fread(&rec, 1, sizeof rec, f) == sizeof rec) {
    ++n;
    if (!visit(rec, n, ctx)) break;
  }
  fclose(f);
  return n;
}

unsigned long long FieldNumber(const char* field, int width) {
  unsigned long long value = 0;
  if (field == nullptr) return 0;
  if (width > 18) width = 18;
  for (int i = 0; i < width && field[i] >= '0' && field[i] <= '9'; ++i) value = value * 10 + (unsigned)(field[i] - '0');
  return value;
}
