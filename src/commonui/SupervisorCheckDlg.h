// CSupervisorCheckDlg: a supervisor's number and password checked against section MANAGEOPER of
// oper.ini in the module's folder, driven by the Enter key alone.
#pragma once
#include "SkinDialog.h"

extern const char kSupervisorUnknown[];        // "操作员不存在"
extern const char kSupervisorWrongPassword[];  // "密码错误"

// DoModal gives IDOK when a supervisor was accepted and IDCANCEL when the user gave up (Esc, the
// close button); a wrong entry never ends it.
class CSupervisorCheckDlg : public CSkinDialog {
 public:
  // templateId: the module's (103); topmost: the configuration tool's copy stays above all windows.
  CSupervisorCheckDlg(UINT templateId, CWnd* parent = NULL, BOOL topmost = FALSE);
  ~CSupervisorCheckDlg() override;

  CString m_strNumber;
  CString m_strPassword;  // wiped after each check
  CFont m_fontLabel;
  CFont m_fontStatus;
  CFont m_fontEdit;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  BOOL OnInitDialog() override;

 private:
  // TRUE swallows the Enter; FALSE passes it on (the dialog then ends with IDOK).
  BOOL OnEnter();
  void Refuse(const char* status);

  BOOL m_bTopmost;

  DECLARE_MESSAGE_MAP()
};
