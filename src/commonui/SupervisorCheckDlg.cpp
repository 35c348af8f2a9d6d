// The supervisor check: Enter in the number edit moves on to the password edit, Enter there
// checks the pair against MANAGEOPER of oper.ini; a refusal shows why, selects both texts and
// puts the focus back on the number.
#include "SupervisorCheckDlg.h"

#include <stdio.h>

#include "KivoPlatform.h"
#include "OperFile.h"
#include "SharedDlgIds.h"
#include "UiWipe.h"

// Checks a number and password pair by catching Enter in PreTranslateMessage, before the dialog
// manager sees it. OnEnter copies the edits into the strings, decides by the focus whether to move
// on or to check, and wipes the password string on either path. A refused pair goes through Refuse
// and the dialog stays open; an accepted one lets the Enter through, and the default handling ends
// the dialog with IDOK.
const char kSupervisorUnknown[] = "操作员不存在";
const char kSupervisorWrongPassword[] = "密码错误";

namespace {
const int kEditMax = 8;

void SelectAll(CWnd* edit) {
  if (edit) edit->SendMessage(EM_SETSEL, 0, -1);
}
}  // namespace

BEGIN_MESSAGE_MAP(CSupervisorCheckDlg, CSkinDialog)
END_MESSAGE_MAP()

CSupervisorCheckDlg::CSupervisorCheckDlg(UINT templateId, CWnd* parent, BOOL topmost)
    : CSkinDialog(templateId, parent), m_bTopmost(topmost) {
  m_fontLabel.CreateFont(22, 0, 0, 0, 600, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                         CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "宋体");
  m_fontStatus.CreateFont(18, 0, 0, 0, 700, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                          CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "仿宋_GB2312");
  m_fontEdit.CreateFont(25, 0, 0, 0, 400, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                        CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "MS Sans Serif");
}

// A last wipe, for text that a data exchange outside OnEnter may have put into the string.
CSupervisorCheckDlg::~CSupervisorCheckDlg() { WipeString(m_strPassword); }

void CSupervisorCheckDlg::DoDataExchange(CDataExchange* dx) {
  CSkinDialog::DoDataExchange(dx);
  DDX_Text(dx, IDC_SUPERVISOR_NUMBER, m_strNumber);
  DDX_Text(dx, IDC_SUPERVISOR_PASSWORD, m_strPassword);
}

BOOL CSupervisorCheckDlg::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  // The controls receive only the font handles, so the fonts are members and have to outlive the
  // controls.
  if (CWnd* w = GetDlgItem(IDC_SUPERVISOR_NUMBER_LABEL)) w->SetFont(&m_fontLabel);
  if (CWnd* w = GetDlgItem(IDC_SUPERVISOR_PASSWORD_LABEL)) w->SetFont(&m_fontLabel);
  if (CWnd* w = GetDlgItem(IDC_SUPERVISOR_STATUS)) w->SetFont(&m_fontStatus);
  const int edits[] = {IDC_SUPERVISOR_NUMBER, IDC_SUPERVISOR_PASSWORD};
  for (int id : edits) {
    if (CWnd* w = GetDlgItem(id)) {
      w->SendMessage(EM_LIMITTEXT, kEditMax);
      w->SetFont(&m_fontEdit);
    }
  }
  // The two flags make the zero position and size ignored; only the stacking order changes.
  if (m_bTopmost) SetWindowPos(&wndTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  return TRUE;
}

BOOL CSupervisorCheckDlg::PreTranslateMessage(MSG* msg) {
  if (msg->message != WM_KEYDOWN || msg->wParam != VK_RETURN) return CSkinDialog::PreTranslateMessage(msg);
  if (OnEnter()) return TRUE;
  // Accepted: the dialog manager turns the Enter into IDOK, whose data exchange reads the
  // password once more.
  BOOL handled = CSkinDialog::PreTranslateMessage(msg);
  WipeString(m_strPassword);
  return handled;
}

BOOL CSupervisorCheckDlg::OnEnter() {
  UpdateData(TRUE);
  CWnd* number = GetDlgItem(IDC_SUPERVISOR_NUMBER);
  CWnd* password = GetDlgItem(IDC_SUPERVISOR_PASSWORD);
  HWND focus = ::GetFocus();
  bool onNumber = number && focus == number->m_hWnd;
  bool onPassword = password && focus == password->m_hWnd;
  // The focus was read before this move, so onPassword stays false and the same Enter cannot also
  // start the check.
  if (!m_strNumber.IsEmpty() && onNumber && password) GotoDlgCtrl(password);
  // Enter is swallowed wherever the focus is, except in the password edit.
  if (!onPassword) {
    WipeString(m_strPassword);
    return TRUE;
  }

  char folder[MAX_PATH] = "";
  char operIni[MAX_PATH + 16] = "";
  // This value stands if the folder or path cannot be formed, so such a failure refuses the entry
  // as an unknown operator.
  int rc = OPER_NOT_FOUND;
  if (PlatModuleDir(folder, sizeof folder) == 0) {
    int n = snprintf(operIni, sizeof operIni, "%soper.ini", folder);
    if (n > 0 && n < (int)sizeof operIni)
      rc = CheckOperPassword(operIni, kManageOperSection, m_strNumber, m_strPassword);
  }
  WipeString(m_strPassword);
  if (rc == OPER_ACCEPTED) return FALSE;
  // A missing installation key can accept nobody: it reads as a wrong password.
  Refuse(rc == OPER_NOT_FOUND ? kSupervisorUnknown : kSupervisorWrongPassword);
  return TRUE;
}

void CSupervisorCheckDlg::Refuse(const char* status) {
  SetDlgItemText(IDC_SUPERVISOR_STATUS, status);
  CWnd* number = GetDlgItem(IDC_SUPERVISOR_NUMBER);
  if (number) GotoDlgCtrl(number);
  SelectAll(number);
  SelectAll(GetDlgItem(IDC_SUPERVISOR_PASSWORD));
}
