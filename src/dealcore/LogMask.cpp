// Masking of card numbers in log text that carries them among other data (account details,
// receipt lines). Pure code.
#include "LogMask.h"

#include <string.h>

namespace {

enum { kMinKnownCard = 11, kMinCard = 13, kMaxRun = 32, kKeepHead = 6, kKeepTail = 4 };

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

void MaskCardRuns(char* text, size_t len) {
  if (text == nullptr) return;
  size_t i = 0;
  while (i < len) {
    if (!IsDigit(text[i])) {
      ++i;
      continue;
    }
    size_t start = i;
    while (i < len && IsDigit(text[i])) ++i;
    // i already stands behind the run, so a short run is skipped simply by continuing.
    size_t run = i - start;
    if (run < kMinCard) continue;
    bool whole = run > kMaxRun;
    for (size_t k = start; k < i; ++k) {
      // A 16-digit run loses digits 7 to 12.
      if (whole || (k >= start + kKeepHead && k < i - kKeepTail)) text[k] = '*';
    }
  }
}

// The minimum of 11 leaves at least one digit between the kept 6 and 4, and keeps the unsigned
// subtraction below from wrapping.
void MaskCardNumber(char* text, size_t len, const char* card, size_t cardLen) {
  if (text == nullptr || card == nullptr || cardLen < kMinKnownCard || cardLen > len) return;
  for (size_t i = 0; i + cardLen <= len; ++i) {
    if (memcmp(text + i, card, cardLen) != 0) continue;
    for (size_t k = kKeepHead; k < cardLen - kKeepTail; ++k) text[i + k] = '*';
    // Together with ++i this resumes right behind the match.
    i += cardLen - 1;
  }
}
