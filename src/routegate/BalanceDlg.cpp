// The balance dialog (see BalanceDlg.h).
#include "BalanceDlg.h"

#include "BalanceText.h"
#include "NoteLog.h"

namespace {
const char kTag[] = "Interface";
}

CBalanceDlg dlgBalanceMsg;

BEGIN_MESSAGE_MAP(CBalanceDlg, CSkinDialog)
  ON_WM_SHOWWINDOW()
  ON_WM_CLOSE()
END_MESSAGE_MAP()

CBalanceDlg::CBalanceDlg(CWnd* parent) : CSkinDialog(IDD_BALANCE, parent) {}

void CBalanceDlg::DoDataExchange(CDataExchange* dx) {
  CSkinDialog::DoDataExchange(dx);
  for (int id = IDC_BALANCE_FIRST; id <= IDC_BALANCE_LAST; ++id) DDX_Text(dx, id, m_strText[id - IDC_BALANCE_FIRST]);
}

BOOL CBalanceDlg::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  return TRUE;
}

// The texts reach the controls each time the window is shown.
void CBalanceDlg::OnShowWindow(BOOL show, UINT status) {
  CSkinDialog::OnShowWindow(show, status);
  UpdateData(FALSE);
}

void CBalanceDlg::OnClose() { CSkinDialog::OnClose(); }

int ShowBalanceDialog(const DynData* dyn) {
  char texts[BALANCE_TEXTS][BALANCE_TEXT_BUF];
  if (BuildBalanceTexts(dyn, texts) != 0) {
    LOG_ERROR(kTag, "ShowBalanceDialog: the category list is unusable, no dialog");
    return -1;
  }
  for (int i = 0; i < BALANCE_TEXTS; ++i) {
    dlgBalanceMsg.m_strText[i] = texts[i];
    LOG_DEBUG(kTag, "ShowBalanceDialog: text %d = [%s]", i + 1, texts[i]);
  }
  // No one could close a dialog without an interactive desktop: it counts as cancelled.
  int result = AfxHasInteractiveDesktop() ? dlgBalanceMsg.DoModal() : IDCANCEL;
  if (result == IDCANCEL) LOG_INFO(kTag, "DoHealthRedeem %s", "user dlgBalanceMsg cancel!");
  return 0;
}
