// CQueryDateDlg: the date range of the settlement receipts (template 147). Enter takes the range
// when it runs forward and spans at most 90 days; Esc gives up.
#pragma once
#include "Afx.h"
#include "SkinDialog.h"

class CQueryDateDlg : public CSkinDialog {
 public:
  explicit CQueryDateDlg(CWnd* parent = NULL);

  enum { kMaxDays = 90 };

  // Output after IDOK: the range the cashier chose.
  COleDateTime m_dtFrom;
  COleDateTime m_dtTo;

  // The whole days from the date of from to the date of to (times of day play no part).
  static long WholeDays(const COleDateTime& from, const COleDateTime& to);

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL PreTranslateMessage(MSG* msg) override;

  // The pickers' values: now less 10 days and now when the dialog is made.
  COleDateTime m_dtPickFrom;
  COleDateTime m_dtPickTo;

  DECLARE_MESSAGE_MAP()
};
