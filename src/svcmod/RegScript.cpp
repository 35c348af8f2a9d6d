// Parser of the registration script format described in RegScript.h.
#include "RegScript.h"

#include <string.h>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Copies the next blank-delimited word of [*p, end) into out (cap bytes with the terminator).
// false when there is none or it does not fit.
bool NextWord(const char** p, const char* end, char* out, size_t cap) {
  const char* s = *p;
  while (s < end && IsBlank(*s)) ++s;
  const char* e = s;
  while (e < end && !IsBlank(*e)) ++e;
  size_t n = (size_t)(e - s);
  if (n == 0 || n >= cap) return false;
  memcpy(out, s, n);
  out[n] = '\0';
  *p = e;
  return true;
}

// After the words: nothing, or "=" and the text to the end of the line (blanks around it dropped).
// -1 malformed, 0 nothing, 1 data copied.
int TakeData(const char* p, const char* end, char* out, size_t cap) {
  while (p < end && IsBlank(*p)) ++p;
  if (p == end) return 0;
  if (*p != '=') return -1;
  ++p;
  while (p < end && IsBlank(*p)) ++p;
  while (end > p && IsBlank(end[-1])) --end;
  size_t n = (size_t)(end - p);
  if (n >= cap) return -1;
  memcpy(out, p, n);
  out[n] = '\0';
  return 1;
}

// One line without its line end. 1 an entry, 0 nothing (blank or comment), -1 malformed.
int ParseLine(const char* s, const char* end, RegScriptEntry* e) {
  const char* p = s;
  while (p < end && IsBlank(*p)) ++p;
  if (p == end || *p == ';') return 0;
  char word[8];
  if (!NextWord(&p, end, word, sizeof word)) return -1;
  memset(e, 0, sizeof *e);
  if (strcmp(word, "keep") == 0) {
    e->kind = REG_SCRIPT_KEEP_KEY;
  } else if (strcmp(word, "key") == 0) {
    e->kind = REG_SCRIPT_KEY;
  } else if (strcmp(word, "value") == 0) {
    e->kind = REG_SCRIPT_VALUE;
  } else {
    return -1;
  }
  if (!NextWord(&p, end, e->path, sizeof e->path)) return -1;
  if (e->kind == REG_SCRIPT_VALUE && !NextWord(&p, end, e->name, sizeof e->name)) return -1;
  int d = TakeData(p, end, e->data, sizeof e->data);
  if (d < 0) return -1;
  e->hasData = d;
  if (e->kind == REG_SCRIPT_VALUE && !e->hasData) return -1;
  if (e->kind == REG_SCRIPT_KEEP_KEY && e->hasData) return -1;
  return 1;
}

}  // namespace

int ParseRegScript(const char* text, size_t len, RegScriptEntry* out, int maxEntries, int* badLine) {
  if (badLine) *badLine = 0;
  if (!text && len) return -1;
  int count = 0;
  int lineNo = 0;
  size_t i = 0;
  while (i < len) {
    size_t j = i;
    while (j < len && text[j] != '\n' && text[j] != '\r' && text[j] != '\0') ++j;
    ++lineNo;
    RegScriptEntry entry;
    int r = ParseLine(text + i, text + j, &entry);
    if (r < 0 || (r > 0 && count >= maxEntries)) {
      if (badLine) *badLine = lineNo;
      return -1;
    }
    if (r > 0) out[count++] = entry;
    if (j < len && text[j] == '\0') break;
    if (j < len && text[j] == '\r' && j + 1 < len && text[j + 1] == '\n') ++j;
    i = j + 1;
  }
  return count;
}
