// The figures of the balance dialog: the per-category amounts of a balance answer (a JSON array
// of six {"SortCode", "SortAmt"} objects) and the eight texts the dialog shows. Pure code.
#pragma once

#include "EngineRecords.h"

enum {
  BALANCE_CATEGORIES = 6,   // D01 ... D06
  BALANCE_FEN_BUF = 13,     // 12 digits of fen and the terminator
  BALANCE_TEXTS = 9,        // controls 5011 ... 5019; the ninth stays empty
  BALANCE_TEXT_BUF = 32
};

// Writes each category's SortAmt (yuan) as 12 digits of fen ("%012.0f" of the amount x 100)
// into out[0] (D01) ... out[5] (D06). Items with another code or without both strings are
// skipped; a repeated code keeps the later amount; an amount that does not fit 12 characters,
// or is not a finite number, is refused and logged (its buffer keeps what it held).
// 0, also for a text that is not JSON (logged, every buffer kept); -1 when the root is not an
// array of exactly six items.
int cJsonSplit46(const char* json, char* const out[BALANCE_CATEGORIES]);

// The dialog's texts from an approved balance answer: 1 the personal balance (drug + non-drug),
// 2 the credit balance, 3-8 the categories' largest amounts, 9 empty. 0, or -1 when the
// category list is unusable (no dialog then).
int BuildBalanceTexts(const DynData* dyn, char texts[BALANCE_TEXTS][BALANCE_TEXT_BUF]);
