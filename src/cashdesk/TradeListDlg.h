// CTradeListDlg: the detail-upload list (template 148, "上传明细列表"). It lists the trades of
// tradelist.dat that wait for their item details, shows which have details in
// record\traderecord.txt, opens the item-detail dialog on a double-click, and on "上传已填明细"
// hands the record file to UpTrade of tradepost.dll, then removes the uploaded trades from both
// files. tradepost.dll is loaded while the dialog is open.
#pragma once
#include <string>
#include <vector>

#include "SkinDialog.h"

// Every line of tradelist.dat with exactly 8 "|", in file order with its line end, from the
// dialog's opening to its window's destruction (the unlisted ones too).
extern std::vector<std::string> gvTradeListLines;

// 1 when the record file holds a line whose characters 1 to 38 are the first 38 of the list
// line, 0 when none does, -1 when it cannot be opened (logged).
int IsTradeKeyFilled(const char* recordPath, const char* listLine);

class CTradeListDlg : public CSkinDialog {
 public:
  explicit CTradeListDlg(CWnd* parent = NULL);

  CListCtrl m_wndList;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnDestroy();
  void OnListDblClk(NMHDR* nm, LRESULT* result);

  CFont m_fontList;

 private:
  // Binds tradepost.dll and UpTrade; a missing library or export ends the program.
  void LoadTradepostLibrary();
  void FreeTradepostLibrary();
  void FillList();
  // Removes the uploaded trades from both files after UpTrade answered 0 or more.
  void Reconcile();
  int Box(const char* text);

  DECLARE_MESSAGE_MAP()
};
