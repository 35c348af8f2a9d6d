// The text of the journal print (mode 0: the journal list, mode 1: the daily summary) as it goes
// into receipt.txt, made apart from the file and the printer so it can be checked byte for byte.
#pragma once
#include <string>

#include "JournalText.h"

enum { TRACE_REPORT_LIST = 0, TRACE_REPORT_SUMMARY = 1, TRACE_REPORT_MAX_RECORDS = 999 };

#pragma pack(push, 1)
// A record of the older points journal (204 bytes), as its report reads it.
struct PointsTraceRecord {
  char trade_code[2];  // "02" exchange, "03" void, "05" refund, "12" charge; "06" and "07" not printed
  char void_flag[1];   // '1' once voided
  char card_no[19];
  char amount[12];     // fen
  char voucher[6];
  char casher[8];
  char batch[6];
  char date[4];        // MMDD
  char time[6];        // hhmmss
  char reserved[140];
};
#pragma pack(pop)
static_assert(sizeof(PointsTraceRecord) == 204, "PointsTraceRecord layout");

struct TraceReportInput {
  int mode;                 // TRACE_REPORT_LIST or TRACE_REPORT_SUMMARY
  int printLeft;            // giPrintLeft: the margin is printLeft - 1 blanks
  int threeRows;            // giPrintThreeRows: blank lines before the closing byte
  std::string merchantName; // MCHT_NAME, trimmed; "商户名" when missing
  std::string merchantId;   // MCHT_ID
  std::string terminalId;   // TERM_ID
  std::string merchantEnglishName;  // MCHT_E_NAME, printed by the points report only
  char now[15];             // YYYYMMDDhhmmss, local time
  TraceMaskSettings mask;
};

enum { TRACE_REPORT_OK = 0, TRACE_REPORT_NO_RECORD = -2 };

// The margin of every line: printLeft - 1 blanks, none for 1 or less, at most 64.
std::string TraceReportMargin(int printLeft);

// The report of the first 999 whole records of the journal at journalPath, lines ending in "\n"
// (the text-mode write makes them CR LF). TRACE_REPORT_NO_RECORD when there is no first record.
int BuildTraceReport(const char* journalPath, const TraceReportInput& in, std::string* text);
// The same report over the older points journal of 204-byte records (33-hyphen rules, the English
// merchant name, exchange, void and charge totals).
int BuildPointsTraceReport(const char* journalPath, const TraceReportInput& in, std::string* text);
