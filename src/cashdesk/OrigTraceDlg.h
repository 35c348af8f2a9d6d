// COrigTraceDlg: entry of the six-digit trace number of an original consume (template 109). The
// entered text stays in the edit; no function of the front end runs this dialog.
#pragma once
#include "Afx.h"

class COrigTraceDlg : public CDialog {
 public:
  explicit COrigTraceDlg(CWnd* parent = NULL);

 protected:
  BOOL OnInitDialog() override;
  HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor);
  void OnPaint();

  CFont m_fontLabel;
  CFont m_fontNote;
  CFont m_fontEdit;

  DECLARE_MESSAGE_MAP()
};
