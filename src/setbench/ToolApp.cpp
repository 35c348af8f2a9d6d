// setbench.exe: the login gate of [APP] giRunMode in oper.ini, then the main dialog.
#include "ToolApp.h"

#include <stdio.h>

#include "CfgFile.h"
#include "GetTermCfg.h"
#include "Paths.h"
#include "SetbenchIds.h"
#include "SkinButton.h"
#include "SupervisorCheckDlg.h"
#include "ToolDlg.h"
#include "Trim.h"

const SkinButtonBitmapIds gSkinButtonBitmaps = {IDB_SKIN_BUTTON_NORMAL, IDB_SKIN_BUTTON_PRESSED,
                                                IDB_SKIN_BUTTON_HOVER};

CToolApp theApp;

namespace {

// giRunMode of [APP] in oper.ini holds the number 1 (its leading digits, blanks aside).
bool LoginRequired() {
  char path[KIVO_PATH_MAX + 16];
  snprintf(path, sizeof path, "%soper.ini", gsBasePath);
  char value[CFG_MAX_VALUE + 3] = "";
  if (GetCfgItemN(path, "APP", "giRunMode", value, sizeof value) != 0) return false;
  AllTrim(value);
  return LeadingNumber(value) == 1;
}

}  // namespace

CToolApp::CToolApp() : CWinApp("setbench") { m_pszLogTag = "TOOL"; }

BOOL CToolApp::InitInstance() {
  InitPathsOld();
  if (LoginRequired()) {
    CSupervisorCheckDlg login(IDD_SUPERVISOR_CHECK, NULL, TRUE);
    if (login.DoModal() != IDOK) return FALSE;
  }
  CToolDlg dlg;
  m_pMainWnd = &dlg;
  dlg.DoModal();
  return FALSE;
}
