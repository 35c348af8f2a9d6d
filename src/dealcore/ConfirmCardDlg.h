// CConfirmCardDlg (template 7001): the card number of the entry, read-only, for the operator to
// confirm with Enter or refuse with Esc.
#pragma once
#include "SkinDialog.h"

class CConfirmCardDlg : public CSkinDialog {
 public:
  explicit CConfirmCardDlg(CWnd* parent = NULL);
  ~CConfirmCardDlg() override;

  CEdit m_editCard;
  CFont m_font;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;

  void OnShowWindow(BOOL show, UINT status);

  DECLARE_MESSAGE_MAP()
};
