// Operator maintenance, one step per run of the operator dialog: add and delete an operator,
// and the chained steps of an operator's and the supervisor's password change, on oper.ini.
#pragma once

enum {
  OPER_MODE_ADD = 0,
  OPER_MODE_DELETE = 1,
  OPER_MODE_VIEW = 2,          // no caller selects it
  OPER_MODE_CHANGE_NUMBER = 3, // operator password change: number, old, new, new again
  OPER_MODE_CHANGE_OLD = 4,
  OPER_MODE_CHANGE_NEW = 5,
  OPER_MODE_CHANGE_AGAIN = 6,
  OPER_MODE_SUPER_NEW = 7,     // supervisor password change: new, new again
  OPER_MODE_SUPER_AGAIN = 8,
  OPER_RESULT_MAX = 260
};

extern int gnOperDlgMode;                   // the step the next operator dialog runs
extern char gszOperResult[OPER_RESULT_MAX];  // its outcome text, empty when the chain goes on

// The shortest entry a mode takes (Enter does nothing below it); 0 for modes without an entry.
int OperStepMinLength(int mode);

// Runs the step of mode with the entered text on the operator file operIni and leaves its
// outcome in gszOperResult (logged; a new operator's initial password only on screen). Nothing is
// written before the last step of a chain, and nothing on a failure.
void RunOperStep(const char* operIni, int mode, const char* entered);

// Forgets the number and the blocks a chain carries (done by the dialog's destruction too).
void ClearOperChain(void);
