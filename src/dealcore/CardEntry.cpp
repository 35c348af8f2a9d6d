// The card dialog's keystroke rules and the card step's reading of a finished entry.
#include "CardEntry.h"

#include <string.h>

#include "Track2.h"

namespace {

// Edits the card entry keystroke by keystroke, masks it for display, and sorts a finished entry
// into track, ten-digit, eleven-digit or keyed form. The SwipeEntry functions share one terminated
// text and its caret. ClassifyCardEntry needs only the finished string: it looks for '=' first and
// lets the length decide after that, and the kind it sets tells which result fields are filled.
bool AllDigits(const char* s, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (s[i] < '0' || s[i] > '9') return false;
  return true;
}

// Copies three bytes, so code must be two characters and a terminator.
void Bad(CardEntryResult* out, const char* code) {
  out->kind = CARD_ENTRY_BAD;
  memcpy(out->code, code, 3);
}

}  // namespace

void SwipeEntryClear(SwipeEntry* e) { memset(e, 0, sizeof *e); }

bool SwipeEntryKey(SwipeEntry* e, int caret, unsigned int ch) {
  int len = (int)strnlen(e->text, SWIPE_ENTRY_MAX);
  // A caret outside the text falls back to the end, which keeps both moves below inside the
  // buffer.
  if (caret < 0 || caret > len) caret = len;
  e->caret = caret;
  bool hasEq = memchr(e->text, '=', (size_t)len) != nullptr;
  if (ch == 8) {
    if (hasEq || caret == 0) return false;
    // The count takes the terminator along: Backspace at caret 3 of "12345" moves "45" and the
    // zero, leaving "1245".
    memmove(e->text + caret - 1, e->text + caret, (size_t)(len - caret + 1));
    e->caret = caret - 1;
    return true;
  }
  // Checked after Backspace, so a full entry can still be shortened.
  if (len >= SWIPE_ENTRY_MAX) return false;
  bool take = (ch >= '0' && ch <= '9') || (ch == '=' && !hasEq);
  if (!take) return false;
  memmove(e->text + caret + 1, e->text + caret, (size_t)(len - caret + 1));
  e->text[caret] = (char)ch;
  e->caret = caret + 1;
  return true;
}

void SwipeEntryShown(const SwipeEntry* e, char* out) {
  size_t len = strnlen(e->text, SWIPE_ENTRY_MAX);
  memcpy(out, e->text, len);
  out[len] = '\0';
  const char* eq = (const char*)memchr(e->text, '=', len);
  // "6222=2512" is shown as "6222*****".
  if (eq && eq != e->text) memset(out + (eq - e->text), '*', len - (size_t)(eq - e->text));
}

void ClassifyCardEntry(const char* entry, int minLength, int maxLength, CardEntryResult* out) {
  memset(out, 0, sizeof *out);
  // A null entry counts as empty and ends as bad with "14".
  size_t len = entry ? strnlen(entry, CARD_ENTRY_TEXT_BUF - 1) : 0;
  if (entry && memchr(entry, '=', len)) {
    char text[CARD_ENTRY_TEXT_BUF];
    memcpy(text, entry, len);
    text[len] = '\0';
    char code[TRACK2_CODE_BUF];
    int r = ParseTrack2(text, code, out->track2, out->cardno);
    if (r != 0) {
      out->parseResult = r;
      Bad(out, code);
      return;
    }
    size_t digits = strlen(out->cardno);
    // The track parsed but its card number has the wrong length; both fields are wiped so that a
    // bad result carries no card data, and parseResult stays 0.
    if (digits < 13 || digits > 19) {
      memset(out->track2, 0, sizeof out->track2);
      memset(out->cardno, 0, sizeof out->cardno);
      Bad(out, "14");
      return;
    }
    out->kind = CARD_ENTRY_TRACK2;
    return;
  }
  // Lengths 10 and 11 are settled before the configured limits are looked at, so those limits
  // cannot turn them into keyed card numbers.
  if (len == 10) {
    if (!AllDigits(entry, len)) return Bad(out, "14");
    memcpy(out->track3, entry, len);
    out->kind = CARD_ENTRY_TRACK3;
    return;
  }
  if (len == 11) {
    if (!AllDigits(entry, len)) return Bad(out, "14");
    memcpy(out->cardno, entry, len);
    out->kind = CARD_ENTRY_INQUIRY;
    return;
  }
  // The fixed maximum protects cardno even when maxLength is configured higher.
  if ((int)len < minLength || (int)len > maxLength || len > CARD_ENTRY_CARDNO_MAX || len == 0 ||
      !AllDigits(entry, len))
    return Bad(out, "14");
  memcpy(out->cardno, entry, len);
  out->kind = CARD_ENTRY_KEYED;
}

std::vector<std::string> SplitCardList(const std::string& text) {
  std::vector<std::string> cards;
  if (text.empty()) return cards;
  for (size_t start = 0;;) {
    size_t bar = text.find('|', start);
    // Empty pieces are kept: "A||B" gives "A", "" and "B".
    cards.push_back(text.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) return cards;
    start = bar + 1;
  }
}
