// CManagementDlg: the management panel (template 104, "系统管理"): today's log, the parameter
// print, operator maintenance, the settlement receipts of a date range, the immediate upgrade and
// the restart of syncwell.exe, each on a button and a key; a read-only box shows what they find.
#pragma once
#include "Afx.h"
#include "SkinButton.h"
#include "SkinDialog.h"

class CManagementDlg : public CSkinDialog {
 public:
  explicit CManagementDlg(CWnd* parent = NULL);

  CString m_strText;  // the text box 1036

  // The function of a key-down (digit on either keyboard part, Q or R), or 0 for none.
  static UINT CommandOfKey(UINT vk);

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* msg) override;

  void OnViewLog();
  void OnClearLog();
  void OnPrintParams();
  void OnAddOper();
  void OnDeleteOper();
  void OnListOpers();
  void OnChangeOperPassword();
  void OnChangeSupervisorPassword();
  void OnViewSettleSlips();
  void OnUpgradeNow();
  void OnRestartAgent();
  void OnPaint();
  HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor);

  // m_strText into the box.
  void ShowText();
  // The box without limit, emptied, then the file's lines appended as read.
  void ShowFile(FILE* file);
  void AppendFile(FILE* file);
  // One step of operator maintenance after another on one dialog, until one is cancelled or says
  // something; the text box shows each step's outcome.
  void RunOperChain(const int* modes, int count);
  // Today's log file (log\<LOG_FILE_NAME>_<date>.txt); false and the message shown when the
  // setting is missing.
  bool TodayLogPath(char* out, size_t cap);
  // syncwell.exe of the program folder started as the shell opens it: the texts of a restart.
  void StartAgent(const char* path);

  CSkinButton m_btn[12];
  CEdit m_editText;
  CFont m_fontButton;
  CFont m_fontText;
  CBrush m_brText;

  DECLARE_MESSAGE_MAP()
};
