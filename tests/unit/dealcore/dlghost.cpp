// Test-only host of the engine's dialogs: runs the input function the command line names with
// dealcore's own templates and writes its result and the hand-over texts as key=value lines.
//
// dealcore_dlghost.exe amount | trace | refund | swipe | confirm <card> | prompt <text>
//                      | accounts <n1|n2|...> [--nodesktop] --out=<file>
// --nodesktop first moves the process to a window station of its own, as a service runs.
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "Afx.h"
#include "Input.h"
#include "Paths.h"

namespace {

std::string g_report;

void Report(const char* key, const std::string& value) { g_report += std::string(key) + "=" + value + "\n"; }

bool LeaveDesktop() {
  HWINSTA station = CreateWindowStationA("KivoTestStation", 0, WINSTA_ALL_ACCESS, NULL);
  return station && SetProcessWindowStation(station);
}

int RunMode(const char* mode, const char* arg) {
  if (strcmp(mode, "amount") == 0) {
    char fen[13] = "";
    int r = InputAmount(fen);
    Report("fen", fen);
    return r;
  }
  if (strcmp(mode, "trace") == 0) {
    int r = InputTraceNumber();
    Report("trace", gszTraceNo);
    return r;
  }
  if (strcmp(mode, "refund") == 0) {
    int r = InputRefund();
    Report("date", gszCancelDate);
    Report("refer", gszCancelRefer);
    return r;
  }
  if (strcmp(mode, "swipe") == 0) {
    int r = SwipeCard();
    Report("entry", gszSwipeTrack2);
    return r;
  }
  if (strcmp(mode, "confirm") == 0) {
    snprintf(gszConfirmCard, sizeof gszConfirmCard, "%s", arg ? arg : "");
    return ConfirmCard();
  }
  if (strcmp(mode, "prompt") == 0) return AskRetry(arg);
  if (strcmp(mode, "accounts") == 0) {
    int r = ChooseCardNumber(SplitCardList(arg ? arg : ""));
    Report("chosen", gszChosenCard);
    return r;
  }
  return -99;
}

class CHostApp : public CWinApp {
 public:
  CHostApp() : CWinApp("dealcore_dlghost") { m_pszLogTag = "SALE"; }
  BOOL InitInstance() override {
    InitPaths();
    const char* mode = __argc > 1 ? __argv[1] : "";
    const char* arg = NULL;
    const char* out = NULL;
    bool nodesktop = false;
    for (int i = 2; i < __argc; ++i) {
      if (strncmp(__argv[i], "--out=", 6) == 0)
        out = __argv[i] + 6;
      else if (strcmp(__argv[i], "--nodesktop") == 0)
        nodesktop = true;
      else if (!arg)
        arg = __argv[i];
    }
    if (nodesktop) Report("station", LeaveDesktop() ? "own" : "failed");
    int r = RunMode(mode, arg);
    std::string all = "result=" + std::to_string(r) + "\n" + g_report;
    FILE* f = out ? fopen(out, "wb") : stdout;
    if (f) {
      fwrite(all.data(), 1, all.size(), f);
      if (f != stdout) fclose(f);
    }
    return FALSE;
  }
};

CHostApp theApp;

}  // namespace
