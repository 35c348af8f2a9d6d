// The voucher number: button 1012 takes at most 6 characters, empties the edit and ends with IDOK.
#include "TraceNoDlg.h"

#include <stdio.h>

#include "EngineIds.h"
#include "Input.h"

// Shows the voucher-number edit with the focus in it and, on the button, copies the checked text
// to gszTraceNo before closing with IDOK.
BEGIN_MESSAGE_MAP(CTraceNoDlg, CSkinDialog)
  ON_WM_SHOWWINDOW()
  ON_BN_CLICKED(IDC_TRACE_OK, OnTraceOk)
END_MESSAGE_MAP()

CTraceNoDlg::CTraceNoDlg(CWnd* parent) : CSkinDialog(IDD_TRACE_NO, parent) {}

CTraceNoDlg::~CTraceNoDlg() {}

void CTraceNoDlg::DoDataExchange(CDataExchange* dx) {
  CSkinDialog::DoDataExchange(dx);
  DDX_Text(dx, IDC_TRACE_EDIT, m_strTraceNo);
  DDV_MaxChars(dx, m_strTraceNo, TRACE_NO_MAX);
}

void CTraceNoDlg::OnShowWindow(BOOL show, UINT status) {
  CSkinDialog::OnShowWindow(show, status);
  if (!show) return;
  GotoDlgCtrl(GetDlgItem(IDC_TRACE_EDIT));
}

void CTraceNoDlg::OnTraceOk() {
  // Text longer than TRACE_NO_MAX fails the check in DoDataExchange, so the dialog stays open and
  // gszTraceNo keeps its value.
  if (!UpdateData(TRUE)) return;
  snprintf(gszTraceNo, sizeof gszTraceNo, "%.*s", TRACE_NO_MAX, (const char*)m_strTraceNo);
  m_strTraceNo.Empty();
  UpdateData(FALSE);
  EndDialog(IDOK);
}
