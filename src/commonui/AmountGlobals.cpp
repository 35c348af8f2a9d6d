// The amount dialog's hand-over texts, one set per module, in their own object so that a module
// defining them itself still links the dialog.
#include "AmountInputDlg.h"

char gszInputAmount[AMOUNT_TEXT_BUF];
char gszAmountKeys[AMOUNT_TEXT_BUF];
