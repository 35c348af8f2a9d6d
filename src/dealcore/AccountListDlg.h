// CAccountListDlg (template 7006): the card numbers the host lists for an account, masked, one
// row each; a double click on a row chooses it.
#pragma once
#include <string>
#include <vector>

#include "SkinDialog.h"

class CAccountListDlg : public CSkinDialog {
 public:
  explicit CAccountListDlg(CWnd* parent = NULL);
  ~CAccountListDlg() override;

  std::vector<std::string> m_cards;  // set before DoModal, unmasked, in row order
  std::string m_chosen;              // after IDOK: the row's unmasked number

  CListCtrl m_list;
  CFont m_font;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* msg) override;

  void OnDblclkList(NMHDR* nm, LRESULT* result);

  DECLARE_MESSAGE_MAP()
};
