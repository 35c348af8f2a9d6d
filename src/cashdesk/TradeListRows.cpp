// Cutting a tradelist.dat line into the list's column texts.
#include "TradeListRows.h"

#include <stdio.h>
#include <string.h>

#include "TradeLines.h"

namespace {

// Turns one list line into checked, fixed-size column texts, or into a reason for leaving it out.
// MakeTradeListRow tests the form of the line, then its fields, then the amount, and stops at the
// first failure. Put refuses a text that does not fit instead of cutting it, since a shortened key
// would no longer match its record.
bool Put(char* out, size_t cap, const char* text, const char* name, TradeListRow* row) {
  size_t n = strlen(text);
  if (n >= cap) {
    snprintf(row->reason, sizeof row->reason, "%s over %u characters", name, (unsigned)(cap - 1));
    return false;
  }
  memcpy(out, text, n + 1);
  return true;
}

}  // namespace

// The longest key is 15 + 8 + 6 + 6 characters and 3 bars, 38 in all, hence 39 bytes with the
// terminator. A key that does not fit gives -1.
int TradeListRowKey(const TradeListRow* row, char* out, size_t cap) {
  int n = snprintf(out, cap, "%s|%s|%s|%s", row->merchant, row->terminal, row->batch, row->voucher);
  return n < 0 || (size_t)n >= cap ? -1 : n;
}

TradeListRowKind MakeTradeListRow(const char* line, TradeListRow* row) {
  memset(row, 0, sizeof *row);
  TradeListEntry e;
  if (!IsTradeListLineKept(line)) {
    snprintf(row->reason, sizeof row->reason, "not a list line");
    return TRADE_ROW_BAD;
  }
  if (!ParseTradeListLine(line, &e)) {
    // Kept, and not listed: a flag beginning with "1", or an empty field.
    const char* flag = strrchr(line, '|');
    // The flag is tested before the empty field is blamed, so a line with both is hidden and not
    // reported as bad.
    if (flag && flag[1] == '1') return TRADE_ROW_HIDDEN;
    snprintf(row->reason, sizeof row->reason, "an empty field");
    return TRADE_ROW_BAD;
  }
  const char* amount = e.field[7];
  size_t digits = strspn(amount, "0123456789");
  if (digits == 0 || digits > 12 || amount[digits] != '\0') {
    snprintf(row->reason, sizeof row->reason, "the amount is not 1 to 12 digits");
    return TRADE_ROW_BAD;
  }
  if (!Put(row->merchant, sizeof row->merchant, e.field[0], "merchant", row) ||
      !Put(row->terminal, sizeof row->terminal, e.field[1], "terminal", row) ||
      !Put(row->batch, sizeof row->batch, e.field[2], "batch", row) ||
      !Put(row->voucher, sizeof row->voucher, e.field[3], "voucher", row) ||
      !Put(row->cashTrace, sizeof row->cashTrace, e.field[4], "cash trace", row) ||
      !Put(row->time, sizeof row->time, e.field[5], "time", row) ||
      !Put(row->typeText, sizeof row->typeText, strcmp(e.field[6], "00") == 0 ? "消费" : "退货", "type", row) ||
      strlen(e.field[6]) > 2) {
    // An empty reason means that each Put succeeded and the length test on the trade code failed.
    if (!row->reason[0]) snprintf(row->reason, sizeof row->reason, "trade code over 2 characters");
    return TRADE_ROW_BAD;
  }
  if (FormatTradeListAmount(amount, row->amount, sizeof row->amount) != 0) {
    snprintf(row->reason, sizeof row->reason, "the amount cannot be shown");
    return TRADE_ROW_BAD;
  }
  return TRADE_ROW_SHOWN;
}
