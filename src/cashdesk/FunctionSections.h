// The fifteen function sections of setbench.ini in the order the front end reads them, with the
// button that shows each one (m_btn of the main window has the same order).
#pragma once

struct FunctionSection {
  const char* section;  // IDC_CONSUME ...
  int buttonId;         // the button of template 105
  bool beforeSignIn;    // usable while nobody is signed on (sign-in, sign-out)
};

enum { kFunctionSections = 15 };
extern const FunctionSection kFunctionSection[kFunctionSections];

// The button whose template rectangle is grid position p (1 to 15) is kPositionButton[p - 1]:
// the template's order, with 1014 before 1013.
extern const int kPositionButton[kFunctionSections];
