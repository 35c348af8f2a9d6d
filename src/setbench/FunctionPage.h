// The function page (template 108): the 19 function sections, one row each of shown flag,
// position, title and key. A checked row has its fields enabled; MyTabCtrl checks and saves.
#pragma once
#include "Afx.h"
#include "FunctionRows.h"

class CFunctionPage : public CDialog {
 public:
  CFunctionPage();

  // By index (FunctionRows.h).
  int m_nShown[FUNCTION_ROWS];
  CString m_strPosition[FUNCTION_ROWS];
  CString m_strTitle[FUNCTION_ROWS];
  CString m_strKey[FUNCTION_ROWS];
  CEdit m_editPosition[FUNCTION_ROWS];

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* msg) override;
  void OnClickRow(UINT checkId);
  // The older save of the front-end rows' VISIABLE, behind the hidden button 1028.
  void OnSaveFunctions();

 private:
  void EnableRow(int index, BOOL enable);

  DECLARE_MESSAGE_MAP()
};
