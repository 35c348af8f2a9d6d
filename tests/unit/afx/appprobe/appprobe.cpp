// A program that defines nothing but its application object, for the test of the layer's
// WinMain: the command line picks how InitInstance ends; ExitInstance adds 10 to the exit code.
#include <string.h>

#include "Afx.h"

namespace {

class CProbeApp : public CWinApp {
 public:
  CProbeApp() : CWinApp("appprobe") {}
  BOOL InitInstance() override {
    const char* cmd = m_lpCmdLine ? m_lpCmdLine : "";
    if (strstr(cmd, "refuse")) return FALSE;
    if (strstr(cmd, "nomain")) return TRUE;
    if (!m_wnd.CreateEx(0, "STATIC", "probe main", WS_POPUP, 0, 0, 40, 20, NULL, NULL)) return FALSE;
    m_pMainWnd = &m_wnd;
    if (strstr(cmd, "quit7"))
      ::PostQuitMessage(7);
    else
      m_wnd.PostMessage(WM_CLOSE);  // the main window goes, and with it the loop
    return TRUE;
  }
  int ExitInstance() override { return CWinApp::ExitInstance() + 10; }

 private:
  CWnd m_wnd;
};

CProbeApp theApp;

}  // namespace
