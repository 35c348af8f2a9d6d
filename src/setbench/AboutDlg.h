// The about box (template 100), offered by the system menu's command 16.
#pragma once
#include "Afx.h"

class CAboutDlg : public CDialog {
 public:
  CAboutDlg();
};
