// Checked setting readers over GetCfgItem. Pure code; the value passes through one local buffer
// that is wiped, since a setting may be an (encrypted) working key.
#include "CfgItem.h"

#include <string.h>

#include "CfgFile.h"
#include "Trim.h"
#include "Wipe.h"

namespace {

enum { kValueBuf = CFG_MAX_VALUE + 3 };

// The trimmed value into buf; false when it cannot be read or is blank.
bool ReadTrimmed(const char* path, const char* section, const char* key, char* buf) {
  if (GetCfgItemN(path, section, key, buf, kValueBuf) != 0) return false;
  AllTrim(buf);
  return buf[0] != '\0';
}

}  // namespace

int IsAllDigits(char* text, int n) {
  if (!text) return -1;
  AllTrim(text);
  for (int i = 0; i < n; ++i)
    if (text[i] < '0' || text[i] > '9') return -1;
  return 0;
}

int ReadStrItemMax(const char* path, const char* section, const char* key, char* out, int size) {
  char buf[kValueBuf];
  int rc = -1;
  if (out && size > 0 && ReadTrimmed(path, section, key, buf)) {
    size_t n = strlen(buf);
    if (n < (size_t)size) {
      memcpy(out, buf, n + 1);
      rc = 0;
    }
  }
  WipeSecret(buf, sizeof buf);
  return rc;
}

int ReadStrItem(const char* path, const char* section, const char* key, char* out) {
  return ReadStrItemMax(path, section, key, out, CFG_ITEM_TEXT_BUF);
}

int ReadIntItem(const char* path, const char* section, const char* key, int* out) {
  char buf[CFG_ITEM_TEXT_BUF];
  if (!out || ReadStrItem(path, section, key, buf) != 0) return -1;
  int rc = IsAllDigits(buf, (int)strlen(buf));
  long value = 0;
  for (const char* p = buf; rc == 0 && *p; ++p) {
    value = value * 10 + (*p - '0');
    if (value > CFG_ITEM_INT_MAX) rc = -1;  // stops before the sum can overflow
  }
  if (rc == 0) *out = (int)value;
  return rc;
}
