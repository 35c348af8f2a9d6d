// The password dialog's hand-over text, one per module, in its own object so that a module
// defining it itself (the PIN pad) still links the dialog.
#include "PasswordDlg.h"

char gszPassword[PASSWORD_BUF];
