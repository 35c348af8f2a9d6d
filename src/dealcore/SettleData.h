// The journal's totals for the settlement request (field 48) and its sums for the settlement
// receipt. Amounts and counts add up in 64 bits; a value wider than its digits is written as
// its lowest digits and logged.
#pragma once
#include "EngineGlobals.h"

// Results of both.
enum { SETTLE_OK = 0, SETTLE_NO_JOURNAL = -1, SETTLE_EMPTY_JOURNAL = -2 };

// Debit (types 28, 22) and credit (types 10, 32, 24) amounts and counts of every record, voided
// or not, into out (gstFiled48 for the request); 62 zero digits when there is nothing to count.
int GetSettleTotals(Field48Totals* out);

#pragma pack(push, 1)
// The settlement receipt's sums (123 characters and a terminator): amounts "%012ld", counts "%03d".
struct SettleSums {
  char AmtSale[12];          // type 28
  char CntSale[3];
  char AmtSaleVoid[12];      // type 32
  char CntSaleVoid[3];
  char AmtExchange[12];      // type 1
  char CntExchange[3];
  char AmtExchangeVoid[12];  // type 2
  char CntExchangeVoid[3];
  char AmtCharge[12];        // type 26
  char CntCharge[3];
  char AmtChargeVoid[12];    // type 30
  char CntChargeVoid[3];
  char AmtRefund[12];        // type 10
  char CntRefund[3];
  char CntBalance[3];        // type 3
  char AmtTotal[12];         // sales less refunds less sale voids; may be negative
  char CntTotal[3];          // types 28, 10 and 32
  char end;
};
#pragma pack(pop)
static_assert(sizeof(SettleSums) == 124, "settlement sums");

// The sums of the last GetSettleSums; its 123 characters read as one text from its start.
extern SettleSums gsSumdata;

// Fills gsSumdata from the journal.
int GetSettleSums(void);
