// The spooler printer double: Wine's winspool with a port that its local spooler writes to a file.
#include "spoolprinter.h"

#include <windows.h>
#include <winspool.h>

#include <stdio.h>

namespace spoolprinter {
namespace {

const char kDriver[] = "Kivo Test Printer Driver";
const char kSpoolerKey[] = "Software\\Wine\\Printing\\Spooler";

// Add and Remove must build the same text, since it names both the printer's port and its registry
// value: "Till" gives "KIVOJOB_Till:".
std::string PortOf(const std::string& name) { return "KIVOJOB_" + name + ":"; }

// Reads the thread's last error, so call it straight after the failure, before another API call
// replaces the code.
std::string Error(const char* what) {
  char buf[128];
  snprintf(buf, sizeof buf, "%s failed, error %lu", what, (unsigned long)GetLastError());
  return buf;
}

bool InstallDriver(const std::string& ppdPath, std::string* error) {
  char dir[MAX_PATH];
  DWORD needed = 0;
  if (!GetPrinterDriverDirectoryA(nullptr, nullptr, 1, (BYTE*)dir, sizeof dir, &needed)) {
    *error = Error("GetPrinterDriverDirectory");
    return false;
  }
  // The driver entry below names the PPD without a folder, so the file has to be in the driver
  // directory first; an older copy is overwritten.
  std::string target = std::string(dir) + "\\kivotest.ppd";
  if (!CopyFileA(ppdPath.c_str(), target.c_str(), FALSE)) {
    *error = Error(("copying " + ppdPath).c_str());
    return false;
  }
  DRIVER_INFO_3A info;
  ZeroMemory(&info, sizeof info);
  info.cVersion = 3;
  info.pName = (char*)kDriver;
  info.pDriverPath = (char*)"wineps.drv";
  info.pDataFile = (char*)"kivotest.ppd";
  info.pConfigFile = (char*)"wineps.drv";
  info.pDefaultDataType = (char*)"RAW";
  // A driver left by an earlier Add counts as success, so several printers can share it.
  if (!AddPrinterDriverA(nullptr, 3, (BYTE*)&info) && GetLastError() != ERROR_PRINTER_DRIVER_ALREADY_INSTALLED) {
    *error = Error("AddPrinterDriver");
    return false;
  }
  return true;
}

}  // namespace

bool Add(const std::string& name, const std::string& unixJobPath, const std::string& ppdPath, std::string* error) {
  std::string ignored;
  // With no error string from the caller, messages go to a local one and the code below can write
  // without checking.
  if (!error) error = &ignored;
  // Clears a printer and mapping left under this name, because AddPrinterA fails for a name
  // already in use.
  Remove(name);
  if (!InstallDriver(ppdPath, error)) return false;
  std::string port = PortOf(name);
  HKEY key;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, kSpoolerKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS) {
    *error = "cannot open HKCU\\" + std::string(kSpoolerKey);
    return false;
  }
  // The size of a REG_SZ value includes its terminator, hence the + 1. The mapping is stored
  // before the printer exists, so no job can arrive without it.
  LONG rc = RegSetValueExA(key, port.c_str(), 0, REG_SZ, (const BYTE*)unixJobPath.c_str(),
                           (DWORD)unixJobPath.size() + 1);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS) {
    *error = "cannot map port " + port;
    return false;
  }
  PRINTER_INFO_2A info;
  ZeroMemory(&info, sizeof info);
  info.pPrinterName = (char*)name.c_str();
  info.pPortName = (char*)port.c_str();
  info.pDriverName = (char*)kDriver;
  info.pPrintProcessor = (char*)"winprint";
  info.pDatatype = (char*)"RAW";
  info.Attributes = PRINTER_ATTRIBUTE_LOCAL;
  HANDLE printer = AddPrinterA(nullptr, 2, (BYTE*)&info);
  if (!printer) {
    *error = Error("AddPrinter");
    return false;
  }
  // This releases only the handle; the printer stays installed until Remove.
  ClosePrinter(printer);
  return true;
}

bool Remove(const std::string& name) {
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSA defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
  // Stays true when the printer cannot be opened, so a name that was never added counts as
  // removed.
  bool gone = true;
  if (OpenPrinterA((char*)name.c_str(), &printer, &defaults)) {
    gone = DeletePrinter(printer) != 0;
    ClosePrinter(printer);
  }
  HKEY key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kSpoolerKey, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
    // Runs even if the printer was not deleted, and a mapping that is already absent does not
    // change the result.
    RegDeleteValueA(key, PortOf(name).c_str());
    RegCloseKey(key);
  }
  return gone;
}

}  // namespace spoolprinter
