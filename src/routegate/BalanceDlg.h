// The balance dialog (template 6000 of this library): the card holder's balances after an
// approved balance inquiry. One object, dlgBalanceMsg, serves every showing while the library
// stays loaded; its nine texts are set before each DoModal.
#pragma once

#include "EngineRecords.h"
#include "SkinDialog.h"

enum {
  IDD_BALANCE = 6000,
  IDC_BALANCE_FIRST = 5011,  // 5011 personal, 5012 credit, 5013-5018 D01-D06, 5019 never filled
  IDC_BALANCE_LAST = 5019
};

class CBalanceDlg : public CSkinDialog {
 public:
  explicit CBalanceDlg(CWnd* parent = NULL);

  CString m_strText[IDC_BALANCE_LAST - IDC_BALANCE_FIRST + 1];

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  void OnShowWindow(BOOL show, UINT status);
  void OnClose();

  DECLARE_MESSAGE_MAP()
};

extern CBalanceDlg dlgBalanceMsg;

// Fills the texts from the answer and runs the dialog until the cashier closes it. 0 after it
// closed; -1 when the answer's category list is unusable (no dialog).
int ShowBalanceDialog(const DynData* dyn);
