// The configuration tool's application object: the path set-up, the supervisor login that
// oper.ini may ask for, and the main dialog.
#pragma once
#include "Afx.h"

class CToolApp : public CWinApp {
 public:
  CToolApp();
  BOOL InitInstance() override;
};
