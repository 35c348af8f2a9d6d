// The settlement totals of request field 48 and the sums of the settlement receipt, counted over
// the journal in 64 bits and written into their fixed digit fields.
#include "SettleData.h"

#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "NoteLog.h"
#include "TradeLog.h"

// Holds zero bytes until the first GetSettleSums, and digits after it, even when that call fails.
SettleSums gsSumdata;

namespace {

const char kTag[] = "SALE";

// Amounts are in the units of field 4, taken without a sign; the direction of a trade is applied
// only where totals are formed.
struct Sum {
  int64_t amount;
  int64_t count;
};

// Reads up to the first character that is no digit. A record with an empty amount adds 0 but still
// counts as one in Add.
int64_t Amount(const DynData& rec) {
  int64_t v = 0;
  for (int i = 0; i < (int)sizeof rec.resF004 && rec.resF004[i] >= '0' && rec.resF004[i] <= '9'; ++i)
    v = v * 10 + (rec.resF004[i] - '0');
  return v;
}

int Type(const DynData& rec) {
  // Two characters that are not both digits give -1, which matches no type, so the visitors pass
  // over such a record.
  if (rec.resF000[0] < '0' || rec.resF000[0] > '9' || rec.resF000[1] < '0' || rec.resF000[1] > '9') return -1;
  return (rec.resF000[0] - '0') * 10 + (rec.resF000[1] - '0');
}

void Add(Sum* s, const DynData& rec) {
  s->amount += Amount(rec);
  s->count += 1;
}

// value into exactly width characters ("%0*lld"); a value that needs more keeps its lowest
// digits (and its sign in front), logged.
void PutDigits(char* out, int width, int64_t value, const char* what) {
  char text[32];
  bool negative = value < 0;
  // Negating in unsigned arithmetic also holds for the lowest 64-bit value, which has no positive
  // counterpart in int64_t.
  uint64_t mag = negative ? (uint64_t)0 - (uint64_t)value : (uint64_t)value;
  // The sign uses one place of the width: -500 in 12 characters is written as "-00000000500".
  int digits = negative ? width - 1 : width;
  uint64_t limit = 1;
  for (int i = 0; i < digits; ++i) limit *= 10;
  if (mag >= limit) {
    LOG_ERROR(kTag, "%s %lld does not fit %d digits: its lowest digits are written", what, (long long)value,
              digits);
    // The modulo keeps the lowest digits: a count of 1234 in three places is written as "234".
    mag %= limit;
  }
  snprintf(text, sizeof text, "%s%0*llu", negative ? "-" : "", digits, (unsigned long long)mag);
  // No terminator is copied, since the next field begins right behind this one. Readers have to
  // bound their reads by the width, as the log lines do with "%.12s".
  memcpy(out, text, (size_t)width);
}

struct Totals {
  Sum debit, credit;
};

// Types outside both groups are passed over. A journal holding only such records still gives
// SETTLE_OK, with all totals zero.
bool TotalsVisitor(const DynData& rec, long long, void* ctx) {
  Totals* t = (Totals*)ctx;
  int type = Type(rec);
  if (type == 28 || type == 22) Add(&t->debit, rec);
  if (type == 10 || type == 32 || type == 24) Add(&t->credit, rec);
  return true;
}

struct Sums {
  Sum sale, saleVoid, exchange, exchangeVoid, charge, chargeVoid, refund;
  int64_t balance;
};

bool SumsVisitor(const DynData& rec, long long, void* ctx) {
  Sums* s = (Sums*)ctx;
  switch (Type(rec)) {
    case 28: Add(&s->sale, rec); break;
    case 32: Add(&s->saleVoid, rec); break;
    case 1: Add(&s->exchange, rec); break;
    case 2: Add(&s->exchangeVoid, rec); break;
    case 26: Add(&s->charge, rec); break;
    case 30: Add(&s->chargeVoid, rec); break;
    case 10: Add(&s->refund, rec); break;
    // Type 3 is only counted; its amount goes into no sum.
    case 3: ++s->balance; break;
    default: break;
  }
  return true;
}

void PutSum(char* amount, char* count, const Sum& s, const char* name) {
  PutDigits(amount, 12, s.amount, name);
  PutDigits(count, 3, s.count, name);
  LOG_INFO(kTag, "gsSumdata.%s = %.12s, count %.3s", name, amount, count);
}

}  // namespace

int GetSettleTotals(Field48Totals* out) {
  // Filled with the character '0', not zero bytes, so both error returns leave digits that can be
  // used as they are.
  memset(out, '0', sizeof *out);
  Totals t;
  memset(&t, 0, sizeof t);
  long long n = WalkTradeLog(TotalsVisitor, &t);
  if (n < 0) return SETTLE_NO_JOURNAL;
  if (n == 0) return SETTLE_EMPTY_JOURNAL;
  PutDigits(out->sDebitTotalAmt, 12, t.debit.amount, "debit amount");
  PutDigits(out->sDebitTotalCount, 3, t.debit.count, "debit count");
  PutDigits(out->sCreditTotalAmt, 12, t.credit.amount, "credit amount");
  PutDigits(out->sCreditTotalCount, 3, t.credit.count, "credit count");
  LOG_INFO(kTag, "gstFiled48.sDebitTotalAmt = %.12s", out->sDebitTotalAmt);
  LOG_INFO(kTag, "gstFiled48.sDebitTotalCount = %.3s", out->sDebitTotalCount);
  LOG_INFO(kTag, "gstFiled48.sCreditTotalAmt = %.12s", out->sCreditTotalAmt);
  LOG_INFO(kTag, "gstFiled48.sCreditTotalCount = %.3s", out->sCreditTotalCount);
  return SETTLE_OK;
}

int GetSettleSums(void) {
  memset(&gsSumdata, '0', sizeof gsSumdata);
  // The fill above also put a '0' into end; the terminator has to be restored for the sums to read
  // as one text.
  gsSumdata.end = '\0';
  Sums s;
  memset(&s, 0, sizeof s);
  long long n = WalkTradeLog(SumsVisitor, &s);
  if (n < 0) return SETTLE_NO_JOURNAL;
  if (n == 0) return SETTLE_EMPTY_JOURNAL;
  SettleSums& d = gsSumdata;
  PutSum(d.AmtSale, d.CntSale, s.sale, "AmtSale");
  PutSum(d.AmtSaleVoid, d.CntSaleVoid, s.saleVoid, "AmtSaleVoid");
  PutSum(d.AmtExchange, d.CntExchange, s.exchange, "AmtExchange");
  PutSum(d.AmtExchangeVoid, d.CntExchangeVoid, s.exchangeVoid, "AmtExchangeVoid");
  PutSum(d.AmtCharge, d.CntCharge, s.charge, "AmtCharge");
  PutSum(d.AmtChargeVoid, d.CntChargeVoid, s.chargeVoid, "AmtChargeVoid");
  PutSum(d.AmtRefund, d.CntRefund, s.refund, "AmtRefund");
  PutDigits(d.CntBalance, 3, s.balance, "balance count");
  // Voided sales stay in the sales sum, so their voids are subtracted here. Sales of 10000,
  // refunds of 2500 and voids of 8000 give -500. Exchange and charge sums do not enter the total.
  PutDigits(d.AmtTotal, 12, s.sale.amount - s.refund.amount - s.saleVoid.amount, "AmtTotal");
  // Counts are added where the amounts are subtracted: three sales, one refund and one void make
  // 5.
  PutDigits(d.CntTotal, 3, s.sale.count + s.refund.count + s.saleVoid.count, "total count");
  LOG_INFO(kTag, "gsSumdata.CntBalance = %.3s", d.CntBalance);
  LOG_INFO(kTag, "gsSumdata.AmtTotal = %.12s, count %.3s", d.AmtTotal, d.CntTotal);
  return SETTLE_OK;
}
