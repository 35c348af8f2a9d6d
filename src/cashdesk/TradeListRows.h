// The rows of the detail-upload list: one tradelist.dat line cut into the texts its columns
// show, every field within the width the trade's record dialog takes. Pure text logic.
#pragma once
#include <stddef.h>

enum TradeListRowKind {
  TRADE_ROW_SHOWN = 1,   // a row of the list
  TRADE_ROW_HIDDEN = 0,  // a kept line whose flag begins with "1": not listed
  TRADE_ROW_BAD = -1     // a kept line that cannot be shown (an empty or over-wide field, an amount
                         // that is not 1 to 12 digits): not listed, and not given up either
};

struct TradeListRow {
  char merchant[16];    // column 0, at most 15 characters
  char terminal[9];     // column 1, 8
  char batch[7];        // column 2, 6
  char voucher[7];      // column 3, 6
  char cashTrace[7];    // column 4, 6 (six blanks for a refund)
  char time[20];        // column 5, 19
  char typeText[17];    // column 6: "消费" for trade code "00", else "退货"
  char amount[24];      // column 7: the 12-digit fen amount as yuan, "%llu.%02llu"
  char reason[64];      // for TRADE_ROW_BAD: which field, for the log
};

// The key "%s|%s|%s|%s" of columns 0 to 3 into out (at least 39 bytes). Its length, or -1.
int TradeListRowKey(const TradeListRow* row, char* out, size_t cap);

// Classifies a list line (with or without its line end) and, unless it is TRADE_ROW_HIDDEN, fills
// the row (for TRADE_ROW_BAD only the reason).
TradeListRowKind MakeTradeListRow(const char* line, TradeListRow* row);
