// AmountTextToFen: the amount rule, checked character by character, then the value.
#include "AmountText.h"

#include <stdint.h>
#include <stdio.h>
#include <string.h>

// Checks the text in one pass that also finds the point, then builds the value digit by digit,
// padded to two decimals. "12.3" has 2 whole digits and 1 decimal, becomes 1230 and is written as
// 000000001230. The output buffer is touched only on success.
int AmountTextToFen(const char* text, char* fen) {
  if (text == nullptr) return AMOUNT_BAD_FORM;
  size_t len = strlen(text);
  const char* point = nullptr;
  for (size_t i = 0; i < len; ++i) {
    char c = text[i];
    if (c == '.') {
      if (point) return AMOUNT_BAD_FORM;
      point = text + i;
    } else if (c < '0' || c > '9') {
      return AMOUNT_BAD_CHAR;
    }
  }
  size_t whole = point ? (size_t)(point - text) : len;
  size_t decimals = point ? len - whole - 1 : 0;
  if (whole + decimals == 0) return AMOUNT_BAD_FORM;
  if (whole > 8) return AMOUNT_BAD_FORM;
  if (decimals > 2) return AMOUNT_BAD_DECIMALS;
  if (whole == 8) {
    bool ok = text[0] == '0' || text[0] == '1' || (text[0] == '2' && (text[1] == '0' || text[1] == '1'));
    if (!ok) return AMOUNT_TOO_LARGE;
  }
  int64_t value = 0;
  for (size_t i = 0; i < whole; ++i) value = value * 10 + (text[i] - '0');
  for (size_t i = 0; i < 2; ++i) value = value * 10 + (i < decimals ? point[1 + i] - '0' : 0);
  // The check on the leading digits is not enough: 21999999.99 passes it but gives 2199999999,
  // above 2147483647.
  if (value > INT32_MAX) return AMOUNT_OVERFLOW;
  snprintf(fen, AMOUNT_FEN_BUF, "%012ld", (long)value);
  return AMOUNT_OK;
}
