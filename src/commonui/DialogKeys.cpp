// A dialog's key table: the key-down's command and its run through the dialog's command path.
#include "DialogKeys.h"

UINT DialogKeyCommand(const DialogKey* keys, int count, UINT vk) {
  for (int i = 0; i < count; ++i) {
    UINT key = keys[i].vk;
    bool digit = key >= '0' && key <= '9';
    if (vk == key || (digit && vk == VK_NUMPAD0 + (key - '0'))) return keys[i].command;
  }
  return 0;
}

BOOL TranslateDialogKey(CWnd* dialog, const MSG* msg, const DialogKey* keys, int count) {
  bool key = msg->message == WM_KEYDOWN || msg->message == WM_KEYUP || msg->message == WM_CHAR;
  if (key && msg->wParam == VK_RETURN) return TRUE;
  if (msg->message != WM_KEYDOWN) return FALSE;
  UINT command = DialogKeyCommand(keys, count, (UINT)msg->wParam);
  if (command == 0) return FALSE;
  // The same path as the button's click.
  dialog->SendMessage(WM_COMMAND, MAKEWPARAM(command, BN_CLICKED), 0);
  return TRUE;
}
