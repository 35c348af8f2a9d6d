// The printer choice and the spooler's list of printers.
#include "PrinterChoice.h"

#include <windows.h>

int ChoosePrinter(const std::vector<std::string>& names, const std::string& stored) {
  int choice = -1;
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i] == stored) return (int)i;
    if (names[i].compare(0, stored.size(), stored) == 0) choice = (int)i;
  }
  return choice;
}

std::vector<std::string> InstalledPrinters() {
  const DWORD flags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
  std::vector<std::string> names;
  std::vector<BYTE> buf;
  DWORD need = 0, count = 0;
  // The list may grow between the size query and the fill: ask again then.
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (EnumPrintersA(flags, NULL, 4, buf.empty() ? NULL : buf.data(), (DWORD)buf.size(), &need, &count)) {
      const PRINTER_INFO_4A* info = (const PRINTER_INFO_4A*)buf.data();
      for (DWORD i = 0; i < count; ++i)
        if (info[i].pPrinterName) names.push_back(info[i].pPrinterName);
      return names;
    }
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || need == 0) break;
    buf.assign(need, 0);
  }
  return names;
}
