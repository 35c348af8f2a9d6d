// The rule for an amount typed in yuan ("12.34") and its form in the engine's records: 12 digits
// in fen. Pure code.
#pragma once

enum {
  AMOUNT_OK = 0,
  AMOUNT_BAD_CHAR = -2,     // a character other than a digit or '.'
  AMOUNT_BAD_FORM = -3,     // empty, no digit, a second '.', more than 8 digits before the point
  AMOUNT_BAD_DECIMALS = -4, // more than 2 digits after the point
  AMOUNT_TOO_LARGE = -5,    // 8 digits before the point not beginning 0, 1, 20 or 21
  AMOUNT_OVERFLOW = -6      // the value in fen beyond a signed 32-bit integer
};

enum { AMOUNT_FEN_BUF = 13 };

// Checks text and writes the amount as "%012ld" fen into fen (AMOUNT_FEN_BUF bytes) on success.
int AmountTextToFen(const char* text, char* fen);
