// CPasswordDlg: a password entry of up to six digits, handed over in gszPassword.
#pragma once
#include "SkinDialog.h"

enum { PASSWORD_BUF = 7, PASSWORD_MAX = 6 };

extern char gszPassword[PASSWORD_BUF];

// After DoModal gszPassword holds what was typed when the entry was confirmed (IDOK) or closed by
// WM_CLOSE (IDCANCEL); Esc and the close button leave it untouched. Its consumer wipes it.
class CPasswordDlg : public CSkinDialog {
 public:
  // templateId: the module's (6000 in the PIN pad, 107 in the front end).
  explicit CPasswordDlg(UINT templateId, CWnd* parent = NULL);
  ~CPasswordDlg() override;

  CString m_strPassword;  // empty again once handed over

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  void OnOK() override;

  void OnClose();

 private:
  // Bounded copy of the text into gszPassword, then the string and the edit are cleared.
  void HandOver();

  DECLARE_MESSAGE_MAP()
};
