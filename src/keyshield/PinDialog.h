// The PIN dialog (template 6000 of this library) behind one call, so the exports never see
// the window layer. Its result is gszPassword.
#pragma once

enum { PIN_BUF = 7 };           // six digits and the terminator
extern char gszPassword[PIN_BUF];  // the password dialog's hand-over text, wiped after each use

// Runs the dialog modally. 1: confirmed, gszPassword holds the text typed (maybe empty);
// -1: cancelled or the dialog could not be shown. No copy of the text stays in the dialog.
int ShowPinDialog(void);
