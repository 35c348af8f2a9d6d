// The exports of tallyroll.dll as its callers bind them at run time (LoadLibrary + GetProcAddress).
#pragma once

// PrintReceipt results.
enum {
  PRINT_OK = 0,
  PRINT_NO_FILE_OR_MODE = -1,  // receipt file not openable, or giPrintMode not 0 to 3
  PRINT_COM_NOT_OPEN = -2,
  PRINT_LPT_NOT_OPEN = -3,
  PRINT_COM_WRITE_FAILED = -4
};

// Prints the receipt file as giPrintMode of section TERMINF of cfgPath says.
typedef int(__stdcall* PrintReceiptFn)(const char* receiptPath, const char* cfgPath);
// Sends count raw bytes to the serial printer: 0; -1 cfgPath not openable; -2 port; -4 write (count 0 too).
typedef int(__stdcall* ComPrintCmdFn)(const char* bytes, int count, const char* cfgPath);
// Stores 3 and copies the version and description texts (callers give 64 and 128 bytes).
typedef int(__stdcall* GetVerInfoFn)(int* number, char* version, char* description);
