// Program start: the path table, the single-instance rule (a running front end is shown and this
// one ends), else the main dialog. The exit code is 0 in every case.
#include "CashdeskApp.h"

#include "CashdeskGlobals.h"
#include "Paths.h"
#include "RudIriDlg.h"

CCashdeskApp theApp;

CCashdeskApp::CCashdeskApp() : CWinApp(NULL) { m_pszLogTag = kViewTag; }

BOOL CCashdeskApp::InitInstance() {
  InitPaths();
  if (HWND running = ::FindWindowA("CRudIriDlg", NULL)) {
    ::ShowWindow(running, SW_SHOWNOACTIVATE);
    return TRUE;
  }
  CRudIriDlg dlg;
  m_pMainWnd = &dlg;
  dlg.DoModal();
  m_pMainWnd = NULL;
  return FALSE;
}

int CCashdeskApp::ExitInstance() {
  CWinApp::ExitInstance();
  return 0;
}

int RunCashdeskDialog() {
  CRudIriDlg dlg;
  dlg.DoModal();
  return 0;
}
