// CPromptDlg (template 7003): the result text of a failed sale; Enter offers the sale again,
// Esc ends it.
#pragma once
#include "SkinDialog.h"

class CPromptDlg : public CSkinDialog {
 public:
  explicit CPromptDlg(CWnd* parent = NULL);
  ~CPromptDlg() override;

  char m_szText[41];  // set before DoModal: the 40-byte result text

 protected:
  void OnShowWindow(BOOL show, UINT status);

  DECLARE_MESSAGE_MAP()
};
