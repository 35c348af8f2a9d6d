// The journal's counts and sums by category, kept in 64 bits and cut only where the fixed
// totals record has no room for them.
#include "TradeTotals.h"

#include <stdio.h>
#include <string.h>

#include "JournalFile.h"
#include "JournalText.h"
#include "NoteLog.h"
#include "Paths.h"

namespace {

// Adds up one journal in a single walk and turns the sums into the fixed-width totals record.
// ComputeTotals runs the steps in order: SumJournal hands AddRecord to the walk with the
// JournalSums as its context, then FormatTradeTotals writes the digits. The 64-bit sums stay whole
// for the caller even where a field of the record is too narrow.
const char kTag[] = "View";

bool AddRecord(const DynData& rec, long long, void* ctx) {
  JournalSums* s = (JournalSums*)ctx;
  unsigned long long fen = FieldNumber(rec.resF004, 12);
  switch (TotalsCategory(JournalTradeType(rec))) {
    case CATEGORY_SALE:
      ++s->saleCount;
      s->saleFen += fen;
      break;
    case CATEGORY_VOID:
      ++s->voidCount;
      s->voidFen += fen;
      break;
    case CATEGORY_REFUND:
      ++s->refundCount;
      s->refundFen += fen;
      break;
    case CATEGORY_NONE:
      break;
  }
  return true;
}

// The lowest width digits of value into field (no terminator).
void PutDigits(char* field, int width, unsigned long long value, const char* what) {
  // The limit is 10 to the power of width: with width 3 it is 1000, so 7 gives "007" and 1234 is
  // logged and gives "234".
  unsigned long long limit = 1;
  for (int i = 0; i < width; ++i) limit *= 10;
  if (value >= limit) LOG_ERROR(kTag, "%s %llu does not fit %d digits: its lowest digits are kept", what, value, width);
  char text[24];
  snprintf(text, sizeof text, "%0*llu", width, value % limit);
  // Copying from text keeps snprintf's terminator out of the field, where it would overwrite the
  // next one.
  memcpy(field, text, (size_t)width);
}

}  // namespace

TradeCategory TotalsCategory(int tradeType) {
  switch (tradeType) {
    case 1:
    case 28:
      return CATEGORY_SALE;
    case 2:
    case 30:
    case 32:
      return CATEGORY_VOID;
    case 10:
      return CATEGORY_REFUND;
    default:
      return CATEGORY_NONE;
  }
}

int SumJournal(const char* path, JournalSums* out) {
  memset(out, 0, sizeof *out);
  long long n = WalkJournal(path, AddRecord, out);
  if (n < 0) return TOTALS_NO_JOURNAL;
  // The walk's result decides, not the sums: a positive one gives TOTALS_OK even if no record fell
  // into a category.
  return n == 0 ? TOTALS_EMPTY : TOTALS_OK;
}

void FormatTradeTotals(const JournalSums& s, TradeTotals* out) {
  memset(out, 0, sizeof *out);
  PutDigits(out->saleSum, 12, s.saleFen, "sales sum");
  PutDigits(out->saleCount, 3, (unsigned long long)s.saleCount, "number of sales");
  PutDigits(out->voidSum, 12, s.voidFen, "voids sum");
  PutDigits(out->voidCount, 3, (unsigned long long)s.voidCount, "number of voids");
  PutDigits(out->refundSum, 12, s.refundFen, "refunds sum");
  PutDigits(out->refundCount, 3, (unsigned long long)s.refundCount, "number of refunds");
  out->flag[0] = '0';
  // Copies past saleSum through flag, so it relies on the packed field order and must come after
  // all of them are filled.
  memcpy(out->again, out->saleSum, sizeof out->again);
}

bool MessageTypeValid(void) { return giMessageType >= 0 && giMessageType <= 2; }

int ComputeTotals(TradeTotals* out, JournalSums* sums) {
  JournalSums local;
  JournalSums* s = sums != nullptr ? sums : &local;
  memset(s, 0, sizeof *s);
  if (!MessageTypeValid()) {
    LOG_ERROR(kTag, "gszMessageType错误[%d]", giMessageType);
    return TOTALS_NO_JOURNAL;
  }
  // An unknown message format returns before this, leaving out untouched; a missing or empty
  // journal leaves it zeroed.
  memset(out, 0, sizeof *out);
  int r = SumJournal(gsTRADELOG, s);
  if (r != TOTALS_OK) return r;
  FormatTradeTotals(*s, out);
  return TOTALS_OK;
}
