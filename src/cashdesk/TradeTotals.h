// The daily totals of the journal: sales (types 1, 28), voids (2, 30, 32) and refunds (10),
// each a count and a sum in fen, every record counted whatever its void mark.
#pragma once
#include <stddef.h>

#pragma pack(push, 1)
// The totals record ComputeTotals fills: 575 characters, 92 used, the first 46 written twice.
struct TradeTotals {
  char saleSum[12];     // "%012lld" fen
  char saleCount[3];    // "%03d"
  char voidSum[12];
  char voidCount[3];
  char refundSum[12];
  char refundCount[3];
  char flag[1];         // "0"
  char again[46];       // the 46 characters above once more
  char unused[483];
};
#pragma pack(pop)
static_assert(sizeof(TradeTotals) == 575, "TradeTotals layout");
static_assert(offsetof(TradeTotals, voidSum) == 15 && offsetof(TradeTotals, refundSum) == 30 &&
                  offsetof(TradeTotals, flag) == 45 && offsetof(TradeTotals, again) == 46,
              "TradeTotals offsets");

// The same figures whole, as the totals dialog shows them.
struct JournalSums {
  long long saleCount;
  unsigned long long saleFen;
  long long voidCount;
  unsigned long long voidFen;
  long long refundCount;
  unsigned long long refundFen;
};

enum { TOTALS_OK = 0, TOTALS_NO_JOURNAL = -1, TOTALS_EMPTY = -2 };

// Categories of an internal trade type.
enum TradeCategory { CATEGORY_NONE, CATEGORY_SALE, CATEGORY_VOID, CATEGORY_REFUND };
TradeCategory TotalsCategory(int tradeType);

// Sums every whole record of the journal at path: TOTALS_OK, TOTALS_NO_JOURNAL or TOTALS_EMPTY.
int SumJournal(const char* path, JournalSums* out);
// The totals record of the sums. A figure wider than its field keeps its lowest digits (logged).
void FormatTradeTotals(const JournalSums& sums, TradeTotals* out);

// The message format (MESSAGE_TYPE, read at start); only 0, 1 and 2 are known.
extern int giMessageType;
bool MessageTypeValid(void);

// The totals of the journal gsTRADELOG into out, and the whole figures into sums when not null:
// 0; -1 when the message format is unknown (logged) or there is no journal; -2 when it is empty.
int ComputeTotals(TradeTotals* out, JournalSums* sums);
