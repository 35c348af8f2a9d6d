// CTraceNoDlg (template 7005): the voucher number of the trade to void or reprint. Enter presses
// the hidden default button 1012, which hands the text over.
#pragma once
#include "SkinDialog.h"

class CTraceNoDlg : public CSkinDialog {
 public:
  explicit CTraceNoDlg(CWnd* parent = NULL);
  ~CTraceNoDlg() override;

  CString m_strTraceNo;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  void OnShowWindow(BOOL show, UINT status);
  void OnTraceOk();

  DECLARE_MESSAGE_MAP()
};
