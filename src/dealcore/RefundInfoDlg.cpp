// The refund data: both edits emptied when shown; OK stores gszCancelDate and the reference.
#include "RefundInfoDlg.h"

#include <stdio.h>
#include <string.h>

#include "EngineIds.h"
#include "Input.h"

// OnShowWindow is no virtual function in MFC: this entry is what makes WM_SHOWWINDOW reach it.
BEGIN_MESSAGE_MAP(CRefundInfoDlg, CSkinDialog)
  ON_WM_SHOWWINDOW()
END_MESSAGE_MAP()

CRefundInfoDlg::CRefundInfoDlg(CWnd* parent) : CSkinDialog(IDD_REFUND_INFO, parent) {
  m_fontLabel.CreateFont(16, 0, 0, 0, FW_SEMIBOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                         CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "宋体");
}

CRefundInfoDlg::~CRefundInfoDlg() {}

// Each DDV check directly follows the DDX of its own edit, because MFC returns the focus to the
// control exchanged last when a check fails.
void CRefundInfoDlg::DoDataExchange(CDataExchange* dx) {
  CSkinDialog::DoDataExchange(dx);
  DDX_Text(dx, IDC_REFUND_DATE, m_strDate);
  DDV_MaxChars(dx, m_strDate, REFUND_DATE_MAX);
  DDX_Text(dx, IDC_REFUND_REFER, m_strRefer);
  DDV_MaxChars(dx, m_strRefer, REFUND_REFER_MAX);
}

BOOL CRefundInfoDlg::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  // SetFont does not take the font over, so it is a member and lives as long as the dialog.
  if (CWnd* w = GetDlgItem(IDC_REFUND_DATE_LABEL)) w->SetFont(&m_fontLabel);
  if (CWnd* w = GetDlgItem(IDC_REFUND_REFER_LABEL)) w->SetFont(&m_fontLabel);
  return TRUE;
}

void CRefundInfoDlg::OnShowWindow(BOOL show, UINT status) {
  CSkinDialog::OnShowWindow(show, status);
  if (!show) return;
  m_strDate.Empty();
  m_strRefer.Empty();
  // Copies the emptied members into the edits, so no entry is left from an earlier showing.
  UpdateData(FALSE);
  GotoDlgCtrl(GetDlgItem(IDC_REFUND_DATE));
}

// Enter is caught here, before the dialog turns it into its default button. Returning TRUE uses
// the key up, so OK does not run while the reference is still to be entered.
BOOL CRefundInfoDlg::PreTranslateMessage(MSG* msg) {
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) {
    CWnd* date = GetDlgItem(IDC_REFUND_DATE);
    if (date && ::GetFocus() == date->m_hWnd) {
      // A filled date moves on to the reference; an empty one takes the dialog's default.
      if (date->GetWindowTextLength() > 0) {
        GotoDlgCtrl(GetDlgItem(IDC_REFUND_REFER));
        return TRUE;
      }
    }
  }
  return CSkinDialog::PreTranslateMessage(msg);
}

void CRefundInfoDlg::OnOK() {
  // When a length check fails, the dialog stays open and neither global is changed.
  if (!UpdateData(TRUE)) return;
  snprintf(gszCancelDate, sizeof gszCancelDate, "%.*s", REFUND_DATE_MAX, (const char*)m_strDate);
  snprintf(gszCancelRefer, sizeof gszCancelRefer, "%.*s", REFUND_REFER_MAX, (const char*)m_strRefer);
  EndDialog(IDOK);
}
