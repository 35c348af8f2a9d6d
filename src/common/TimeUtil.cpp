// Amounts in fen as yuan text and the local date and time stamps. Pure code: the C runtime's
// clock only; the static results are overwritten by the next call of the same routine.
#include "TimeUtil.h"

#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

namespace {

// Local time now, or false when the runtime has none.
bool LocalNow(struct tm* out) {
  time_t now = time(nullptr);
  struct tm* t = localtime(&now);
  if (t == nullptr) return false;
  *out = *t;
  return true;
}

}  // namespace

const char* FenToYuanStr(long fen) {
  static char text[50];
  // 32-bit unsigned as the terminal's long is, so a native build prints the same text.
  uint32_t u = (uint32_t)fen;
  snprintf(text, sizeof text, "%lu.%02lu", (unsigned long)(u / 100u), (unsigned long)(u % 100u));
  return text;
}

const char* IntToStr(int value) {
  static char text[12];
  snprintf(text, sizeof text, "%d", value);
  return text;
}

int GetCurDate(char* out) {
  struct tm t;
  if (out == nullptr || !LocalNow(&t)) return -1;
  if (strftime(out, 9, "%Y%m%d", &t) == 0) return -2;
  return 0;
}

int GetCurDateTime(char* out) {
  struct tm t;
  if (out == nullptr || !LocalNow(&t)) return -1;
  if (strftime(out, 21, "%Y-%m-%d %H:%M:%S", &t) == 0) return -2;
  return 0;
}

void GetTimeStamp(char* out, int mode) {
  if (mode != 1 && mode != 2) return;
  struct tm t;
  if (!LocalNow(&t)) return;
  char text[32];
  int n;
  if (mode == 1) {
    n = snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", t.tm_year + 1900, t.tm_mon + 1,
                 t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
  } else {
    n = snprintf(text, sizeof text, "%02d%02d%02d%02d%02d", t.tm_mon + 1, t.tm_mday, t.tm_hour,
                 t.tm_min, t.tm_sec);
  }
  // Exactly 14 or 10 characters; anything else (a year past 9999) writes nothing.
  int want = mode == 1 ? 14 : 10;
  if (n == want) memcpy(out, text, (size_t)n);
}

const char* GetBracketTime(void) {
  static char text[50];
  struct tm t;
  if (!LocalNow(&t)) {
    text[0] = '\0';
    return text;
  }
  snprintf(text, sizeof text, "[%04d-%02d-%02d][%02d:%02d:%02d]", t.tm_year + 1900, t.tm_mon + 1,
           t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
  return text;
}
