// The keys of a dialog whose functions are also reached by keys: a table of key and command, a
// digit standing for the key on the main keyboard and on the numeric pad, a letter for its key
// with or without shift.
#pragma once
#include "Afx.h"

struct DialogKey {
  UINT vk;       // '0' to '9' or 'A' to 'Z'
  UINT command;  // the button's id (IDCANCEL closes)
};

// The command of a key-down of vk, or 0 for none.
UINT DialogKeyCommand(const DialogKey* keys, int count, UINT vk);

// For PreTranslateMessage: a key message of the Enter key is swallowed, and a key-down of the
// table runs its command as a click of its button (visible or not). TRUE when msg is used up.
BOOL TranslateDialogKey(CWnd* dialog, const MSG* msg, const DialogKey* keys, int count);
