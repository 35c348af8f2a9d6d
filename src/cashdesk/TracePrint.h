// Printing of the journal list and the daily summary: the print library bound around each
// print, the report written into receipt.txt and handed to PrintReceipt, and the result boxes.
#pragma once

enum {
  TRACE_PRINT_OK = 0,
  TRACE_PRINT_NO_LIBRARY = -1,  // tallyroll.dll or its PrintReceipt cannot be bound
  TRACE_PRINT_NO_RECORD = -2,   // the journal has no first record
  TRACE_PRINT_NO_FILE = -3,     // receipt.txt cannot be written
  TRACE_PRINT_NO_SETTING = -4,  // MCHT_ID or TERM_ID cannot be read
  PRINT_LIBRARY_MISSING = -15   // LoadPrintLibrary: the library or its export is missing
};

// Binds PrintReceipt of the path table's tallyroll.dll: 0 or PRINT_LIBRARY_MISSING.
int LoadPrintLibrary(void);
void FreePrintLibrary(void);

// mode 0 the journal list, 1 the summary. The library is freed and receipt.txt closed on every
// way out; a failed print leaves receipt.txt as it was.
int PrintTraceReport(int mode);

// The older points layout of 204-byte records in journalPath, printed the same way; no caller.
int PrintPointsTraceReport(const char* journalPath, int mode);

// The box of a print's result, owned by owner (system-modal); journal: the journal dialog's texts,
// else the totals dialog's. Failures are also logged.
void ShowPrintResult(void* ownerHwnd, int result, bool journal);
