// A bare skinned dialog for the frame tests, built into the host and into its test library:
// it shows how often the close button changed its picture and what the base's OnInitDialog gave.
#pragma once
#include "SkinDialog.h"

class CSkinSampleDlg : public CSkinDialog {
 public:
  explicit CSkinSampleDlg(CWnd* parent = NULL);
  int m_nSwaps = 0;
  BOOL m_bInitResult = FALSE;

 protected:
  BOOL OnInitDialog() override;
  void OnNcMouseMove(UINT hitTest, CPoint pt);

  DECLARE_MESSAGE_MAP()
};
