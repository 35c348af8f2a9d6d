// The front end's application object: one instance per desktop, the main dialog run modally.
#pragma once
#include "Afx.h"

class CCashdeskApp : public CWinApp {
 public:
  CCashdeskApp();
  // TRUE only when another front end runs: it is shown and this program ends at once.
  BOOL InitInstance() override;
  int ExitInstance() override;
};

extern CCashdeskApp theApp;

// Runs the main dialog modally and returns 0. Nothing in the system calls it.
int RunCashdeskDialog();
