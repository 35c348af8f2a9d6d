// The item-detail dialog: the goods of one trade entered or changed in the grid and stored as the
// trade's line of record\traderecord.txt once their sum equals the trade's amount.
#include "TradeRecordDlg.h"

#include <cJSON.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "CashdeskGlobals.h"
#include "CfgFile.h"
#include "GbkJson.h"
#include "GoodsJson.h"
#include "NoteLog.h"
#include "Paths.h"
#include "TradeFiles.h"
#include "TradeRecordIds.h"
#include "ViewMessages.h"

namespace {

// Edits the goods of one trade in a grid and stores them only when they add up to the trade's
// amount. The caller sets m_bExisting and calls SetTrade before DoModal, because OnInitDialog
// shows those texts and loads the stored goods by the key. While the user edits, the grid keeps a
// running total in m_dTotal, which this dialog copies to m_strTotal and the screen. OnOK
// recomputes the amounts, compares the total, joins the rows into one text and has SaveRecord turn
// it into JSON and write it.
const char kTag[] = "View";

void RecordPath(char* out, size_t cap) { snprintf(out, cap, "%srecord\\traderecord.txt", gsBasePath); }

// A null text becomes an empty one, and a text longer than the buffer is cut and still terminated.
void Copy(char* out, size_t cap, const char* text) { snprintf(out, cap, "%s", text ? text : ""); }

// The amount of a row: the quantity as a whole number times the unit price.
double LineAmount(const char* number, const char* price) { return atoi(number) * atof(price); }

// Gives nullptr for a missing member and for one that is not a string, such as a bare number. The
// text belongs to the parsed tree and ends with cJSON_Delete.
const char* StringMember(const cJSON* item, const char* name) {
  const cJSON* v = cJSON_GetObjectItemCaseSensitive(item, name);
  return cJSON_IsString(v) && v->valuestring ? v->valuestring : nullptr;
}

}  // namespace

BEGIN_MESSAGE_MAP(CTradeRecordDlg, CSkinDialog)
  ON_BN_CLICKED(IDC_RECORD_DELETE, OnDeleteRows)
END_MESSAGE_MAP()

CTradeRecordDlg::CTradeRecordDlg(CWnd* parent)
    : CSkinDialog(IDD_TRADE_RECORD, parent), m_bExisting(0), m_dLoadedTotal(0) {
  // Zeroed texts let the dialog open with empty fields even if SetTrade was not called.
  memset(m_szKey, 0, sizeof m_szKey);
  memset(m_szCashTrace, 0, sizeof m_szCashTrace);
  memset(m_szTime, 0, sizeof m_szTime);
  memset(m_szType, 0, sizeof m_szType);
  memset(m_szAmount, 0, sizeof m_szAmount);
}

void CTradeRecordDlg::SetTrade(const char* key, const char* cashTrace, const char* time, const char* type,
                               const char* amount) {
  Copy(m_szKey, sizeof m_szKey, key);
  Copy(m_szCashTrace, sizeof m_szCashTrace, cashTrace);
  Copy(m_szTime, sizeof m_szTime, time);
  Copy(m_szType, sizeof m_szType, type);
  Copy(m_szAmount, sizeof m_szAmount, amount);
}

void CTradeRecordDlg::DoDataExchange(CDataExchange* dx) {
  CSkinDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_RECORD_AMOUNT, m_staticAmount);
  DDX_Control(dx, IDC_RECORD_TIME, m_staticTime);
  DDX_Control(dx, IDC_RECORD_TYPE, m_staticType);
  DDX_Control(dx, IDC_RECORD_CASH_TRACE, m_staticCashTrace);
  DDX_Control(dx, IDC_RECORD_GOODS, m_wndGoods);
  // The total is the one value exchanged as text: UpdateData(FALSE) shows m_strTotal, and
  // UpdateData(TRUE) overwrites it with what the control holds.
  DDX_Text(dx, IDC_RECORD_TOTAL, m_strTotal);
}

int CTradeRecordDlg::Box(const char* text) { return MessageBox(text, "提示", MB_OK); }

BOOL CTradeRecordDlg::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  m_fontText.CreateFont(19, 0, 0, 0, 100, FALSE, FALSE, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                        DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "仿宋_GB2312");
  m_fontGrid.CreateFont(19, 0, 0, 0, 100, FALSE, FALSE, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                        DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "仿宋_GB2312");
  const int withFont[] = {IDC_RECORD_CASH_TRACE_LABEL, IDC_RECORD_TYPE_LABEL, IDC_RECORD_TIME_LABEL,
                          IDC_RECORD_AMOUNT_LABEL,     IDC_RECORD_CASH_TRACE, IDC_RECORD_TIME,
                          IDC_RECORD_TYPE,             IDC_RECORD_AMOUNT};
  for (int id : withFont)
    if (CWnd* w = GetDlgItem(id)) w->SetFont(&m_fontText);
  m_staticCashTrace.SetWindowText(m_szCashTrace);
  m_staticTime.SetWindowText(m_szTime);
  m_staticType.SetWindowText(m_szType);
  m_staticAmount.SetWindowText(m_szAmount);

  m_wndGoods.SetFont(&m_fontGrid);
  m_wndGoods.SetBkColor(::GetSysColor(COLOR_BTNHIGHLIGHT));
  m_wndGoods.SetTextBkColor(::GetSysColor(COLOR_WINDOW));
  m_wndGoods.SetExtendedStyle(0x1F1);
  m_wndGoods.InitEditors();
  m_wndGoods.InsertGoodsColumns();
  m_wndGoods.DeleteAllItems();
  for (int c = 0; c < GOODS_COLUMNS; ++c) m_wndGoods.SetColumnEditable(c, 1);

  if (m_bExisting == 1) {
    LoadRecord();
    // The grid's own total has to start from the loaded sum, because WM_GOODS_TOTAL_CHANGED shows
    // m_dTotal and not m_dLoadedTotal. After a failed load both are 0 and "0.00" is shown.
    m_wndGoods.m_dTotal = m_dLoadedTotal;
    ShowTotal(m_dLoadedTotal);
  }
  return TRUE;
}

void CTradeRecordDlg::ShowTotal(double total) {
  m_strTotal.Format("%0.2f", total);
  UpdateData(FALSE);
}

int CTradeRecordDlg::LoadRecord() {
  // Reset before the file is opened, so that each failing path leaves a total of 0.
  m_dLoadedTotal = 0;
  char path[KIVO_PATH_MAX + 32];
  RecordPath(path, sizeof path);
  std::string json;
  int rc = LoadTradeRecord(path, m_szKey, &json);
  if (rc < 0) {
    LOG_ERROR(kTag, "Open [%s] file fail!", path);
    return -1;
  }
  // Only an answer of 1 brings JSON to show; with 0 the grid stays empty and this is not an error.
  if (rc == 1) ShowItemsJson(json.c_str());
  return 0;
}

// Works in two passes: the whole array is checked before the first row is inserted, so one bad
// element leaves the grid empty instead of half filled. Code and name may be missing and are then
// shown as empty; quantity and price may not.
int CTradeRecordDlg::ShowItemsJson(const char* json) {
  size_t at = 0;
  cJSON* root = GbkJsonParse(json, &at);
  // Every element must be an object whose quantity and price fit what a row takes.
  bool ok = root && cJSON_IsArray(root);
  for (const cJSON* item = ok ? root->child : nullptr; ok && item; item = item->next) {
    const char* number = StringMember(item, "number");
    const char* price = StringMember(item, "price");
    ok = cJSON_IsObject(item) && number && price && strlen(number) <= TRADE_RECORD_NUMBER_MAX &&
         strlen(price) <= TRADE_RECORD_PRICE_MAX;
  }
  if (!ok) {
    // When parsing failed, the log starts at the offset the parser reported, held to the end of
    // the text. When the JSON parsed but has the wrong shape, it is logged from its start.
    LOG_ERROR(kTag, "上传的交易明细解析失败: = [%s]", root ? json : json + (at < strlen(json) ? at : strlen(json)));
    cJSON_Delete(root);
    return 0;
  }
  m_dLoadedTotal = 0;
  int row = 0;
  for (const cJSON* item = root->child; item; item = item->next, ++row) {
    const char* code = StringMember(item, "code");
    const char* name = StringMember(item, "name");
    const char* number = StringMember(item, "number");
    const char* price = StringMember(item, "price");
    char code3[4] = "";
    // Only the first three characters of the code are used for the lookup.
    snprintf(code3, sizeof code3, "%s", code ? code : "");
    const char* category = GoodsCategoryName(code3);
    // An unknown code is shown as it was stored, so that saving again keeps it.
    m_wndGoods.InsertItem(row, category ? category : (code ? code : ""));
    m_wndGoods.SetItemText(row, GOODS_COL_NAME, name ? name : "");
    m_wndGoods.SetItemText(row, GOODS_COL_QUANTITY, number);
    m_wndGoods.SetItemText(row, GOODS_COL_PRICE, price);
    char amount[64];
    snprintf(amount, sizeof amount, "%0.2f", LineAmount(number, price));
    m_wndGoods.SetItemText(row, GOODS_COL_AMOUNT, amount);
    // The rounded text is added, not the raw product, so the total equals the sum of the amounts
    // on screen. Two rows of 1 at 0.124 show 0.12 each and add up to 0.24, where the raw products
    // would give 0.25.
    m_dLoadedTotal += atof(amount);
  }
  cJSON_Delete(root);
  return 0;
}

LRESULT CTradeRecordDlg::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The grid reports a changed total with this message. The new total is taken from m_dTotal, not
  // from the message parameters, so the grid must have updated it beforehand.
  if (message == WM_GOODS_TOTAL_CHANGED) {
    UpdateData(TRUE);
    ShowTotal(m_wndGoods.m_dTotal);
  }
  return CSkinDialog::DefWindowProc(message, wParam, lParam);
}

void CTradeRecordDlg::SelectRow(int row) {
  m_wndGoods.SetFocus();
  m_wndGoods.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

void CTradeRecordDlg::OnDeleteRows() {
  // Runs from the last row up, because deleting a row moves the later ones down by one index. With
  // rows 1 and 2 selected, 2 goes first and 1 still has its index.
  for (int i = m_wndGoods.GetItemCount() - 1; i >= 0; --i)
    if (m_wndGoods.GetItemState(i, LVIS_SELECTED) & LVIS_SELECTED) m_wndGoods.DeleteItem(i);
  // Summed afresh from the remaining rows, not reduced by the deleted ones.
  m_wndGoods.m_dTotal = m_wndGoods.SumAmounts();
  m_strTotal.Format("%0.2f", m_wndGoods.m_dTotal);
  if (m_wndGoods.GetItemCount() > 0) SelectRow(0);
  else m_wndGoods.SetFocus();
  UpdateData(FALSE);
}

void CTradeRecordDlg::RecomputeAmounts() {
  for (int i = 0; i < m_wndGoods.GetItemCount(); ++i) {
    CString number = m_wndGoods.GetItemText(i, GOODS_COL_QUANTITY);
    CString price = m_wndGoods.GetItemText(i, GOODS_COL_PRICE);
    // A row without quantity or price keeps the amount it shows. BuildItemText later refuses such
    // a row, so it is not stored.
    if (number.IsEmpty() || price.IsEmpty()) continue;
    char amount[64];
    snprintf(amount, sizeof amount, "%0.2f", LineAmount(number, price));
    m_wndGoods.SetItemText(i, GOODS_COL_AMOUNT, amount);
  }
  m_wndGoods.m_dTotal = m_wndGoods.SumAmounts();
  m_strTotal.Format("%0.2f", m_wndGoods.m_dTotal);
  UpdateData(FALSE);
}

// Drops the wholly empty rows, then checks the rest from the top and stops at the first missing
// field with a message and FALSE. On TRUE, items holds one group per row in the order code, name,
// price, quantity, amount, with commas inside a group and "|" between groups.
BOOL CTradeRecordDlg::BuildItemText(CString* items) {
  int count = m_wndGoods.GetItemCount();
  for (int i = 0; i < count; ++i) m_wndGoods.SetItemState(i, 0, LVIS_SELECTED | LVIS_FOCUSED);
  // The index moves on only when the row stays, since after a deletion the next row has taken its
  // place.
  for (int i = 0; i < m_wndGoods.GetItemCount();) {
    bool empty = true;
    for (int c = 0; c < GOODS_COLUMNS && empty; ++c) empty = m_wndGoods.GetItemText(i, c).IsEmpty();
    if (empty)
      m_wndGoods.DeleteItem(i);
    else
      ++i;
  }
  items->Empty();
  char text[64];
  for (int i = 0; i < m_wndGoods.GetItemCount(); ++i) {
    CString category = m_wndGoods.GetItemText(i, GOODS_COL_CATEGORY);
    CString name = m_wndGoods.GetItemText(i, GOODS_COL_NAME);
    CString number = m_wndGoods.GetItemText(i, GOODS_COL_QUANTITY);
    CString price = m_wndGoods.GetItemText(i, GOODS_COL_PRICE);
    CString amount = m_wndGoods.GetItemText(i, GOODS_COL_AMOUNT);
    // The trimmed name goes into the text only; the grid keeps what was typed. A name made up of
    // blanks counts as empty.
    name.TrimLeft();
    name.TrimRight();
    const char* refusal = nullptr;
    bool select = true;
    if (category.IsEmpty()) {
      refusal = "第 %d 行品类不能为空!";
    } else if (name.IsEmpty()) {
      refusal = "第 %d 行名称不能为空!";
      select = false;
    } else if (number.IsEmpty()) {
      refusal = "第 %d 行数量不能为空!";
    } else if (price.IsEmpty()) {
      refusal = "第 %d 行单价不能为空!";
    } else if (amount.IsEmpty()) {
      refusal = "第 %d 行金额不能为空!";
    }
    if (refusal) {
      // Row numbers in the message start at 1 and count after the empty rows are gone, so they
      // match what the user now sees.
      snprintf(text, sizeof text, refusal, i + 1);
      Box(text);
      if (select) SelectRow(i);
      return FALSE;
    }
    // A category without a code is written as its own text, which is how an unknown code shown by
    // ShowItemsJson returns to the file unchanged.
    const char* code = GoodsCategoryCode(category);
    if (!items->IsEmpty()) *items += "|";
    *items += CString(code ? code : (const char*)category) + "," + name + "," + price + "," + number + "," + amount;
  }
  return TRUE;
}

void CTradeRecordDlg::OnOK() {
  UpdateData(TRUE);
  // The stored line keeps quantity and price only: the amounts that are checked are theirs.
  RecomputeAmounts();
  LOG_DEBUG(kTag, "m_staticTotalMoney=%s,m_Money=%s", (const char*)m_strTotal, m_szAmount);
  // The amounts are compared as text, over the length of the trade's amount. Both carry two
  // decimals: goods of 2 x 4.50 and 1 x 3.50 give "12.50", which matches a trade of "12.50" and
  // not one of "12.51".
  if (strncmp(m_strTotal, m_szAmount, strlen(m_szAmount)) != 0) {
    Box("明细总金额与消费金额不一致，请修改!");
    return;
  }
  char value[CFG_MAX_VALUE + 3];
  // Saving goes on only if both of these settings can be read.
  if (GetCfgItemN(gszConfigFile, "TERMINF", "TERM_ID", value, sizeof value) != 0) {
    Box("获取终端号失败");
    return;
  }
  if (GetCfgItemN(gszConfigFile, "TERMINF", "MCHT_NAME", value, sizeof value) != 0) {
    Box("获取门店号失败");
    return;
  }
  if (m_wndGoods.GetItemCount() == 0) {
    Box("交易记录为空!");
    m_wndGoods.SetFocus();
    return;
  }
  CString items;
  if (!BuildItemText(&items)) return;
  if (SaveRecord(items) < 0) {
    Box("写明细文件失败");
    return;
  }
  // Set only after the file is written, because the list dialog reads it to mark the trade as
  // filled. Setting it earlier would mark a trade whose save failed.
  m_bExisting = 1;
  EndDialog(IDOK);
}

// Returns 0 with the JSON in json, or -1 with json untouched. The limits on items and length are
// checked before any conversion starts.
int CTradeRecordDlg::BuildItemsJson(const char* items, std::string* json) {
  size_t n = strlen(items);
  int bars = 0;
  for (size_t i = 0; i < n; ++i) bars += items[i] == '|';
  // Groups are separated by bars, so there is one more item than bars: two bars mean three items.
  if (bars + 1 > TRADE_RECORD_MAX_ITEMS || n > TRADE_RECORD_ITEMS_MAX) {
    LOG_ERROR(kTag, "the record holds %d items, %u characters: more than %d items or %d characters", bars + 1,
              (unsigned)n, TRADE_RECORD_MAX_ITEMS, TRADE_RECORD_ITEMS_MAX);
    return -1;
  }
  // BuildGoodsJson works on a copy that includes the terminator, so the caller's text is not
  // altered.
  std::vector<char> work(items, items + n + 1);
  char sums[GOODS_SUMS_CAP];
  char list[GOODS_LIST_CAP];
  if (BuildGoodsJson(work.data(), sums, sizeof sums, list, sizeof list) != 0) return -1;
  LOG_DEBUG(kTag, "the tradeRecord : = [%s]", list);
  *json = list;
  return 0;
}

int CTradeRecordDlg::SaveRecord(const char* items) {
  char path[KIVO_PATH_MAX + 32];
  RecordPath(path, sizeof path);
  std::string json;
  // The JSON is built before the file is touched, so a list over the limits leaves the stored
  // record as it was. OnOK shows the same message for this failure as for a failed write; the log
  // tells them apart.
  if (BuildItemsJson(items, &json) != 0) return -1;
  // A replace that finds no line of the key appends one.
  if (SaveTradeRecord(path, m_szKey, json.c_str(), m_bExisting == 1) != 0) {
    LOG_ERROR(kTag, "Open or Create [%s] file fail!", path);
    return -1;
  }
  return 0;
}
