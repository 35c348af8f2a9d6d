// ParseTrack2: the checks in the order the card step reports them.
#include "Track2.h"

#include <string.h>

namespace {

// Validates a card entry and cuts the track and the card number out of it, checking length,
// sentinels, separator and digits in turn. Both are written only after the last check, so a
// failure leaves them untouched.
int Fail(char* code, const char* text, int result) {
  if (code) memcpy(code, text, TRACK2_CODE_BUF);
  return result;
}

}  // namespace

int ParseTrack2(const char* entry, char* code, char* track, char* cardno) {
  if (code) code[0] = '\0';
  size_t len = entry ? strlen(entry) : 0;
  if (len == 0) return Fail(code, "N1", TRACK2_EMPTY);
  if (len <= 3) return Fail(code, "N2", TRACK2_SHORT);

  const char* semi = strchr(entry, ';');
  if (semi && semi - entry >= 30) return Fail(code, "Y1", TRACK2_LATE_START);
  const char* question = strchr(entry, '?');
  long end = question ? (long)(question - entry) : (long)len;
  if (end < 5 || end > TRACK2_MAX) return Fail(code, "Y1", TRACK2_BAD_END);
  // For ";12345=99?" end is 9 and start 1: the track is the 8 characters 12345=99 and digits
  // becomes 5.
  long start = semi ? (long)(semi - entry) + 1 : 0;
  // A '?' ahead of the ';' makes end smaller than start; without this test n would be negative
  // below.
  if (end < start || end - start > TRACK2_MAX) return Fail(code, "Y1", TRACK2_BAD_SPAN);

  const char* t = entry + start;
  long n = end - start;
  const char* eq = (const char*)memchr(t, '=', (size_t)n);
  if (eq == nullptr) return Fail(code, "N3", TRACK2_NO_SEPARATOR);
  long digits = (long)(eq - t);
  if (digits < 5 || digits > CARDNO_DIGITS_MAX) return Fail(code, "Y1", TRACK2_CARD_LENGTH);
  for (long i = 0; i < digits; ++i)
    if (t[i] < '0' || t[i] > '9') return Fail(code, "Y1", TRACK2_CARD_DIGITS);

  if (track) {
    memcpy(track, t, (size_t)n);
    track[n] = '\0';
  }
  if (cardno) {
    memcpy(cardno, t, (size_t)digits);
    cardno[digits] = '\0';
  }
  return 0;
}
