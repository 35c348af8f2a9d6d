// CAboutDlg: the about box (template 100), opened from the window menu's about command.
#pragma once
#include "Afx.h"

class CAboutDlg : public CDialog {
 public:
  CAboutDlg();
};
