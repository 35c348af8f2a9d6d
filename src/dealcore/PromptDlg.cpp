// The retry prompt: its text each time it is shown.
#include "PromptDlg.h"

#include <string.h>

#include "EngineIds.h"

BEGIN_MESSAGE_MAP(CPromptDlg, CSkinDialog)
  ON_WM_SHOWWINDOW()
END_MESSAGE_MAP()

CPromptDlg::CPromptDlg(CWnd* parent) : CSkinDialog(IDD_PROMPT, parent) { memset(m_szText, 0, sizeof m_szText); }

CPromptDlg::~CPromptDlg() {}

void CPromptDlg::OnShowWindow(BOOL show, UINT status) {
  CSkinDialog::OnShowWindow(show, status);
  if (!show) return;
  m_szText[sizeof m_szText - 1] = '\0';
  SetDlgItemText(IDC_PROMPT_TEXT, m_szText);
}
