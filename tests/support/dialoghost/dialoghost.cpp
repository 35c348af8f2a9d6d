// Test-only host of the shared dialogs: shows the one the command line names, then writes its
// result and the hand-over globals as key=value lines to the --out file (else to stdout).

// dialoghost.exe amount [preset] | supervisor [topmost] | password [preset] | skin | buttons | dll
//                [--out=<file>]
// "dll" shows a window of its own and then the skinned dialog of lib\dialoghost_lib.dll.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "AmountInputDlg.h"
#include "PasswordDlg.h"
#include "SharedDlgIds.h"
#include "SkinButton.h"
#include "SkinSampleDlg.h"
#include "SupervisorCheckDlg.h"
#include "dialoghost_ids.h"
#include "hostreport.h"

// The order is positional: normal, pressed, hover.
const SkinButtonBitmapIds gSkinButtonBitmaps = {IDB_SKIN_BUTTON_NORMAL, IDB_SKIN_BUTTON_PRESSED,
                                                IDB_SKIN_BUTTON_HOVER};

namespace {

using hostreport::Report;

// The password dialog, noting what its edit holds once Enter has handed the text over.
class CHostPasswordDlg : public CPasswordDlg {
 public:
  CHostPasswordDlg() : CPasswordDlg(IDD_PASSWORD_INPUT) {}
  // Stays "(none)" when the dialog ends without OnOK, as on a cancel.
  CString m_strEditAfterOk = "(none)";

 protected:
  void OnOK() override {
    // The base must run first, since the edit is read for what that call left in it. The window
    // still exists here: a modal dialog is destroyed only after its loop ends.
    CPasswordDlg::OnOK();
    GetDlgItemText(IDC_PASSWORD_EDIT, m_strEditAfterOk);
  }
};

// Two hover buttons (one disabled) and a count of the enabled one's clicks.
class CButtonPageDlg : public CSkinDialog {
 public:
  CButtonPageDlg() : CSkinDialog(IDD_BUTTON_PAGE, NULL) {}
  CSkinButton m_btnEnabled;
  CSkinButton m_btnDisabled;
  CFont m_font;
  int m_nClicks = 0;

 protected:
  // The first exchange, run from the base's OnInitDialog, attaches both button members to their
  // controls.
  void DoDataExchange(CDataExchange* dx) override {
    CSkinDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_BUTTON_ENABLED, m_btnEnabled);
    DDX_Control(dx, IDC_BUTTON_DISABLED, m_btnDisabled);
  }
  BOOL OnInitDialog() override {
    // Has to come before the styling below, which needs the buttons attached.
    CSkinDialog::OnInitDialog();
    // The font is a member, so it outlives this method; both buttons are given its address.
    m_font.CreateFont(16, 0, 0, 0, 700, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                      CLIP_DEFAULT_PRECIS, NONANTIALIASED_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "宋体");
    CSkinButton* buttons[] = {&m_btnEnabled, &m_btnDisabled};
    for (CSkinButton* b : buttons) {
      b->SetButtonFont(&m_font);
      b->SetTextColor(RGB(255, 255, 0));
    }
    m_btnEnabled.SetCaption("01消费");
    m_btnDisabled.SetCaption("02退货");
    m_btnDisabled.EnableButton(FALSE);
    return TRUE;
  }
  void OnClickedEnabled() {
    char text[32];
    snprintf(text, sizeof text, "clicks=%d", ++m_nClicks);
    SetDlgItemText(IDC_BUTTON_CLICKS, text);
  }
  DECLARE_MESSAGE_MAP()
};

// Only the enabled button has an entry, so a click that reached the other one would not be
// counted.
BEGIN_MESSAGE_MAP(CButtonPageDlg, CSkinDialog)
  ON_BN_CLICKED(IDC_BUTTON_ENABLED, OnClickedEnabled)
END_MESSAGE_MAP()

typedef int(WINAPI* ShowLibSkinDialogFn)(char* report, int cap);

// The preset goes in and the amount comes out through the same global, so it is filled before the
// dialog is built and read after DoModal. No preset means an empty text.
int RunAmount(const char* preset) {
  snprintf(gszInputAmount, sizeof gszInputAmount, "%s", preset ? preset : "");
  CAmountInputDlg dlg(IDD_AMOUNT_INPUT, IDC_AMOUNT_EDIT);
  int r = dlg.DoModal();
  Report("amount", gszInputAmount);
  Report("keys", gszAmountKeys);
  return r;
}

int RunSupervisor(bool topmost) {
  CSupervisorCheckDlg dlg(IDD_SUPERVISOR_CHECK, NULL, topmost ? TRUE : FALSE);
  int r = dlg.DoModal();
  Report("number", dlg.m_strNumber);
  // Only the length is written, which keeps the password itself out of the report; 0 means the
  // member was empty when the dialog ended.
  Report("password_left", (long)dlg.m_strPassword.GetLength());
  return r;
}

// As in RunAmount, the global carries the preset in and the result out. The member's remaining
// length and the edit's text after Enter are reported beside it, to show which copies were left.
int RunPassword(const char* preset) {
  snprintf(gszPassword, sizeof gszPassword, "%s", preset ? preset : "");
  CHostPasswordDlg dlg;
  int r = dlg.DoModal();
  Report("password", gszPassword);
  Report("member_left", (long)dlg.m_strPassword.GetLength());
  Report("edit_after_ok", dlg.m_strEditAfterOk);
  return r;
}

int RunSkin() {
  CSkinSampleDlg dlg;
  int r = dlg.DoModal();
  Report("swaps", (long)dlg.m_nSwaps);
  Report("init", (long)dlg.m_bInitResult);
  return r;
}

int RunButtons() {
  CButtonPageDlg dlg;
  int r = dlg.DoModal();
  Report("clicks", (long)dlg.m_nClicks);
  return r;
}

// The library's dialog over a window of this program, which it must disable meanwhile.
int RunLibrary() {
  CDialog host;
  if (!host.Create(IDD_HOST_MAIN)) return -1;
  AfxGetApp()->m_pMainWnd = &host;
  host.ShowWindow(SW_SHOW);
  host.SetForegroundWindow();
  host.SetActiveWindow();
  char path[MAX_PATH] = "";
  GetModuleFileNameA(NULL, path, sizeof path);
  char* slash = strrchr(path, '\\');
  // Replaces the program's name after the last backslash, so the library is found whatever the
  // current folder is: C:\t\dialoghost.exe becomes C:\t\lib\dialoghost_lib.dll. The size passed is
  // what remains of the buffer, here 260 - 5 = 255.
  if (slash) snprintf(slash + 1, sizeof path - (size_t)(slash + 1 - path), "lib\\dialoghost_lib.dll");
  HMODULE lib = LoadLibraryA(path);
  if (!lib) {
    Report("error", "library not loaded");
    return -1;
  }
  auto show = (ShowLibSkinDialogFn)(void*)GetProcAddress(lib, "ShowLibSkinDialog");
  // Remains -1 when the export is not found.
  int r = -1;
  if (show) {
    char lines[512] = "";
    r = show(lines, sizeof lines);
    // The library hands its report lines back as text, and they join this host's own report.
    hostreport::Append(lines);
  }
  // Must be read while the window still exists; 1 means it accepts input again after the library's
  // dialog has closed.
  Report("host_enabled_after", (long)host.IsWindowEnabled());
  FreeLibrary(lib);
  // Cleared before the window goes: MFC posts a quit message when the application's main window is
  // destroyed, and the pointer is to a local object.
  AfxGetApp()->m_pMainWnd = NULL;
  host.DestroyWindow();
  return r;
}

class CHostApp : public CWinApp {
 public:
  CHostApp() : CWinApp("dialoghost") {}
  BOOL InitInstance() override {
    hostreport::Args args = hostreport::Parse(__argc, __argv);
    const char* mode = args.mode;
    const char* arg = args.arg;
    int r;
    if (strcmp(mode, "amount") == 0)
      r = RunAmount(arg);
    else if (strcmp(mode, "supervisor") == 0)
      r = RunSupervisor(arg && strcmp(arg, "topmost") == 0);
    else if (strcmp(mode, "password") == 0)
      r = RunPassword(arg);
    else if (strcmp(mode, "skin") == 0)
      r = RunSkin();
    else if (strcmp(mode, "buttons") == 0)
      r = RunButtons();
    else if (strcmp(mode, "dll") == 0)
      r = RunLibrary();
    else
      r = -2;
    // The report gets the raw result, such as -2 for an unknown mode, before ExitInstance maps it.
    hostreport::Write(args.out, r);
    m_nResult = r;
    // FALSE makes MFC skip the main message loop and go on to ExitInstance; each dialog has
    // already run its own loop.
    return FALSE;
  }
  // Negative results become exit code 100, so -2 gives 100, while IDOK stays 1 and IDCANCEL stays
  // 2.
  int ExitInstance() override { return m_nResult < 0 ? 100 : m_nResult; }

 private:
  int m_nResult = 0;
};

CHostApp theApp;

}  // namespace
