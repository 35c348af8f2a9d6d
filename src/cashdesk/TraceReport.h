// The text of the journal print (mode 0: the journal list, mode 1: the daily summary) as it goes
// into receipt.txt, made apart from the file and the printer so it can be checked byte for byte.
#pragma once
#include <string>

#include "JournalText.h"

enum { TRACE_REPORT_LIST = 0, TRACE_REPORT_SUMMARY = 1, TRACE_REPORT_MAX_RECORDS = 999 };

struct TraceReportInput {
  int mode;                 // TRACE_REPORT_LIST or TRACE_REPORT_SUMMARY
  int printLeft;            // giPrintLeft: the margin is printLeft - 1 blanks
  int threeRows;            // giPrintThreeRows: blank lines before the closing byte
  std::string merchantName; // MCHT_NAME, trimmed; "商户名" when missing
  std::string merchantId;   // MCHT_ID
  std::string terminalId;   // TERM_ID
  char now[15];             // YYYYMMDDhhmmss, local time
  TraceMaskSettings mask;
};

enum { TRACE_REPORT_OK = 0, TRACE_REPORT_NO_RECORD = -2 };

// The margin of every line: printLeft - 1 blanks, none for 1 or less, at most 64.
std::string TraceReportMargin(int printLeft);

// The report of the first 999 whole records of the journal at journalPath, lines ending in "\n"
// (the text-mode write makes them CR LF). TRACE_REPORT_NO_RECORD when there is no first record.
int BuildTraceReport(const char* journalPath, const TraceReportInput& in, std::string* text);
