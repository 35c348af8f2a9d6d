// The goods grid: in-place editors over the cells, the character rules of the number columns,
// and the amount and total that follow quantity and unit price.
#include "GoodsListCtrl.h"

#include <stdlib.h>
#include <string.h>

#include "GoodsJson.h"
#include "ViewMessages.h"

namespace {

// The chosen name becomes the cell's text, and BuildRecord looks its code up by that text. A name
// changed here has to be one GoodsCategoryCode knows, or the record carries the name in place of a
// code.
const char* const kCategoryNames[] = {"药品", "保健品", "医疗器械", "保健服务", "健身服务", "体检服务"};

struct ColumnSpec {
  const char* heading;
  int width;
  int format;
};
// The place in this table is the column number, so the order has to agree with the GOODS_COL_
// constants.
const ColumnSpec kColumns[GOODS_COLUMNS] = {
    {"品类", 100, LVCFMT_LEFT},  {"名称", 200, LVCFMT_LEFT},   {"数量", 60, LVCFMT_RIGHT},
    {"单价", 90, LVCFMT_RIGHT},  {"金额", 100, LVCFMT_RIGHT},
};

// The longest text an amount-like column takes: with a decimal point, and without one.
struct NumberLimit {
  int withPoint;
  int withoutPoint;
};

bool IsDigit(UINT ch) { return ch >= '0' && ch <= '9'; }

}  // namespace

BEGIN_MESSAGE_MAP(CGoodsListCtrl, CListCtrl)
  ON_NOTIFY_REFLECT(NM_CLICK, OnClickCell)
  ON_NOTIFY_REFLECT(NM_DBLCLK, OnDblClickCell)
  ON_WM_HSCROLL()
  ON_WM_VSCROLL()
  ON_CBN_SELENDOK(IDC_GOODS_COMBO, OnComboSelEndOk)
  ON_CBN_KILLFOCUS(IDC_GOODS_COMBO, OnComboKillFocus)
  ON_EN_KILLFOCUS(IDC_GOODS_EDIT, OnEditKillFocus)
END_MESSAGE_MAP()

CGoodsListCtrl::CGoodsListCtrl()
    : m_pCombo(nullptr),
      m_pEdit(nullptr),
      m_pbEditable(nullptr),
      m_nRow(-1),
      m_nCol(-1),
      m_dTotal(0.0),
      m_nEditableCount(0) {}

CGoodsListCtrl::~CGoodsListCtrl() { FreeEditors(); }

// Reached from both DestroyWindow and the destructor. The pointers are cleared so that the second
// call finds nothing to delete, and so that the null checks in the handlers hold afterwards.
void CGoodsListCtrl::FreeEditors() {
  delete m_pCombo;
  m_pCombo = nullptr;
  delete m_pEdit;
  m_pEdit = nullptr;
  delete[] m_pbEditable;
  m_pbEditable = nullptr;
  m_nEditableCount = 0;
}

void CGoodsListCtrl::InitEditors() {
  // A second call, or one before the list has a window, does nothing.
  if (m_pCombo || !m_hWnd) return;
  if (!m_fontEditors.m_hObject)
    m_fontEditors.CreateFont(16, 0, 0, 0, 100, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "仿宋_GB2312");
  // Both editors are children of the list, so their notifications come to this class's message
  // map. They start without WS_VISIBLE and with no size; OnClickCell lays one over a cell and
  // shows it.
  m_pCombo = new CComboBox;
  m_pCombo->Create(WS_CHILD | WS_VSCROLL | CBS_DROPDOWNLIST, CRect(0, 0, 0, 0), this, IDC_GOODS_COMBO);
  m_pCombo->SetFont(&m_fontEditors);
  for (const char* name : kCategoryNames) m_pCombo->AddString(name);
  m_pEdit = new CEdit;
  m_pEdit->Create(WS_CHILD | WS_BORDER | ES_AUTOHSCROLL, CRect(0, 0, 0, 0), this, IDC_GOODS_EDIT);
  m_pEdit->SetFont(&m_fontEditors);
}

void CGoodsListCtrl::InsertGoodsColumns() {
  for (int i = 0; i < GOODS_COLUMNS; ++i) InsertColumn(i, kColumns[i].heading, kColumns[i].format, kColumns[i].width);
}

void CGoodsListCtrl::SetColumnEditable(int column, int editable) {
  // The flag array is made at the first call, sized from the header and zeroed, so a column is
  // closed until it is opened here. Columns inserted after that first call are outside the array
  // and stay closed.
  if (!m_pbEditable) {
    CHeaderCtrl* header = GetHeaderCtrl();
    int count = header ? header->GetItemCount() : 0;
    if (count <= 0) return;
    m_pbEditable = new int[count]();
    m_nEditableCount = count;
  }
  if (column >= 0 && column < m_nEditableCount) m_pbEditable[column] = editable ? 1 : 0;
}

bool CGoodsListCtrl::IsEditable(int column) const {
  return m_pbEditable && column >= 0 && column < m_nEditableCount && m_pbEditable[column];
}

BOOL CGoodsListCtrl::DestroyWindow() {
  FreeEditors();
  return CListCtrl::DestroyWindow();
}

// Adds up the cell texts, which CommitEdit has already rounded to two decimals, and skips empty
// amounts.
double CGoodsListCtrl::SumAmounts() const {
  double sum = 0.0;
  for (int i = 0; i < GetItemCount(); ++i) {
    CString amount = GetItemText(i, GOODS_COL_AMOUNT);
    if (!amount.IsEmpty()) sum += atof(amount);
  }
  return sum;
}

void CGoodsListCtrl::OnClickCell(NMHDR* nm, LRESULT* result) {
  *result = 0;
  if (!m_pCombo || !m_pEdit) return;
  // The cell under the click, found again from the point: the notification's column is not
  // filled in by every list view.
  LVHITTESTINFO hit = {};
  hit.pt = ((NMITEMACTIVATE*)nm)->ptAction;
  SubItemHitTest(&hit);
  int row = hit.iItem;
  int col = hit.iSubItem;
  // A click below the last row appends a row and goes on as a click on its category cell, so the
  // category list opens at once.
  if (row < 0) {
    row = InsertItem(GetItemCount(), "");
    if (row < 0) return;
    SetItemState(-1, 0, LVIS_SELECTED);
    SetFocus();
    SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
    col = GOODS_COL_CATEGORY;
  }
  // Remembered for the commits, which write to this cell, and for RefuseChar, which chooses its
  // limits by the column.
  m_nRow = row;
  m_nCol = col;
  if (!IsEditable(col)) return;

  CRect label, first;
  if (!GetItemRect(row, &label, LVIR_LABEL) || !GetItemRect(0, &first, LVIR_LABEL)) return;
  // The cell is worked out from row 0, whose top goes negative as the list scrolls, so the result
  // follows the scrolling. With first.top 20 and rows 18 high, row 3 runs from 74 to 92. With the
  // initial widths, the quantity column starts 100 + 200 = 300 to the right of first.left and is
  // 60 wide.
  int height = label.bottom - label.top;
  int top = first.top + row * height;
  int left = first.left;
  for (int c = 0; c < col; ++c) left += GetColumnWidth(c);
  int right = left + GetColumnWidth(col);
  int bottom = top + height;

  if (col == GOODS_COL_CATEGORY) {
    // The drop-down list is 200 pixels high.
    CRect at(left - 2, top - 2, right - 2, top + 198);
    // A list that is already open is just moved. Filling it again would discard the selection
    // being made.
    if (!m_pCombo->IsWindowVisible()) {
      m_pCombo->MoveWindow(&at);
      m_pCombo->SetCurSel(-1);
      CString text = GetItemText(row, col);
      // Only a whole-name match selects an entry; an empty cell opens with nothing selected.
      int index = text.IsEmpty() ? CB_ERR : m_pCombo->FindStringExact(-1, text);
      if (index != CB_ERR) m_pCombo->SetCurSel(index);
      m_pCombo->ShowWindow(SW_SHOW);
      m_pCombo->SetFocus();
    } else {
      m_pCombo->MoveWindow(&at);
    }
    return;
  }
  CRect at(left - 1, top - 1, right - 1, bottom - 1);
  if (!m_pEdit->IsWindowVisible()) {
    m_pEdit->MoveWindow(&at);
    m_pEdit->SetWindowText(GetItemText(row, col));
    // Everything is selected, so the first character typed replaces the old value.
    m_pEdit->SetSel(0, -1);
    m_pEdit->ShowWindow(SW_SHOW);
    m_pEdit->SetFocus();
  } else {
    m_pEdit->MoveWindow(&at);
  }
}

void CGoodsListCtrl::OnDblClickCell(NMHDR*, LRESULT* result) { *result = 0; }

// An open editor does not belong to a row and would end up over another cell after scrolling, so
// both scroll handlers commit and hide it.
void CGoodsListCtrl::OnHScroll(UINT code, UINT pos, CWnd* scrollBar) {
  CListCtrl::OnHScroll(code, pos, scrollBar);
  CommitEditors();
}

void CGoodsListCtrl::OnVScroll(UINT code, UINT pos, CWnd* scrollBar) {
  CListCtrl::OnVScroll(code, pos, scrollBar);
  CommitEditors();
}

void CGoodsListCtrl::CommitEditors() {
  if (m_pCombo && m_pCombo->IsWindowVisible()) CommitCombo(TRUE);
  if (m_pEdit && m_pEdit->IsWindowVisible()) CommitEdit();
}

void CGoodsListCtrl::OnComboSelEndOk() { CommitCombo(FALSE); }

void CGoodsListCtrl::OnComboKillFocus() { CommitCombo(TRUE); }

void CGoodsListCtrl::OnEditKillFocus() { CommitEdit(); }

void CGoodsListCtrl::CommitCombo(BOOL repaint) {
  if (!m_pCombo) return;
  CString text;
  // With nothing selected this text is empty, and the cell is emptied with it.
  m_pCombo->GetWindowText(text);
  SetItemText(m_nRow, m_nCol, text);
  m_pCombo->ShowWindow(SW_HIDE);
  if (repaint) Invalidate();
}

void CGoodsListCtrl::CommitEdit() {
  if (!m_pEdit) return;
  CString text;
  m_pEdit->GetWindowText(text);
  // Going through atoi also removes leading zeros: "007" becomes "7".
  if (m_nCol == GOODS_COL_QUANTITY) {
    CString whole;
    whole.Format("%.0d", atoi(text));  // a quantity of 0 becomes empty
    text = whole;
  } else if (m_nCol == GOODS_COL_PRICE && !text.IsEmpty()) {
    CString price;
    // "3.5" becomes "3.50". An empty price stays empty instead of turning into 0.00, so the test
    // for both factors below still sees it as missing.
    price.Format("%.2f", atof(text));
    text = price;
  }
  // Stored before quantity and price are read back, so the product uses the value just typed.
  SetItemText(m_nRow, m_nCol, text);
  m_pEdit->ShowWindow(SW_HIDE);

  CString quantity = GetItemText(m_nRow, GOODS_COL_QUANTITY);
  CString price = GetItemText(m_nRow, GOODS_COL_PRICE);
  bool both = !quantity.IsEmpty() && !price.IsEmpty();
  CString amount;
  if (m_nCol == GOODS_COL_QUANTITY || m_nCol == GOODS_COL_PRICE) {
    // Quantity 3 at 2.50 sets the amount to 7.50. While one of the two is missing, the amount
    // stays as it is.
    if (both) {
      amount.Format("%0.2f", atof(quantity) * atof(price));
      SetItemText(m_nRow, GOODS_COL_AMOUNT, amount);
    }
  } else if (m_nCol == GOODS_COL_AMOUNT) {
    // A typed amount other than zero wins over the product. An empty or zero one is replaced by
    // quantity times price when both are there, and is otherwise left as typed.
    if (!text.IsEmpty() && atof(text) != 0.0) {
      amount.Format("%.2f", atof(text));
      SetItemText(m_nRow, GOODS_COL_AMOUNT, amount);
    } else if (both) {
      amount.Format("%0.2f", atof(quantity) * atof(price));
      SetItemText(m_nRow, GOODS_COL_AMOUNT, amount);
    }
  }
  // m_dTotal is renewed before the message goes out because the dialog formats it on arrival.
  // Posting lets this commit finish before the dialog exchanges its fields.
  if (m_nCol >= GOODS_COL_QUANTITY && m_nCol <= GOODS_COL_AMOUNT) {
    m_dTotal = SumAmounts();
    if (CWnd* parent = GetParent()) parent->PostMessage(WM_GOODS_TOTAL_CHANGED, 0, 0);
  }
  Invalidate();
}

BOOL CGoodsListCtrl::IsShownWithFocus(CWnd* editor) const {
  return editor && editor->IsWindowVisible() && ::GetFocus() == editor->m_hWnd;
}

// TRUE drops the character. Apart from backspace, digits pass, and a point passes outside the
// quantity column; other control characters are dropped as well.
BOOL CGoodsListCtrl::RefuseChar(UINT ch) {
  if (ch == VK_BACK) return FALSE;
  // A price may have five digits, or eight characters with its point, as in 99999.99. An amount
  // may have eight digits, or eleven characters, as in 99999999.99.
  static const NumberLimit kPrice = {8, 5}, kAmount = {11, 8};
  bool point = ch == '.' && m_nCol != GOODS_COL_QUANTITY;
  if (!IsDigit(ch) && !point) return TRUE;
  int start = 0, end = 0;
  m_pEdit->GetSel(start, end);
  // With a selection the whole text is cleared, so the length tests below start from an empty
  // field. Without this, a full field that is selected could not be typed over.
  if (start != end) m_pEdit->SetWindowText("");
  CString text;
  m_pEdit->GetWindowText(text);
  int len = text.GetLength();
  // Four digits at most, so the largest quantity is 9999.
  if (m_nCol == GOODS_COL_QUANTITY) return len >= 4;
  const NumberLimit& limit = m_nCol == GOODS_COL_PRICE ? kPrice : kAmount;
  if (strchr(text, '.')) return len >= limit.withPoint;
  // A first point is accepted even after the full number of digits, since the longer limit applies
  // from then on.
  return !point && len >= limit.withoutPoint;
}

BOOL CGoodsListCtrl::PreTranslateMessage(MSG* msg) {
  // Enter in an open editor commits the cell and is swallowed; passed on, it would reach the
  // dialog as its OK.
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) {
    if (IsShownWithFocus(m_pEdit)) {
      CommitEdit();
      return TRUE;
    }
    if (IsShownWithFocus(m_pCombo)) {
      CommitCombo(TRUE);
      return TRUE;
    }
  }
  if (!m_pEdit || !m_pEdit->IsWindowVisible()) return CListCtrl::PreTranslateMessage(msg);
  if (msg->message == WM_CHAR) {
    // The name column is outside this range and takes any text.
    if (m_nCol >= GOODS_COL_QUANTITY && m_nCol <= GOODS_COL_AMOUNT && RefuseChar((UINT)msg->wParam)) return TRUE;
    return CListCtrl::PreTranslateMessage(msg);
  }
  // RefuseChar sees typed characters alone, so the ways to paste into a number cell are closed
  // here: the shortcuts, the paste message and the right-click menu. Mouse moves are swallowed as
  // well, so text cannot be selected by dragging.
  if (m_nCol >= GOODS_COL_QUANTITY && m_nCol <= GOODS_COL_AMOUNT) {
    bool ctrl = (::GetKeyState(VK_CONTROL) & 0x8000) != 0;
    switch (msg->message) {
      case WM_KEYDOWN:
        if (ctrl && (msg->wParam == 'C' || msg->wParam == 'X' || msg->wParam == 'V')) return TRUE;
        break;
      case WM_PASTE:
      case WM_RBUTTONDOWN:
      case WM_RBUTTONUP:
      case WM_CONTEXTMENU:
      case WM_MOUSEMOVE:
        return TRUE;
    }
  }
  return CListCtrl::PreTranslateMessage(msg);
}
