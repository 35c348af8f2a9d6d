// The PIN dialog: the shared password entry on this library's template 6000. One dialog object
// serves every call while the library stays loaded; the text it hands over is gszPassword.
#include "PinDialog.h"

#include "PasswordDlg.h"
#include "Tdes.h"
#include "UiWipe.h"

static_assert((int)PIN_BUF == (int)PASSWORD_BUF, "gszPassword is the password dialog's hand-over text");

namespace {

enum { IDD_PIN_DIALOG = 6000 };

CPasswordDlg& PinDlg() {
  static CPasswordDlg dlg(IDD_PIN_DIALOG);
  return dlg;
}

}  // namespace

int ShowPinDialog(void) {
  WipeSecret(gszPassword, sizeof gszPassword);
  CPasswordDlg& dlg = PinDlg();
  int result = dlg.DoModal();
  WipeString(dlg.m_strPassword);
  if (result == IDOK) return 1;
  // A close by WM_CLOSE hands the text over too; a cancelled entry keeps no PIN.
  WipeSecret(gszPassword, sizeof gszPassword);
  return -1;
}
