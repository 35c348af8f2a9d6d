// The 19 rows of the function page: one function section of setbench.ini each, the first 15
// the front end's buttons, the last four the pre-authorisation sections only this tool shows.
#pragma once
#include "Afx.h"

enum { FUNCTION_ROWS = 19, FRONT_END_ROWS = 15, FUNCTION_TEXT_MAX = 20 };

struct FunctionRow {
  const char* section;
  int check;     // control ids on the function page
  int position;  // IDC_PREAUTH's position field has the id 2
  int title;
  int key;
};

// In index order: the order of the save, of its checks and of the check lists.
extern const FunctionRow kFunctionRows[FUNCTION_ROWS];
// The order the page loads the rows in, as indexes.
extern const int kFunctionLoadOrder[FUNCTION_ROWS];
// The order of the page's older save of VISIABLE (front-end rows only), as indexes.
extern const int kFunctionOlderSaveOrder[FRONT_END_ROWS];

// Check lists, by index: a row's position and key as last loaded or collected. Empty: the row is
// disabled; "  " (two blanks): an enabled row whose field is empty.
extern CString gsaPosition[FUNCTION_ROWS];
extern CString gsaFunctionKey[FUNCTION_ROWS];

// The index of the row that owns the check box, or -1.
int FunctionRowOfCheck(int checkId);
