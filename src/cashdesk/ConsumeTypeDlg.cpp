// The purchase-items dialog: the grid's set-up by INPUT_TRADE_RECORD, adding and deleting rows,
// the running total, and the checks of OK that turn the rows into the purchase record.
#include "ConsumeTypeDlg.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "CfgFile.h"
#include "ConsumeTypeIds.h"
#include "GoodsJson.h"
#include "NoteLog.h"
#include "Paths.h"
#include "ViewMessages.h"

namespace {

const char kLogTag[] = "View";
const char kTitle[] = "提示";
const char kDetailsError[] = "交易明细数据错误!";
// m_szAmount has 13 bytes, twelve digits and the terminator, so the largest total is
// 9999999999.99.
const double kMaxFen = 999999999999.0;  // what 12 digits of fen hold

void MakeFont(CFont& font, int height, int weight, const char* face) {
  font.CreateFont(height, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                  CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face);
}

}  // namespace

BEGIN_MESSAGE_MAP(CConsumeTypeDlg, CSkinDialog)
  ON_BN_CLICKED(IDC_CONSUME_ADD, OnAddRecord)
  ON_BN_CLICKED(IDC_CONSUME_DELETE, OnDeleteRecord)
  ON_BN_CLICKED(IDC_CONSUME_CONFIRM, OnConfirm)
  ON_NOTIFY(LVN_INSERTITEM, IDC_CONSUME_GOODS, OnGoodsInserted)
  ON_NOTIFY(LVN_DELETEITEM, IDC_CONSUME_GOODS, OnGoodsDeleted)
  ON_NOTIFY(NM_CLICK, IDC_CONSUME_GOODS, OnGoodsClick)
  ON_EN_KILLFOCUS(IDC_CONSUME_TRADENO, OnTradeNoKillFocus)
END_MESSAGE_MAP()

CConsumeTypeDlg::CConsumeTypeDlg(CWnd* parent)
    : CSkinDialog(IDD_CONSUME_TYPE, parent), m_strCount("0"), m_strTotal("0.00"), m_bDetailsIncomplete(0) {
  memset(m_szAmount, 0, sizeof m_szAmount);
  // The fonts are members because a control keeps using the font handle it was given: they have to
  // live as long as the controls do.
  MakeFont(m_fontButtons, 14, 600, "宋体");
  MakeFont(m_fontSerial, 20, 100, "仿宋_GB2312");
  MakeFont(m_fontGrid, 19, 100, "仿宋_GB2312");
}

void CConsumeTypeDlg::DoDataExchange(CDataExchange* dx) {
  CSkinDialog::DoDataExchange(dx);
  DDX_Text(dx, IDC_CONSUME_TRADENO, m_strTradeNo);
  DDV_MaxChars(dx, m_strTradeNo, 6);
  // Attaches m_wndGoods to the list window in the first exchange. OnInitDialog therefore calls the
  // base class before it touches the grid.
  DDX_Control(dx, IDC_CONSUME_GOODS, m_wndGoods);
  DDX_Text(dx, IDC_CONSUME_COUNT, m_strCount);
  DDX_Text(dx, IDC_CONSUME_TOTAL, m_strTotal);
}

BOOL CConsumeTypeDlg::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  const int buttons[] = {IDC_CONSUME_ADD, IDC_CONSUME_DELETE, IDC_CONSUME_CONFIRM};
  for (int id : buttons)
    if (CWnd* w = GetDlgItem(id)) w->SetFont(&m_fontButtons);
  const int serial[] = {IDC_CONSUME_TRADENO_LABEL, IDC_CONSUME_TRADENO};
  for (int id : serial)
    if (CWnd* w = GetDlgItem(id)) w->SetFont(&m_fontSerial);
  CEdit* tradeNo = (CEdit*)GetDlgItem(IDC_CONSUME_TRADENO);
  if (tradeNo) {
    tradeNo->LimitText(6);
    tradeNo->SetFocus();
  }

  m_wndGoods.SetFont(&m_fontGrid);
  m_wndGoods.SetBkColor(::GetSysColor(COLOR_BTNHIGHLIGHT));
  m_wndGoods.SetTextBkColor(::GetSysColor(COLOR_WINDOW));
  m_wndGoods.SetExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_HEADERDRAGDROP | LVS_EX_FULLROWSELECT |
                              LVS_EX_ONECLICKACTIVATE | LVS_EX_TWOCLICKACTIVATE | LVS_EX_FLATSB);
  // The order matters: the editors need the list's window, and SetColumnEditable further down
  // sizes its flag array from the number of columns in the header, so the columns have to exist by
  // then.
  m_wndGoods.InitEditors();
  m_wndGoods.InsertGoodsColumns();
  m_wndGoods.DeleteAllItems();

  char value[256] = "";
  // Without the setting it is unknown which columns may be edited, so the dialog closes as
  // cancelled and the rest of the set-up is skipped.
  if (GetCfgItem(gsPOSINI, "TERMINF", "INPUT_TRADE_RECORD", value) != 0) {
    LOG_ERROR(kLogTag, "Read  setbench.ini  failed[%s]", "读取setbench.ini配置文件参数INPUT_TRADE_RECORD失败!");
    MessageBox("读取setbench.ini配置文件配置参数INPUT_TRADE_RECORD失败!", kTitle, MB_OK);
    EndDialog(IDCANCEL);
    return FALSE;
  }
  // With 0 (or text that is no number) the cashier picks a category and types the amount. With
  // another number the columns from category to unit price are open and the amount column is
  // closed: CommitEdit works the amount out from quantity and unit price.
  if (atoi(value) == 0) {
    m_wndGoods.SetColumnEditable(GOODS_COL_CATEGORY, 1);
    m_wndGoods.SetColumnEditable(GOODS_COL_AMOUNT, 1);
  } else {
    for (int c = GOODS_COL_CATEGORY; c <= GOODS_COL_PRICE; ++c) m_wndGoods.SetColumnEditable(c, 1);
  }
  m_bDetailsIncomplete = 0;
  memset(m_szAmount, 0, sizeof m_szAmount);
  m_strRecord.Empty();
  return FALSE;  // the focus is on the serial number
}

LRESULT CConsumeTypeDlg::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Posted by the grid's CommitEdit after it has renewed m_dTotal. UpdateData(FALSE) rewrites the
  // serial number too, so the typed one is read in first or it would be lost. A total of 12.5
  // shows as "12.50".
  if (message == WM_GOODS_TOTAL_CHANGED) {
    UpdateData(TRUE);
    m_strTotal.Format("%0.2f", m_wndGoods.m_dTotal);
    UpdateData(FALSE);
  }
  return CSkinDialog::DefWindowProc(message, wParam, lParam);
}

int CConsumeTypeDlg::Box(const char* text) { return MessageBox(text, kTitle, MB_OK); }

// Writes just this one control, so a notification that arrives in the middle of typing leaves the
// serial number alone.
void CConsumeTypeDlg::ShowCount(int rows) {
  m_strCount.Format("%d", rows);
  SetDlgItemText(IDC_CONSUME_COUNT, m_strCount);
}

void CConsumeTypeDlg::SelectRow(int row) { m_wndGoods.SetItemState(row, LVIS_SELECTED, LVIS_SELECTED); }

void CConsumeTypeDlg::OnAddRecord() {
  // Reads the serial number in before UpdateData(FALSE) writes the fields back. The new row goes
  // in at index 0, the top of the grid, while a click on the empty area of the grid appends at the
  // end.
  UpdateData(TRUE);
  m_wndGoods.InsertItem(0, "");
  m_strCount.Format("%d", m_wndGoods.GetItemCount());
  // Index -1 addresses all rows: the old selection is cleared so that the new row alone is
  // selected.
  m_wndGoods.SetItemState(-1, 0, LVIS_SELECTED);
  m_wndGoods.SetFocus();
  SelectRow(0);
  UpdateData(FALSE);
}

void CConsumeTypeDlg::OnDeleteRecord() {
  // The search restarts from -1 each time because a deletion moves the later rows up and makes
  // remembered indexes wrong.
  for (int row = m_wndGoods.GetNextItem(-1, LVNI_SELECTED); row >= 0;
       row = m_wndGoods.GetNextItem(-1, LVNI_SELECTED))
    m_wndGoods.DeleteItem(row);
  m_strCount.Format("%d", m_wndGoods.GetItemCount());
  // Summed afresh from the remaining rows, since a deletion posts no WM_GOODS_TOTAL_CHANGED.
  m_strTotal.Format("%0.2f", m_wndGoods.SumAmounts());
  m_wndGoods.SetFocus();
  SelectRow(0);
  UpdateData(FALSE);
}

void CConsumeTypeDlg::OnConfirm() { OnOK(); }

void CConsumeTypeDlg::OnGoodsInserted(NMHDR*, LRESULT* result) {
  *result = 0;
  ShowCount(m_wndGoods.GetItemCount());
}

void CConsumeTypeDlg::OnGoodsDeleted(NMHDR*, LRESULT* result) {
  // Sent while the row is still there.
  *result = 0;
  // With three rows, deleting one still counts 3 here, so 2 is shown.
  ShowCount(m_wndGoods.GetItemCount() - 1);
}

void CConsumeTypeDlg::OnGoodsClick(NMHDR*, LRESULT* result) { *result = 0; }

// Keeps m_strTradeNo current when the field is left. OnDeleteRecord relies on this: it writes the
// fields back without reading them first.
void CConsumeTypeDlg::OnTradeNoKillFocus() { UpdateData(TRUE); }

// Stops at the first row without a category or an amount, selects it and leaves the dialog open. A
// missing name, quantity or unit price is let through as a single space and sets
// m_bDetailsIncomplete.
BOOL CConsumeTypeDlg::BuildRecord() {
  m_strRecord.Empty();
  for (int row = 0; row < m_wndGoods.GetItemCount(); ++row) {
    // The record is non-empty once a row is in it, so the bar stands between rows and not before
    // the first.
    if (!m_strRecord.IsEmpty()) m_strRecord += "|";
    CString category = m_wndGoods.GetItemText(row, GOODS_COL_CATEGORY);
    CString name = m_wndGoods.GetItemText(row, GOODS_COL_NAME);
    CString quantity = m_wndGoods.GetItemText(row, GOODS_COL_QUANTITY);
    CString price = m_wndGoods.GetItemText(row, GOODS_COL_PRICE);
    CString amount = m_wndGoods.GetItemText(row, GOODS_COL_AMOUNT);
    CString text;
    if (category.IsEmpty()) {
      text.Format("第 %d 行品类不能为空!", row + 1);
      Box(text);
      SelectRow(row);
      return FALSE;
    }
    // A name of blanks alone counts as missing, because it is trimmed before the test.
    name.TrimLeft();
    name.TrimRight();
    if (name.IsEmpty()) {
      m_bDetailsIncomplete = 1;
      name = " ";
    }
    if (quantity.IsEmpty()) {
      m_bDetailsIncomplete = 1;
      quantity = " ";
    }
    if (price.IsEmpty()) {
      m_bDetailsIncomplete = 1;
      price = " ";
    }
    if (amount.IsEmpty()) {
      text.Format("第 %d 行金额不能为空!", row + 1);
      Box(text);
      SelectRow(row);
      return FALSE;
    }
    // A category without a code goes into the record as its own text.
    const char* code = GoodsCategoryCode(category);
    m_strRecord += code ? CString(code) : category;
    // Unit price comes before quantity here, the reverse of the grid's columns: tea, quantity 2,
    // unit price 3.50, amount 7.00 adds ",tea,3.50,2,7.00" after the category code.
    m_strRecord += "," + name + "," + price + "," + quantity + "," + amount;
  }
  return TRUE;
}

BOOL CConsumeTypeDlg::WithinLimits() {
  // The total becomes fen as a double, which may be off by a tiny fraction. The 0.5 added to the
  // limit absorbs that and still refuses the next whole fen.
  double fen = atof(m_strTotal) * 100.0;
  if (m_wndGoods.GetItemCount() <= GOODS_MAX_ROWS && m_strRecord.GetLength() < GOODS_RECORD_CAP &&
      fen <= kMaxFen + 0.5)
    return TRUE;
  LOG_ERROR(kLogTag, "purchase refused: %d rows, record of %d bytes, total [%s]", m_wndGoods.GetItemCount(),
            m_strRecord.GetLength(), (const char*)m_strTotal);
  Box(kDetailsError);
  return FALSE;
}

void CConsumeTypeDlg::OnOK() {
  UpdateData(TRUE);
  if (m_strTradeNo.IsEmpty()) {
    Box("交易流水号为空");
    if (CWnd* w = GetDlgItem(IDC_CONSUME_TRADENO)) w->SetFocus();
    return;
  }
  if (m_wndGoods.GetItemCount() == 0) {
    Box("交易记录为空!");
    m_wndGoods.SetFocus();
    return;
  }
  // Clears the selection so that a row refused by BuildRecord is the one marked.
  m_wndGoods.SetItemState(-1, 0, LVIS_SELECTED);
  // Drops the rows in which each column is empty. The index moves on just when the row stays,
  // because after a deletion the next row has taken the same index.
  for (int row = 0; row < m_wndGoods.GetItemCount();) {
    bool blank = true;
    for (int c = 0; c < GOODS_COLUMNS && blank; ++c) blank = m_wndGoods.GetItemText(row, c).IsEmpty();
    if (blank)
      m_wndGoods.DeleteItem(row);
    else
      ++row;
  }
  // BuildRecord has to run first: WithinLimits measures the length of the record it made. Either
  // one has already shown its message when it returns FALSE.
  if (!BuildRecord() || !WithinLimits()) return;
  // Rounds to whole fen and pads with zeros to twelve digits: "0.29" times 100 is slightly under
  // 29 as a double, and "%.0f" still gives 000000000029.
  snprintf(m_szAmount, sizeof m_szAmount, "%012.0f", atof(m_strTotal) * 100.0);
  EndDialog(IDOK);
}
