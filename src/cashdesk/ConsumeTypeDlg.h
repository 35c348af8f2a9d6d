// CConsumeTypeDlg: the purchase items of one consume (template 145, "消费"): the cash register's
// trade serial number and one grid row per item. After IDOK the consume reads the total in fen
// (m_szAmount), the serial (m_strTradeNo), the purchase record (m_strRecord: rows joined by "|",
// each "code,name,unit price,quantity,amount", a blank field as " ") and m_bDetailsIncomplete
// (1 when some row lacked a name, quantity or unit price: the item list then stays home).
#pragma once
#include "GoodsListCtrl.h"
#include "SkinDialog.h"

class CConsumeTypeDlg : public CSkinDialog {
 public:
  explicit CConsumeTypeDlg(CWnd* parent = NULL);

  CString m_strTradeNo;
  CGoodsListCtrl m_wndGoods;
  CString m_strCount;
  CString m_strTotal;
  CString m_strRecord;
  char m_szAmount[13];
  unsigned char m_bDetailsIncomplete;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  void OnAddRecord();
  void OnDeleteRecord();
  void OnConfirm();
  void OnGoodsInserted(NMHDR* nm, LRESULT* result);
  void OnGoodsDeleted(NMHDR* nm, LRESULT* result);
  void OnGoodsClick(NMHDR* nm, LRESULT* result);
  void OnTradeNoKillFocus();

  CFont m_fontButtons;
  CFont m_fontSerial;
  CFont m_fontGrid;

 private:
  void ShowCount(int rows);
  void SelectRow(int row);
  // Builds m_strRecord from the rows; FALSE (after the row's message) when a row is refused.
  BOOL BuildRecord();
  // The limits of what a consume can carry; FALSE (after the message) when one is passed.
  BOOL WithinLimits();
  int Box(const char* text);

  DECLARE_MESSAGE_MAP()
};
