// The communication page (template 104): host address and port, PIN-pad port, TPDU and message
// format, all of section TERMINF. It loads itself when created; MyTabCtrl saves it.
#pragma once
#include "Afx.h"

class CCommPage : public CDialog {
 public:
  CCommPage();

  // Input: the message format as GetDataInitView read it (one character), set before Create.
  CString m_strMessageType;

  CString m_strHostIp;
  CString m_strTpdu;
  int m_nPort;
  CComboBox m_cbMessageType;
  CComboBox m_cbPinCom;

  // The page's own save of its members; nothing calls it. 1, or -1 to -6.
  int SaveOwnMembers();

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* msg) override;
  void OnKillfocusMessageType();

  DECLARE_MESSAGE_MAP()
};

// Enter and Esc typed anywhere inside a page do nothing: the pages' PreTranslateMessage eats
// their key-down. TRUE for such a message.
BOOL IsPageSwallowedKey(const MSG* msg);
// The main dialog's "确认" button takes the focus (a page's parent is the tab control, whose
// parent is the main dialog).
void FocusMainOk(CWnd* page);
// Fills a list from a table of entries.
void FillList(CComboBox& list, const char* const* entries, int count);
