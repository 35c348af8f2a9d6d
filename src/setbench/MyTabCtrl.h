// The main dialog's tab control: it paints its own tabs, owns the four pages and holds the
// start-up checks and the save of all pages.
#pragma once
#include "Afx.h"
#include "CommPage.h"
#include "FunctionPage.h"
#include "FunctionRows.h"
#include "MerchantPage.h"
#include "SavePlan.h"
#include "SystemPage.h"

class MyTabCtrl : public CTabCtrl {
 public:
  MyTabCtrl();

  enum { PAGE_COUNT = 4 };

  // 0, or the negative code of the first required setting that failed (-2 ... -13).
  int GetDataInitView();
  // Runs the checks; on success creates the four pages, shows the first and places them. 0 or
  // the code of GetDataInitView (its box shown, no page made).
  int InitPages();
  // The OK button's save of all four pages: every write checked first, then made. 0, or a
  // negative value after the failing page's box.
  int SaveAllParams();

  // Each saver adds its page's writes to the plan; 0 or the negative code of the first failing
  // step. SaveFunctionParams also runs the checks of the function table (boxes of its own).
  int SaveCommParams(SavePlan* plan);
  int SaveMerchantParams(SavePlan* plan);
  int SaveSystemParams(SavePlan* plan);
  int SaveFunctionParams(SavePlan* plan);
  // One function row: with plan null it collects the row into the check lists, else it adds
  // the row's writes. 0.
  int SaveFunctionRow(int index, SavePlan* plan);

  // Shows the page of the tab, hides the others.
  void ShowPage(int index);
  bool HasPages() const { return m_bPagesMade; }
  CDialog* Page(int index);

  CString m_strMessageType;  // the message format as GetDataInitView read it

  CCommPage m_commPage;
  CMerchantPage m_merchantPage;
  CSystemPage m_systemPage;
  CFunctionPage m_functionPage;

 protected:
  void OnPaint();

 private:
  int CheckFunctionTable();
  CWnd* Owner();
  bool m_bPagesMade;

  DECLARE_MESSAGE_MAP()
};
