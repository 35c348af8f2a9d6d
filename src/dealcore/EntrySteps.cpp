// The entry's mapping of external trade codes with their dialogs: card, amount, voucher number
// with the journal look-up of the original, refund data, reprint number, the self-check card.
#include "EntrySteps.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "CardEntry.h"
#include "CfgFile.h"
#include "DailyFlag.h"
#include "EngineCfg.h"
#include "EngineGlobals.h"
#include "Input.h"
#include "NoteLog.h"
#include "Paths.h"
#include "TradeFlow.h"
#include "TradeLog.h"
#include "Track2.h"
#include "Wipe.h"

namespace {

// Turns the caller's trade code into an internal type and gathers what that trade needs into
// InData. ReadDialogSwitches comes first, since PrepareTrade and its steps ask DialogWanted which
// dialogs to run; a dialog that is off leaves the caller's own fields in use. The steps return
// nothing: a failing one calls Fail, which marks the TradeSetup, so a step that runs others must
// look at setup->failed before going on. Dialog texts arrive through the global buffers of the
// input functions and are copied into InData here.
const char kTag[] = "SALE";

// Keys for DialogWanted. kKeyUndo covers the voucher dialog of both the void and the reprint.
enum { kKeyCard = 1, kKeyAmount, kKeyUndo, kKeyRefund };

enum { kStepFailed = -1 };

void SetCode(InData* in, const char* code) {
  memset(in->rspcode, 0, sizeof in->rspcode);
  memcpy(in->rspcode, code, strnlen(code, 2));
}

// The two-character code goes to the caller's record, the number to the setup. Returning this void
// call lets a step fail and leave in one statement.
void Fail(InData* in, TradeSetup* setup, const char* code, int result) {
  SetCode(in, code);
  setup->failed = true;
  setup->result = result;
}

std::string Masked(const char* s) {
  std::string t = s;
  // Keeps the first 6 and last 4 characters: of 16 digits, positions 6 to 11 become stars.
  for (size_t i = 6; i + 4 < t.size(); ++i) t[i] = '*';
  return t;
}

// Cuts the text to width - 1 characters and fills the rest with zeros, so the field is terminated
// and keeps nothing of a longer earlier value.
void PutText(char* field, size_t width, const char* text) {
  memset(field, 0, width);
  memcpy(field, text, strnlen(text, width - 1));
}

// The card step: the entry from the card dialog, read by its kind, confirmed when asked for.
void CardStep(InData* in, const DialogSwitches& sw, TradeSetup* setup) {
  if (SwipeCard() != INPUT_OK) return Fail(in, setup, "W3", SWIPE_CANCELLED);
  CardEntryResult entry;
  ClassifyCardEntry(gszSwipeTrack2, sw.cardMinLength, sw.cardMaxLength, &entry);
  size_t typed = strlen(gszSwipeTrack2);
  // Only an entry without '=' is logged here, masked; entries of 10 or 11 characters are left out.
  if (!strchr(gszSwipeTrack2, '=') && typed != 10 && typed != 11)
    LOG_INFO(kTag, "ConfirmCardLength: %s", Masked(gszSwipeTrack2).c_str());
  if (entry.kind == CARD_ENTRY_BAD) {
    LOG_ERROR(kTag, "card entry refused: %s (%d)", entry.code, entry.parseResult);
    // A refusal without a parser result still needs a non-zero result, hence -1 in its place.
    return Fail(in, setup, entry.code, entry.parseResult ? entry.parseResult : kStepFailed);
  }
  if (sw.needConfirmCard == 1) {
    // The dialog shows what is in gszConfirmCard, so it has to be filled before ConfirmCard runs.
    PutText(gszConfirmCard, sizeof gszConfirmCard, entry.kind == CARD_ENTRY_TRACK3 ? entry.track3 : entry.cardno);
    if (ConfirmCard() != INPUT_OK) return Fail(in, setup, "14", CONFIRM_CANCELLED);
  }
  switch (entry.kind) {
    case CARD_ENTRY_TRACK2:
      PutText(in->track2, sizeof in->track2, entry.track2);
      in->track2_len = (int32_t)strlen(in->track2);
      // The track and card number are also kept in globals, apart from the caller's record.
      PutText(gszTrack2Text, sizeof gszTrack2Text, entry.track2);
      PutText(gszTrackCardNo, sizeof gszTrackCardNo, entry.cardno);
      memset(in->cardno, 0, sizeof in->cardno);
      memcpy(in->cardno, entry.cardno, strlen(entry.cardno));
      setup->pinFlag = 1;
      break;
    // A track 3 entry sets no card number and leaves pinFlag at 0, so no PIN is asked for on its
    // account.
    case CARD_ENTRY_TRACK3:
      PutText(in->track3, sizeof in->track3, entry.track3);
      in->track3_len = 10;
      break;
    default:  // an account number for the inquiry, or the card number itself
      memset(in->cardno, 0, sizeof in->cardno);
      memcpy(in->cardno, entry.cardno, strlen(entry.cardno));
      setup->pinFlag = 1;
      break;
  }
  WipeSecret(&entry, sizeof entry);
}

void AmountStep(InData* in, TradeSetup* setup) {
  char fen[AMOUNT_TEXT_BUF] = "";
  int r = InputAmount(fen);
  // Cancelling is told apart from a text that does not convert: W2 for the first, 13 for the
  // second.
  if (r == INPUT_CANCELLED) return Fail(in, setup, "W2", r);
  if (r != 0) return Fail(in, setup, "13", r);
  memcpy(in->amount, fen, 12);
  in->amount[12] = '\0';
}

// The voucher number typed as "%06ld"; false (nothing written) when it is empty.
bool TypedVoucher(char* out) {
  if (gszTraceNo[0] == '\0') return false;
  // "123" becomes "000123". The size of 7 keeps six characters and the terminator, whatever was
  // typed.
  snprintf(out, 7, "%06ld", atol(gszTraceNo));
  return true;
}

// A void: the original from the journal (by the typed voucher number, or without the dialog by
// the request's orgno), kept in its own buffer; its type gives the void's.
void VoidStep(InData* in, const DialogSwitches& sw, TradeSetup* setup) {
  // A typed voucher replaces the request's orgno. With the dialog off, orgno must already be
  // filled, or the void ends with Y4.
  if (DialogWanted(sw, kKeyUndo)) {
    int r = InputTraceNumber();
    if (r != INPUT_OK) return Fail(in, setup, "M6", r);
    char voucher[7];
    if (!TypedVoucher(voucher)) return Fail(in, setup, "Y4", kStepFailed);
    PutText(in->orgno, sizeof in->orgno, voucher);
  } else if (strnlen(in->orgno, sizeof in->orgno) == 0) {
    LOG_ERROR(kTag, "void without the voucher dialog and without an original trace number");
    return Fail(in, setup, "Y4", kStepFailed);
  }
  // The look-up key is at most the first six characters of orgno.
  char key[7];
  PutText(key, sizeof key, in->orgno);
  int found = FindTradeLog(key);
  if (found != TRADELOG_FOUND) {
    LOG_ERROR(kTag, "void: voucher [%s] not in the journal (%d)", key, found);
    return Fail(in, setup, "Y4", kStepFailed);
  }
  // The look-up's record is taken from dynData and its number from giRecNo; both are saved now
  // because later steps may fill those globals again.
  memcpy(&gsOrigRecord, &dynData, sizeof gsOrigRecord);
  giOrigRecNo = giRecNo;
  // A void takes its amount from the original record, which is why it has no amount step.
  memcpy(in->amount, dynData.resF004, 12);
  in->amount[12] = '\0';
  int type = -1;
  // Only these three record types can be voided: 01 gives type 2, 28 gives 32 and 26 gives 30.
  // With any other, type stays -1 and the void is refused.
  if (memcmp(dynData.resF000, "01", 2) == 0) type = 2;
  if (memcmp(dynData.resF000, "28", 2) == 0) type = 32;
  if (memcmp(dynData.resF000, "26", 2) == 0) type = 30;
  if (type < 0) {
    LOG_ERROR(kTag, "void: record %d of type [%.2s] cannot be voided", giOrigRecNo, dynData.resF000);
    return Fail(in, setup, "Y4", kStepFailed);
  }
  // A record already voided gets its own code, X5, so the caller can tell it from one not found.
  if (dynData.void_flag != 0) {
    LOG_ERROR(kTag, "void: record %d is already voided", giOrigRecNo);
    return Fail(in, setup, "X5", kStepFailed);
  }
  setup->internalType = type;
  // The card comes last, so the operator is not asked to swipe for a void that the journal already
  // rules out.
  if (DialogWanted(sw, kKeyCard)) CardStep(in, sw, setup);
}

void RefundStep(InData* in, const DialogSwitches& sw, TradeSetup* setup) {
  if (DialogWanted(sw, kKeyRefund)) {
    int r = InputRefund();
    if (r != INPUT_OK) return Fail(in, setup, "MA", r);
    // The lengths must match exactly, 4 for the date and 12 for the reference; both are checked
    // before either is copied into the request.
    if (strlen(gszCancelDate) != 4) return Fail(in, setup, "MB", kStepFailed);
    if (strlen(gszCancelRefer) != 12) return Fail(in, setup, "MD", kStepFailed);
    PutText(in->old_date, sizeof in->old_date, gszCancelDate);
    PutText(in->old_reference, sizeof in->old_reference, gszCancelRefer);
  }
  // The amount dialog of a refund does not depend on NEEDAMOUNTDLG, unlike that of a sale.
  AmountStep(in, setup);
  if (setup->failed) return;
  if (DialogWanted(sw, kKeyCard)) CardStep(in, sw, setup);
}

// With the dialog off or left empty the number is 000000; a typed 45 gives 000045. Cancelling ends
// with M6.
void ReprintStep(InData* in, const DialogSwitches& sw, TradeSetup* setup) {
  char voucher[7] = "000000";
  if (DialogWanted(sw, kKeyUndo)) {
    int r = InputTraceNumber();
    if (r != INPUT_OK) return Fail(in, setup, "M6", r);
    if (!TypedVoucher(voucher)) strcpy(voucher, "000000");
  }
  PutText(in->reprint_no, sizeof in->reprint_no, voucher);
}

// The self-check's card and PIN from section WELO; the PIN block is made from the stored PIN.
void SelfCheckStep(InData* in, TradeSetup* setup) {
  char pin[256] = "";
  char track[256] = "";
  if (GetCfgItemN(gsPOSINI, "WELO", "giSwipePass", pin, sizeof pin) != 0) {
    LOG_ERROR(kTag, "get giSwipePass from %s failed.", gsPOSINI);
    return Fail(in, setup, "Y3", kStepFailed);
  }
  // The PIN stays in its global for the later PIN block, while the local copy is wiped as soon as
  // it is no longer needed.
  PutText(gszSelfCheckPin, sizeof gszSelfCheckPin, pin);
  WipeSecret(pin, sizeof pin);
  if (GetCfgItemN(gsPOSINI, "WELO", "giSwipeTrack2", track, sizeof track) != 0) {
    LOG_ERROR(kTag, "get giSwipeTrack2 from %s failed.", gsPOSINI);
    return Fail(in, setup, "Y3", kStepFailed);
  }
  PutText(gszTrack2Text, sizeof gszTrack2Text, track);
  WipeSecret(track, sizeof track);
  char code[TRACK2_CODE_BUF], t2[TRACK2_BUF], card[CARDNO_DIGITS_BUF];
  // Splits the stored track into track 2 and card number, or gives the code and result that are
  // passed on as the failure.
  int r = ParseTrack2(gszTrack2Text, code, t2, card);
  if (r != 0) {
    LOG_ERROR(kTag, "self-check track: %s (%d)", code, r);
    return Fail(in, setup, code, r);
  }
  PutText(in->track2, sizeof in->track2, t2);
  in->track2_len = (int32_t)strlen(t2);
  memset(in->cardno, 0, sizeof in->cardno);
  memcpy(in->cardno, card, strlen(card));
  PutText(gszTrackCardNo, sizeof gszTrackCardNo, card);
  // The value 2 marks the stored PIN as the source, where 1 has the operator asked for it.
  setup->pinFlag = 2;
  WipeSecret(t2, sizeof t2);
}

}  // namespace

int ReadDialogSwitches(DialogSwitches* sw) {
  struct Key {
    const char* name;
    int DialogSwitches::*member;
    const char* missing;  // with %s: the settings path
  };
  // Each row ties a settings key to the member it fills and to its log text. The texts serve as
  // format strings; those without %s ignore the path passed along. A new switch needs a member and
  // a row.
  static const Key kKeys[] = {
      {"giRunMode", &DialogSwitches::runMode, "No Found gszRunMode"},
      {"NEEDAMOUNTDLG", &DialogSwitches::needAmount, "No Found NEEDAMOUNTDLG"},
      {"NEEDUNDODLG", &DialogSwitches::needUndo, "No Found NEEDUNDODLG"},
      {"NEEDREFUNDDLG", &DialogSwitches::needRefund, "No Found NEEDREFUNDDLG"},
      {"NEED_CARD_DLG", &DialogSwitches::needCard, "get NEED_CARD_DLG from %s failed."},
      {"NEED_CONFIRMCARD_DLG", &DialogSwitches::needConfirmCard, "get NEED_CONFIRMCARD_DLG from %s failed."},
      {"nCardMinLength", &DialogSwitches::cardMinLength, "get nCardMinLength from %s failed."},
      {"nCardMaxLength", &DialogSwitches::cardMaxLength, "get nCardMaxLength from %s failed."},
  };
  memset(sw, 0, sizeof *sw);
  for (const Key& k : kKeys) {
    char value[256];
    int r = GetCfgItemN(gsPOSINI, "TERMINF", k.name, value, sizeof value);
    if (r != 0) {
      LOG_ERROR(kTag, k.missing, gsPOSINI);
      // No default is assumed: the first missing key ends the reading, and the switches after it
      // stay 0.
      return r;
    }
    sw->*k.member = CfgDecimal(value);
  }
  return 0;
}

bool DialogWanted(const DialogSwitches& sw, int key) {
  // Run mode 1 overrules the single switches. In mode 2 a switch counts only when it is exactly 1,
  // so a value of 2 means off.
  if (sw.runMode == 1) return true;
  if (sw.runMode != 2) return false;
  switch (key) {
    case kKeyCard: return sw.needCard == 1;
    case kKeyAmount: return sw.needAmount == 1;
    case kKeyUndo: return sw.needUndo == 1;
    case kKeyRefund: return sw.needRefund == 1;
    default: return false;
  }
}

void PrepareTrade(InData* in, const DialogSwitches& sw, TradeSetup* setup) {
  memset(setup, 0, sizeof *setup);
  // Stays -1 for an unknown code, and also for a void that fails before its original is accepted.
  setup->internalType = -1;
  switch (in->tratype) {
    case 0:
      setup->internalType = 28;
      if (DialogWanted(sw, kKeyCard)) CardStep(in, sw, setup);
      // A failed card step must not be followed by the amount dialog, which could overwrite its
      // code.
      if (!setup->failed && DialogWanted(sw, kKeyAmount)) AmountStep(in, setup);
      break;
    case 1:
      VoidStep(in, sw, setup);
      break;
    case 2:
      setup->internalType = 10;
      RefundStep(in, sw, setup);
      break;
    case 3:
      setup->internalType = 3;
      if (DialogWanted(sw, kKeyCard)) CardStep(in, sw, setup);
      break;
    case 4:
      setup->internalType = 61;
      ReprintStep(in, sw, setup);
      break;
    case 5:
      setup->internalType = 0;
      break;
    case 6:
      setup->internalType = 4;
      // Runs during the mapping itself, before the caller gets type 4 back.
      auto_settle_login(1, 3, '!');
      break;
    case 7:
      setup->internalType = 62;
      break;
    case 30:
      // The self-check shares internal type 3 with code 3; only pinFlag 2 and the stored card set
      // it apart.
      setup->internalType = 3;
      SelfCheckStep(in, setup);
      break;
    default:
      LOG_ERROR(kTag, "input transtype error");
      Fail(in, setup, "X1", DEAL_NO_TEMPLATE);
      break;
  }
}
