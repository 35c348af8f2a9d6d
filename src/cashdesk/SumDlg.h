// CSumDlg: the daily totals (template 110, "统计信息"): number and sum of the sales, voids and
// refunds of the journal; "01打    印" or the key 1 prints them, "02退     出" or the key 2 closes.
#pragma once
#include "Afx.h"
#include "SkinButton.h"
#include "SkinDialog.h"

class CSumDlg : public CSkinDialog {
 public:
  explicit CSumDlg(CWnd* parent = NULL);

  // The six fields as shown (1036-1039, 1055, 1056).
  CString m_strSaleCount, m_strSaleSum, m_strVoidCount, m_strVoidSum, m_strRefundCount, m_strRefundSum;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* msg) override;

  // The journal's totals into the six fields; they stay empty when there are none.
  void FillTotals();
  void OnPrint();
  void OnPaint();
  HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor);

  CSkinButton m_btnPrint;
  CSkinButton m_btnClose;
  CFont m_fontLarge;
  CFont m_fontSmall;
  CBrush m_brWhite;

  DECLARE_MESSAGE_MAP()
};
