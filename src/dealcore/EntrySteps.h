// The entry's steps before a trade: the dialog switches, the mapping of the external trade code
// to an internal type with the operator dialogs it needs, and the self-check's stored card.
#pragma once
#include "EngineRecords.h"

// The switches of section TERMINF, read in this order at every pass.
struct DialogSwitches {
  int runMode;          // giRunMode: 1 every dialog, 2 by its key, otherwise none
  int needAmount;       // NEEDAMOUNTDLG
  int needUndo;         // NEEDUNDODLG
  int needRefund;       // NEEDREFUNDDLG
  int needCard;         // NEED_CARD_DLG
  int needConfirmCard;  // NEED_CONFIRMCARD_DLG
  int cardMinLength;    // nCardMinLength
  int cardMaxLength;    // nCardMaxLength
};

// 0 and the switches, or the reader's code of the first one missing (logged).
int ReadDialogSwitches(DialogSwitches* sw);
// Whether the dialog of a switch is shown under the run mode.
bool DialogWanted(const DialogSwitches& sw, int key);

// The outcome of the mapping: the internal type, whether a card number was captured (the PIN is
// then asked for) and, when a step failed, its code and result.
struct TradeSetup {
  int internalType;  // -1 when the code has no mapping
  int pinFlag;       // 1 card captured, 2 self-check, 0 none
  bool failed;
  int result;
};

// Maps in->tratype and runs its dialogs and look-ups into in; a failure sets in->rspcode.
void PrepareTrade(InData* in, const DialogSwitches& sw, TradeSetup* setup);
