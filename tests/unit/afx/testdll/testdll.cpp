// A library for the layer's tests: its application object decides whether it loads, and its
// dialog and strings come from its own resources.
#include <string.h>

#include "Afx.h"
#include "KivoPlatform.h"
#include "afx_test_ids.h"

namespace {

// Builds a library whose exported functions let a test see the layer at work inside a DLL: loading
// and unloading, a modal dialog, a string and the module's own name, handle and folder. The
// application object talks to the test through environment variables of the process, which can
// still be read after the library is gone. The exports copy their results into buffers the caller
// owns.
class CTestDllApp : public CWinApp {
 public:
  BOOL InitInstance() override {
    char refuse[8] = "";
    ::GetEnvironmentVariableA("AFX_TESTDLL_REFUSE", refuse, sizeof refuse);
    ::SetEnvironmentVariableA("AFX_TESTDLL_INIT", "1");
    // Only the exact value "1" makes this FALSE and so refuses the load; the INIT mark above is
    // set either way.
    return strcmp(refuse, "1") != 0;
  }
  int ExitInstance() override {
    ::SetEnvironmentVariableA("AFX_TESTDLL_EXIT", "1");
    return CWinApp::ExitInstance();
  }
};

CTestDllApp theApp;

enum { WM_STEP = WM_APP + 1 };

// Notes its caption and owner, then ends by a posted message.
class CLibDlg : public CDialog {
 public:
  CLibDlg() : CDialog(IDD_KEYS) {}
  char m_caption[128] = "";
  HWND m_owner = NULL;
  BOOL m_ownerEnabled = TRUE;
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    ::GetWindowTextA(m_hWnd, m_caption, sizeof m_caption);
    m_owner = ::GetWindow(m_hWnd, GW_OWNER);
    // Read while the dialog is up, when a modal dialog should have its owner disabled. Without an
    // owner the initial TRUE stays.
    if (m_owner) m_ownerEnabled = ::IsWindowEnabled(m_owner);
    PostMessage(WM_STEP);
    return TRUE;
  }

 protected:
  LRESULT OnStep(WPARAM, LPARAM) {
    EndDialog(IDOK);
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CLibDlg, CDialog)
  ON_MESSAGE(WM_STEP, OnStep)
END_MESSAGE_MAP()

void Copy(char* out, int cap, const char* text) {
  if (out && cap > 0) {
    // strncpy writes no terminator when the text fills the space, so the last byte is set
    // separately: with cap 8, at most seven bytes of text and a zero at index 7.
    strncpy(out, text ? text : "", (size_t)cap - 1);
    out[cap - 1] = 0;
  }
}

}  // namespace

extern "C" int WINAPI ShowLibDialog(char* caption, int cap, HWND* owner, BOOL* ownerEnabled) {
  CLibDlg dlg;
  int r = dlg.DoModal();
  // The window is gone by now, but the dialog object still holds what OnInitDialog noted.
  Copy(caption, cap, dlg.m_caption);
  if (owner) *owner = dlg.m_owner;
  if (ownerEnabled) *ownerEnabled = dlg.m_ownerEnabled;
  return r;
}

extern "C" int WINAPI LibFacts(char* appName, int appCap, HMODULE* instance, char* folder, int folderCap,
                               char* prompt, int promptCap) {
  Copy(appName, appCap, AfxGetAppName());
  if (instance) *instance = AfxGetInstanceHandle();
  char dir[MAX_PATH] = "";
  PlatModuleDir(dir, sizeof dir);
  Copy(folder, folderCap, dir);
  CString text;
  text.LoadString(IDS_PROMPT);
  Copy(prompt, promptCap, text);
  return 0;
}

extern "C" int WINAPI LibMessageBox(const char* text) { return AfxMessageBox(text); }
