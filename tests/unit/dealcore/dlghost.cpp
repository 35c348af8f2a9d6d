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
#include "hostreport.h"

namespace {

using hostreport::Report;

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
    hostreport::Args args = hostreport::Parse(__argc, __argv, "--nodesktop");
    if (args.flag) Report("station", LeaveDesktop() ? "own" : "failed");
    hostreport::Write(args.out, RunMode(args.mode, args.arg));
    return FALSE;
  }
};

CHostApp theApp;

}  // namespace
