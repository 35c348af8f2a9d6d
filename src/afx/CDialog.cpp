// Dialog creation with the creation hook, the modal loop and the default commands.
#include "CDialog.h"

#include "AfxImpl.h"
#include "CWinApp.h"
#include "NoteLog.h"

namespace {
// The dialog's own behaviour is the subclassed window procedure's; this one leaves every
// message to the dialog manager's defaults.
INT_PTR CALLBACK AfxDlgProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }
}  // namespace

// Creates dialogs from templates and runs them modally or modeless. Both DoModal and Create put
// the creation hook around CreateDialogParam and then expect m_hWnd to be the new window. Messages
// arrive in WindowProc, which sends WM_INITDIALOG to OnInitDialog and the rest to CWnd, where the
// map leads to OnOK and OnCancel. These end in EndDialog, whose flag and result RunModalLoop and
// DoModal pick up.
BEGIN_MESSAGE_MAP(CDialog, CWnd)
  ON_COMMAND(IDOK, OnOK)
  ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog()
    : m_nIDTemplate(0), m_pParentWnd(nullptr), m_bModal(false), m_bContinueModal(false), m_nModalResult(-1) {}

CDialog::CDialog(UINT templateId, CWnd* parent)
    : m_nIDTemplate(templateId),
      m_pParentWnd(parent),
      m_bModal(false),
      m_bContinueModal(false),
      m_nModalResult(-1) {}

int CDialog::DoModal() {
  if (m_hWnd) return -1;
  AfxInitControls();
  HWND owner = AfxGetSafeOwner(m_pParentWnd);
  bool disabledOwner = false;
  // An owner that is already disabled is left so on return, because whoever disabled it has to
  // enable it.
  if (owner && ::IsWindowEnabled(owner)) {
    ::EnableWindow(owner, FALSE);
    disabledOwner = true;
  }
  // Set before creation, since OnInitDialog runs inside CreateDialogParam and may already call
  // EndDialog; the loop is then skipped and its result returned.
  m_bModal = true;
  m_bContinueModal = true;
  m_nModalResult = -1;
  AfxHookWindowCreate(this);
  HWND h = ::CreateDialogParamA(AfxGetResourceHandle(), MAKEINTRESOURCEA(m_nIDTemplate), owner, AfxDlgProc, 0);
  AfxUnhookWindowCreate();
  if (!h) {
    LOG_ERROR(AfxLogTag(), "DoModal: dialog %u cannot be created, error %lu", m_nIDTemplate,
              (unsigned long)::GetLastError());
  } else if (m_hWnd == h && m_bContinueModal) {
    if (!(GetStyle() & WS_VISIBLE)) ShowWindow(SW_SHOWNORMAL);
    RunModalLoop();
  }
  if (m_hWnd)
    ::SetWindowPos(m_hWnd, NULL, 0, 0, 0, 0,
                   SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
  // The owner is enabled before the dialog is destroyed. Otherwise Windows would find it disabled
  // when it picks the next active window and could activate another application.
  if (disabledOwner) ::EnableWindow(owner, TRUE);
  if (owner && ::IsWindow(owner)) {
    HWND active = ::GetActiveWindow();
    if (!active || active == m_hWnd) ::SetActiveWindow(owner);
  }
  if (m_hWnd) DestroyWindow();
  m_bModal = false;
  m_bContinueModal = false;
  return m_nModalResult;
}

void CDialog::RunModalLoop() {
  AfxLoopScope loop;
  // Also ends when the window is destroyed or the pump returns false; without an EndDialog the
  // result stays -1.
  while (m_bContinueModal && m_hWnd) {
    if (!AfxPumpMessage(true, nullptr)) break;
  }
}

BOOL CDialog::Create(UINT templateId, CWnd* parent) {
  if (m_hWnd) return FALSE;
  AfxInitControls();
  m_nIDTemplate = templateId;
  // Without a parent here, the one given to the constructor stays in use.
  if (parent) m_pParentWnd = parent;
  m_bModal = false;
  AfxHookWindowCreate(this);
  HWND h = ::CreateDialogParamA(AfxGetResourceHandle(), MAKEINTRESOURCEA(templateId),
                                m_pParentWnd ? m_pParentWnd->m_hWnd : NULL, AfxDlgProc, 0);
  AfxUnhookWindowCreate();
  if (!h) {
    LOG_ERROR(AfxLogTag(), "Create: dialog %u cannot be created, error %lu", templateId,
              (unsigned long)::GetLastError());
    return FALSE;
  }
  return m_hWnd == h;
}

void CDialog::EndDialog(int result) {
  m_nModalResult = result;
  if (m_bModal) {
    m_bContinueModal = false;
    // The loop may be waiting in GetMessage: one message wakes it to see the flag.
    if (m_hWnd) ::PostMessageA(m_hWnd, WM_NULL, 0, 0);
  } else if (m_hWnd) {
    ::ShowWindow(m_hWnd, SW_HIDE);
  }
}

LRESULT CDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // DefWindowProc runs first, so OnInitDialog has the last word on the controls, and its result
  // tells the dialog manager whether to set the focus.
  if (message == WM_INITDIALOG) {
    DefWindowProc(message, wParam, lParam);
    return OnInitDialog();
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

BOOL CDialog::OnInitDialog() {
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::OnOK() {
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

BOOL CDialog::PreTranslateMessage(MSG* msg) {
  if (!m_hWnd) return FALSE;
  bool input = (msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST) ||
               (msg->message >= WM_MOUSEFIRST && msg->message <= WM_MOUSELAST);
  // IsDialogMessage dispatches what it handles itself, so a message answered with TRUE must not be
  // dispatched again.
  return input ? ::IsDialogMessageA(m_hWnd, msg) : FALSE;
}

void CDialog::GotoDlgCtrl(CWnd* control) {
  // Unlike a plain SetFocus, this message also updates the default button's border. TRUE says that
  // wParam is a window handle.
  if (control && control->m_hWnd) ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, (WPARAM)control->m_hWnd, TRUE);
}
