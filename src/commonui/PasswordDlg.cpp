// The password entry: the edit's text goes to gszPassword on Enter and on WM_CLOSE, and no copy
// stays in the dialog afterwards.
#include "PasswordDlg.h"

#include <stdio.h>

#include "SharedDlgIds.h"
#include "UiWipe.h"

BEGIN_MESSAGE_MAP(CPasswordDlg, CSkinDialog)
  ON_WM_CLOSE()
  ON_WM_PAINT()
END_MESSAGE_MAP()

CPasswordDlg::CPasswordDlg(UINT templateId, CWnd* parent) : CSkinDialog(templateId, parent) {}

CPasswordDlg::~CPasswordDlg() { WipeString(m_strPassword); }

void CPasswordDlg::DoDataExchange(CDataExchange* dx) {
  CSkinDialog::DoDataExchange(dx);
  DDX_Text(dx, IDC_PASSWORD_EDIT, m_strPassword);
  DDV_MaxChars(dx, m_strPassword, PASSWORD_MAX);
}

void CPasswordDlg::HandOver() {
  snprintf(gszPassword, sizeof gszPassword, "%.*s", PASSWORD_MAX, (const char*)m_strPassword);
  WipeString(m_strPassword);
  SetDlgItemText(IDC_PASSWORD_EDIT, "");
}

void CPasswordDlg::OnOK() {
  // A text longer than the edit's limit (set from outside) is refused by the data exchange.
  if (!UpdateData(TRUE)) {
    WipeString(m_strPassword);
    return;
  }
  HandOver();
  EndDialog(IDOK);
}

void CPasswordDlg::OnClose() {
  GetDlgItemText(IDC_PASSWORD_EDIT, m_strPassword);
  HandOver();
  CSkinDialog::OnClose();
}
