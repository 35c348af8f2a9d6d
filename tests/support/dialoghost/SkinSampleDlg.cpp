// The frame tests' dialog: every change of the close button's state is counted and shown.
#include "SkinSampleDlg.h"

#include <stdio.h>

#include "dialoghost_ids.h"

BEGIN_MESSAGE_MAP(CSkinSampleDlg, CSkinDialog)
  ON_WM_NCMOUSEMOVE()
END_MESSAGE_MAP()

CSkinSampleDlg::CSkinSampleDlg(CWnd* parent) : CSkinDialog(IDD_SKIN_SAMPLE, parent) {}

BOOL CSkinSampleDlg::OnInitDialog() {
  m_bInitResult = CSkinDialog::OnInitDialog();
  SetDlgItemText(IDC_SAMPLE_INIT, m_bInitResult ? "init=1" : "init=0");
  return TRUE;
}

void CSkinSampleDlg::OnNcMouseMove(UINT hitTest, CPoint pt) {
  int before = m_nCloseState;
  CSkinDialog::OnNcMouseMove(hitTest, pt);
  if (m_nCloseState != before) {
    char text[32];
    snprintf(text, sizeof text, "swaps=%d", ++m_nSwaps);
    SetDlgItemText(IDC_SAMPLE_SWAPS, text);
  }
}
