// The card-number choice: list set-up, masked rows, the double click.
#include "AccountListDlg.h"

#include <stdio.h>
#include <string.h>

#include "CardMask.h"
#include "EngineIds.h"

// Lists card numbers in masked form and hands back the full number of the row double-clicked.
// OnInitDialog adds the rows in the order of m_cards, so a row index is also an index into that
// vector, and OnDblclkList relies on this to fill m_chosen. The vector must therefore not change
// while the dialog is open.
BEGIN_MESSAGE_MAP(CAccountListDlg, CSkinDialog)
  ON_NOTIFY(NM_DBLCLK, IDC_ACCOUNT_LIST, OnDblclkList)
END_MESSAGE_MAP()

CAccountListDlg::CAccountListDlg(CWnd* parent) : CSkinDialog(IDD_ACCOUNT_LIST, parent) {
  m_font.CreateFont(19, 0, 0, 0, FW_THIN, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                    CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "仿宋_GB2312");
}

CAccountListDlg::~CAccountListDlg() {}

void CAccountListDlg::DoDataExchange(CDataExchange* dx) {
  CSkinDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_ACCOUNT_LIST, m_list);
}

BOOL CAccountListDlg::OnInitDialog() {
  // The base call runs the data exchange that ties m_list to its control, so it must come before
  // any use of the list.
  CSkinDialog::OnInitDialog();
  // Clears an earlier choice, so a cancelled second showing does not return it.
  m_chosen.clear();
  m_list.SetFont(&m_font);
  m_list.SetBkColor(GetSysColor(COLOR_HIGHLIGHT));
  m_list.SetTextBkColor(GetSysColor(COLOR_WINDOW));
  m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES | LVS_EX_ONECLICKACTIVATE |
                          LVS_EX_TWOCLICKACTIVATE | LVS_EX_FLATSB | LVS_EX_HEADERDRAGDROP);
  m_list.InsertColumn(0, "序号", LVCFMT_LEFT, 50);
  m_list.InsertColumn(1, "账号", LVCFMT_CENTER, 250);
  for (size_t i = 0; i < m_cards.size(); ++i) {
    char number[12];
    snprintf(number, sizeof number, "%u", (unsigned)(i + 1));
    // Masked as a 19-character number, the card's bytes first and zeros after.
    char pan[CARD_MASK_MAX + 1] = {0};
    size_t n = m_cards[i].size() < (size_t)CARD_MASK_MAX ? m_cards[i].size() : (size_t)CARD_MASK_MAX;
    memcpy(pan, m_cards[i].data(), n);
    char shown[CARD_MASK_MAX + 1] = {0};
    getstarcard(pan, CARD_MASK_MAX, shown);
    int row = m_list.InsertItem((int)i, number);
    m_list.SetItemText(row, 1, shown);
  }
  return TRUE;
}

BOOL CAccountListDlg::PreTranslateMessage(MSG* msg) {
  // Enter would otherwise end the dialog with IDOK while m_chosen is still empty.
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) return TRUE;
  return CSkinDialog::PreTranslateMessage(msg);
}

void CAccountListDlg::OnDblclkList(NMHDR* nm, LRESULT* result) {
  *result = 0;
  const NMITEMACTIVATE* act = (const NMITEMACTIVATE*)nm;
  int row = act->iItem;
  // The notification may carry no item for a click outside the first column's text, so the point
  // is tested again across all columns. A click below the last row still gives -1 and is ignored.
  if (row < 0) {
    LVHITTESTINFO hit = {};
    hit.pt = act->ptAction;
    row = m_list.SubItemHitTest(&hit);
  }
  if (row < 0 || row >= (int)m_cards.size()) return;
  m_chosen = m_cards[(size_t)row];
  EndDialog(IDOK);
}
