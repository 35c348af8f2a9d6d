// The journal print: settings of TERMINF read at each print, the text of TraceReport, the file
// written whole only once the text is complete, the library loaded and freed around the print.
#include "TracePrint.h"

#include <windows.h>

#include <stdio.h>
#include <string.h>

#include <string>

#include "CfgFile.h"
#include "JournalFile.h"
#include "NoteLog.h"
#include "Paths.h"
#include "TimeUtil.h"
#include "TraceReport.h"
#include "tallyroll.h"

namespace {

// Prints a journal report by way of a text file and a print library that is loaded only for the
// duration of the print. PrintReport runs the steps in a fixed order: bind the library, build the
// text, write the file, call PrintReceipt, free the library. The first step that fails decides the
// result code and the later ones are skipped. ShowPrintResult turns that code into a message box.
// The two public print functions differ only in the journal path and the builder they pass.
const char kTag[] = "View";

// The handle and the function pointer belong together: the pointer is valid only while the library
// is loaded, so FreePrintLibrary clears both.
HMODULE gPrintLib = NULL;
PrintReceiptFn gPrintReceipt = nullptr;

// The setting's value, or false when it cannot be read.
bool Setting(const char* key, std::string* out) {
  char value[CFG_MAX_VALUE + 3] = "";
  if (GetCfgItemN(gsPOSINI, "TERMINF", key, value, sizeof value) != 0) return false;
  *out = value;
  return true;
}

// A missing setting and one that does not start with a number both give 0, which means no margin
// and no blank lines in the report.
int NumberSetting(const char* key) {
  std::string v;
  return Setting(key, &v) ? atoi(v.c_str()) : 0;
}

// Removes blanks only, not tabs: "  ab " has a = 2 and b = 3, so two characters from position 2
// are kept. A string of blanks becomes empty.
std::string TrimmedBlanks(std::string s) {
  size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return std::string();
  size_t b = s.find_last_not_of(' ');
  return s.substr(a, b - a + 1);
}

// The text into receipt.txt in text mode (line feeds as CR LF); false when it cannot be written.
bool WriteReceipt(const std::string& text) {
  // Mode "w" empties an existing file at once, so this must be called only when the text is
  // complete.
  FILE* f = fopen(gsReceiptTxt, "w");
  if (f == nullptr) {
    LOG_ERROR(kTag, "%s cannot be created", gsReceiptTxt);
    return false;
  }
  // fwrite counts the bytes handed to it, before text mode adds carriage returns, so the count can
  // be compared with the text's size.
  bool ok = fwrite(text.data(), 1, text.size(), f) == text.size();
  // Buffered bytes may reach the disk only at the close, so its result counts as well.
  if (fclose(f) != 0) ok = false;
  if (!ok) LOG_ERROR(kTag, "%s cannot be written", gsReceiptTxt);
  return ok;
}

// One message per result code; the text for an empty journal is common to both dialogs and stands
// in ShowPrintResult.
struct Texts {
  const char* ok;
  const char* library;
  const char* file;
  const char* setting;
  const char* other;
};
const Texts kJournalTexts = {"流水文件打印成功", "流水文件打印失败(加载Yrn_Print.dll失败)",
                             "流水文件打印失败(读取打印文件receipt.txt失败)",
                             "流水文件打印失败(读取配置文件pos.ini失败)", "流水文件打印失败(其他错误)"};
const Texts kTotalsTexts = {"当日合计打印成功", "当日合计打印失败(加载Yrn_Print.dll失败)",
                            "当日合计打印失败(读取打印文件receipt.txt失败)",
                            "当日合计打印失败(读取配置文件pos.ini失败)", "当日合计打印失败(其他错误)"};

// Both report builders have this signature, which lets one print routine serve the two journal
// formats.
typedef int (*ReportBuilder)(const char* journalPath, const TraceReportInput& in, std::string* text);

// What the printer gets: the settings of this print and the text made of the journal.
int MakeReport(int mode, const char* journalPath, ReportBuilder build, std::string* text) {
  TraceReportInput in;
  in.mode = mode;
  in.printLeft = NumberSetting("giPrintLeft");
  in.threeRows = NumberSetting("giPrintThreeRows");
  in.mask = gTraceMask;
  memset(in.now, 0, sizeof in.now);
  GetTimeStamp(in.now, 1);
  // The substitute name is for a setting that cannot be read; one that holds only blanks is
  // trimmed to an empty name.
  if (!Setting("MCHT_NAME", &in.merchantName))
    in.merchantName = "商户名";
  else
    in.merchantName = TrimmedBlanks(in.merchantName);
  if (!Setting("MCHT_E_NAME", &in.merchantEnglishName)) in.merchantEnglishName.clear();
  // The outcome is only remembered here and judged after the build, so an empty journal is
  // reported as such even when the ids are missing too.
  bool haveIds = Setting("MCHT_ID", &in.merchantId) && Setting("TERM_ID", &in.terminalId);
  if (build(journalPath, in, text) != TRACE_REPORT_OK) return TRACE_PRINT_NO_RECORD;
  if (!haveIds) {
    LOG_ERROR(kTag, "MCHT_ID or TERM_ID of %s cannot be read", gsPOSINI);
    return TRACE_PRINT_NO_SETTING;
  }
  return TRACE_PRINT_OK;
}

}  // namespace

int LoadPrintLibrary(void) {
  // Releases an earlier load first; overwriting the handle would leak it.
  FreePrintLibrary();
  gPrintLib = ::LoadLibraryA(gsPrintDllPath);
  if (gPrintLib == NULL) {
    LOG_ERROR(kTag, "LoadLibrary %s failed, error %lu", gsPrintDllPath, (unsigned long)::GetLastError());
    return PRINT_LIBRARY_MISSING;
  }
  gPrintReceipt = reinterpret_cast<PrintReceiptFn>(reinterpret_cast<void*>(::GetProcAddress(gPrintLib, "PrintReceipt")));
  if (gPrintReceipt == nullptr) {
    LOG_ERROR(kTag, "%s has no PrintReceipt", gsPrintDllPath);
    // The library is still loaded at this point; FreePrintLibrary, called by PrintReport on
    // failure, releases it.
    return PRINT_LIBRARY_MISSING;
  }
  return 0;
}

void FreePrintLibrary(void) {
  if (gPrintLib != NULL) ::FreeLibrary(gPrintLib);
  gPrintLib = NULL;
  gPrintReceipt = nullptr;
}

namespace {

int PrintReport(int mode, const char* journalPath, ReportBuilder build) {
  // Done first, so without the library neither the journal is read nor receipt.txt touched.
  if (LoadPrintLibrary() != 0) {
    FreePrintLibrary();
    return TRACE_PRINT_NO_LIBRARY;
  }
  std::string text;
  int r = MakeReport(mode, journalPath, build, &text);
  // The file is opened only after a successful build; a journal without records leaves the old
  // receipt alone.
  if (r == TRACE_PRINT_OK && !WriteReceipt(text)) r = TRACE_PRINT_NO_FILE;
  if (r == TRACE_PRINT_OK) {
    int printed = gPrintReceipt(gsReceiptTxt, gsPOSINI);
    LOG_DEBUG(kTag, "PrintReceipt(%s, %s) = %d", gsReceiptTxt, gsPOSINI, printed);
  }
  // Every path after a successful load comes through here, whatever r holds.
  FreePrintLibrary();
  return r;
}

}  // namespace

int PrintTraceReport(int mode) { return PrintReport(mode, gsTRADELOG, BuildTraceReport); }

int PrintPointsTraceReport(const char* journalPath, int mode) {
  return PrintReport(mode, journalPath, BuildPointsTraceReport);
}

void ShowPrintResult(void* ownerHwnd, int result, bool journal) {
  const Texts& t = journal ? kJournalTexts : kTotalsTexts;
  // Preset for codes the switch does not know.
  const char* text = t.other;
  const char* caption = "警告";
  switch (result) {
    case TRACE_PRINT_OK:
      text = t.ok;
      caption = "提示";
      break;
    case TRACE_PRINT_NO_LIBRARY:
      text = t.library;
      break;
    case TRACE_PRINT_NO_RECORD:
      // An empty journal gets the notice caption, not the warning one, though it is still logged
      // below.
      text = "无交易数";
      caption = "提示";
      break;
    case TRACE_PRINT_NO_FILE:
      text = t.file;
      break;
    case TRACE_PRINT_NO_SETTING:
      text = t.setting;
      break;
    default:
      break;
  }
  if (result != TRACE_PRINT_OK) LOG_ERROR(kTag, "%s[%d]", text, result);
  ::MessageBoxA((HWND)ownerHwnd, text, caption, MB_OK | MB_SYSTEMMODAL);
}
