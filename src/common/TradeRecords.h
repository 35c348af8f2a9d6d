// The two records that pass between the cashier front end and the dispatcher (routegate.dll).
// Every field is fixed-width text, zero-filled when shorter and not terminated when full; the
// reserved ranges are zero. Member names are the ones the dispatcher's log lines use.
#pragma once
#include <stddef.h>

#pragma pack(push, 1)

// One trade as the front end asks for it (5,389 bytes); the dispatcher only reads it.
struct TradeRequest {
  char PlatNo[2];
  char CashRegNo[6];           // cash-register (counter) number
  char CasherNo[6];            // cashier (operator) number
  char StoreNo[20];
  char CashTraceNo[6];         // the cash register's own trade serial number
  char reserved_40[2];
  char tratype[2];             // trade code, two ASCII digits ("00" consume ... "99" checks only)
  char TransAmount[12];        // fen, zero-padded on the left
  char reserved_56[12];
  char BusinessDay[8];         // YYYYMMDD
  char OriginDate[8];          // business day of the trade to void or refund
  char reserved_84[12];
  char OriginTraceNo[6];       // cash-register trace number of the trade to void or refund
  char reserved_102[288];
  char Account_sum[999];       // JSON of the per-category sums of a purchase
  char Account_list[4000];     // JSON of the purchased items
};

// The answer to one trade (5,655 bytes); every Routegate call overwrites it whole.
struct TradeResponse {
  char ResponseCode[2];        // "00" = approved
  char ResponseMsg[40];        // GBK text
  char TransAmount[12];
  char reserved_54[12];
  char MerchantID[15];
  char TerminalID[8];
  char CardNo[34];             // left-aligned, zero-filled
  char TransDate[8];           // YYYYMMDD
  char TransTime[6];           // hhmmss
  char CardTraceNo[6];         // host trace (voucher) number
  char reserved_143[210];
  char Expr[4];                // card expiry, as the engine stores it
  char ReferenceNo[12];
  char BathNo[6];              // batch number
  char reserved_375[243];
  char Balance_drug[9];        // fen
  char reserved_627[3];
  char Balance_nodrug[9];      // fen
  char reserved_639[3];
  char Account_credit[14];     // fen
  char Account_sum[999];       // JSON of the per-category amounts (balance answers)
  char Account_list[4000];     // JSON of the account list (balance answers)
};

#pragma pack(pop)

static_assert(sizeof(TradeRequest) == 5389, "TradeRequest layout");
static_assert(sizeof(TradeResponse) == 5655, "TradeResponse layout");

#define KIVO_TR_AT(rec, member, off) static_assert(offsetof(rec, member) == (off), #rec "." #member)
KIVO_TR_AT(TradeRequest, PlatNo, 0);
KIVO_TR_AT(TradeRequest, CashRegNo, 2);
KIVO_TR_AT(TradeRequest, CasherNo, 8);
KIVO_TR_AT(TradeRequest, StoreNo, 14);
KIVO_TR_AT(TradeRequest, CashTraceNo, 34);
KIVO_TR_AT(TradeRequest, tratype, 42);
KIVO_TR_AT(TradeRequest, TransAmount, 44);
KIVO_TR_AT(TradeRequest, BusinessDay, 68);
KIVO_TR_AT(TradeRequest, OriginDate, 76);
KIVO_TR_AT(TradeRequest, OriginTraceNo, 96);
KIVO_TR_AT(TradeRequest, Account_sum, 390);
KIVO_TR_AT(TradeRequest, Account_list, 1389);

KIVO_TR_AT(TradeResponse, ResponseCode, 0);
KIVO_TR_AT(TradeResponse, ResponseMsg, 2);
KIVO_TR_AT(TradeResponse, TransAmount, 42);
KIVO_TR_AT(TradeResponse, MerchantID, 66);
KIVO_TR_AT(TradeResponse, TerminalID, 81);
KIVO_TR_AT(TradeResponse, CardNo, 89);
KIVO_TR_AT(TradeResponse, TransDate, 123);
KIVO_TR_AT(TradeResponse, TransTime, 131);
KIVO_TR_AT(TradeResponse, CardTraceNo, 137);
KIVO_TR_AT(TradeResponse, Expr, 353);
KIVO_TR_AT(TradeResponse, ReferenceNo, 357);
KIVO_TR_AT(TradeResponse, BathNo, 369);
KIVO_TR_AT(TradeResponse, Balance_drug, 618);
KIVO_TR_AT(TradeResponse, Balance_nodrug, 630);
KIVO_TR_AT(TradeResponse, Account_credit, 642);
KIVO_TR_AT(TradeResponse, Account_sum, 656);
KIVO_TR_AT(TradeResponse, Account_list, 1655);
#undef KIVO_TR_AT
