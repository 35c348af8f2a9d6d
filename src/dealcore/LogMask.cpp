// Masking of card numbers in log text that carries them among other data (account details,
// receipt lines). Pure code.
#include "LogMask.h"

namespace {

enum { kMinCard = 13, kMaxRun = 32, kKeepHead = 6, kKeepTail = 4 };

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
    size_t run = i - start;
    if (run < kMinCard) continue;
    bool whole = run > kMaxRun;
    for (size_t k = start; k < i; ++k) {
      if (whole || (k >= start + kKeepHead && k < i - kKeepTail)) text[k] = '*';
    }
  }
}
