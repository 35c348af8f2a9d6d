// CTradeRecordDlg: the item details of one trade of the detail list (template 149, "明细"). The
// caller gives the trade (SetTrade) and m_bExisting (1: the trade has a record line, loaded
// into the grid); "确定" checks the items against the trade's amount and stores them as the
// trade's line of record\traderecord.txt. Afterwards m_bExisting is 1 when the trade has one.
#pragma once
#include <string>

#include "GoodsListCtrl.h"
#include "SkinDialog.h"

enum {
  TRADE_RECORD_MAX_ITEMS = 100,
  TRADE_RECORD_ITEMS_MAX = 1999,   // characters of the joined item text
  TRADE_RECORD_NUMBER_MAX = 7,     // characters of a stored quantity that loads
  TRADE_RECORD_PRICE_MAX = 13      // characters of a stored unit price that loads
};

class CTradeRecordDlg : public CSkinDialog {
 public:
  explicit CTradeRecordDlg(CWnd* parent = NULL);

  // The trade: key (38 characters), cash-register trace, time, type and amount texts of its row;
  // each cut to its member's width.
  void SetTrade(const char* key, const char* cashTrace, const char* time, const char* type, const char* amount);

  CStatic m_staticAmount;
  CStatic m_staticTime;
  CStatic m_staticType;
  CStatic m_staticCashTrace;
  CGoodsListCtrl m_wndGoods;
  CString m_strTotal;
  CFont m_fontText;
  CFont m_fontGrid;
  char m_szKey[39];
  char m_szCashTrace[7];
  char m_szTime[21];
  char m_szType[17];
  char m_szAmount[16];   // "%llu.%02llu" of a 12-digit amount in fen
  int m_bExisting;
  double m_dLoadedTotal;

  // The line of the trade from the joined item text ("code,name,price,quantity,amount" items
  // joined by "|"): appended, or replacing the trade's line when m_bExisting is 1. 0 or -1.
  int SaveRecord(const char* items);
  // The goods JSON of the item text. 0 or -1 (more than 100 items, an item without four ",",
  // a JSON over 4,000 characters).
  int BuildItemsJson(const char* items, std::string* json);
  // The stored items of the trade into the grid. 0, or -1 when the record file cannot be opened.
  int LoadRecord();
  // A stored goods JSON into the grid, or nothing when it does not parse. 0.
  int ShowItemsJson(const char* json);

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnDeleteRows();

 private:
  int Box(const char* text);
  void SelectRow(int row);
  void ShowTotal(double total);
  // Every row's amount from its quantity and unit price, where both are there.
  void RecomputeAmounts();
  // The joined item text of the grid; FALSE (after the row's message) when a row is refused.
  BOOL BuildItemText(CString* items);

  DECLARE_MESSAGE_MAP()
};
