// COperDlg: one step of operator maintenance (template 106): the step gnOperDlgMode names asks
// for one entry, checks it on Enter and leaves its outcome in gszOperResult. One object can run
// the steps of a chain one after another.
#pragma once
#include "Afx.h"
#include "SkinDialog.h"

class COperDlg : public CSkinDialog {
 public:
  explicit COperDlg(CWnd* parent = NULL);  // empties gszOperResult
  ~COperDlg() override;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* msg) override;
  void OnEditFocus();

  CString m_strEntered;  // the edit 20001
  CFont m_fontPrompt;
  CFont m_fontHint;
  CFont m_fontEdit;

  DECLARE_MESSAGE_MAP()
};
