// The card confirmation: shows gszConfirmCard each time it is shown.
#include "ConfirmCardDlg.h"

#include "EngineIds.h"
#include "Input.h"

// Copies gszConfirmCard into the edit whenever the dialog becomes visible, so the text follows the
// global at each showing and not only at creation.
BEGIN_MESSAGE_MAP(CConfirmCardDlg, CSkinDialog)
  ON_WM_SHOWWINDOW()
END_MESSAGE_MAP()

CConfirmCardDlg::CConfirmCardDlg(CWnd* parent) : CSkinDialog(IDD_CONFIRM_CARD, parent) {
  m_font.CreateFont(22, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                    CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "黑体");
}

CConfirmCardDlg::~CConfirmCardDlg() {}

void CConfirmCardDlg::DoDataExchange(CDataExchange* dx) {
  CSkinDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_CONFIRM_CARD_EDIT, m_editCard);
}

BOOL CConfirmCardDlg::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  // The control only borrows the font handle, so m_font is a member that lives as long as the
  // dialog.
  m_editCard.SetFont(&m_font);
  return TRUE;
}

void CConfirmCardDlg::OnShowWindow(BOOL show, UINT status) {
  CSkinDialog::OnShowWindow(show, status);
  if (!show) return;
  char text[CONFIRM_CARD_BUF];
  // The precision stops the read after CONFIRM_CARD_BUF - 1 bytes, even if no terminator comes
  // before that.
  snprintf(text, sizeof text, "%.*s", CONFIRM_CARD_BUF - 1, gszConfirmCard);
  m_editCard.SetWindowText(text);
}
