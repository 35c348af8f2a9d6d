// The engine's dialogs as global objects and the functions that run them.
#include "Input.h"

#include <stdio.h>
#include <string.h>

#include "AccountListDlg.h"
#include "AmountText.h"
#include "ConfirmCardDlg.h"
#include "EngineIds.h"
#include "NoteLog.h"
#include "PromptDlg.h"
#include "SharedDlgIds.h"
#include "RefundInfoDlg.h"
#include "Wipe.h"
#include "SwipeCardDlg.h"
#include "TraceNoDlg.h"

// Runs the operator's dialogs and hands their texts back in the global buffers defined here. An
// input function clears its buffer, lets Run show the dialog and turns the end code into its own
// result; the caller then reads the buffer. ConfirmCard differs, as its buffer carries text into
// the dialog. The dialog objects are global and used again at every call, so what one run leaves
// in them lasts until it is cleared.
char gszSwipeTrack2[SWIPE_ENTRY_BUF];
char gszConfirmCard[CONFIRM_CARD_BUF];
char gszTrack2Text[TRACK2_TEXT_BUF];
char gszCancelDate[REFUND_DATE_BUF];
char gszCancelRefer[REFUND_REFER_BUF];
char gszTraceNo[TRACE_NO_BUF];
char gszChosenCard[CHOSEN_CARD_BUF];
char gszSelfCheckPin[SELF_CHECK_PIN_BUF];

namespace {

const char kTag[] = "SALE";

CAmountInputDlg dlgInputAmount(IDD_AMOUNT_INPUT, IDC_AMOUNT_EDIT);
CConfirmCardDlg dlgConfirmCard;
CRefundInfoDlg dlgRefundInfo;
CPromptDlg dlgPrompt;
CSwipeCardDlg dlgSwipeCard;
CTraceNoDlg dlgTraceNo;
CAccountListDlg dlgAccountList;

// The dialog's end code, or cancelResult without a desktop.
int Run(CDialog& dlg, const char* what, int cancelResult) {
  // Without a desktop nobody could answer, so the dialog counts as cancelled instead of holding up
  // the call.
  if (!EngineDialogsAllowed()) {
    LOG_ERROR(kTag, "%s: no interactive desktop, the dialog is not shown", what);
    return cancelResult;
  }
  int r = dlg.DoModal();
  // The -1 of a dialog that could not be created is passed on; callers test for IDOK, so it ends
  // as a cancel.
  if (r == -1) LOG_ERROR(kTag, "%s: the dialog cannot be shown", what);
  return r;
}

}  // namespace

bool EngineDialogsAllowed(void) { return AfxHasInteractiveDesktop(); }

int InputAmount(char* fen) {
  // Cleared beforehand, so a cancelled dialog leaves no amount from an earlier call.
  memset(gszInputAmount, 0, sizeof gszInputAmount);
  memset(gszAmountKeys, 0, sizeof gszAmountKeys);
  if (Run(dlgInputAmount, "InputAmount", IDCANCEL) != IDOK) {
    LOG_INFO(kTag, "InputAmount %s", "user input amount cancel!");
    return INPUT_CANCELLED;
  }
  char text[AMOUNT_TEXT_BUF];
  // The precision stops the copy at AMOUNT_TEXT_BUF - 1 characters, so a longer text is cut before
  // it is converted.
  snprintf(text, sizeof text, "%.*s", AMOUNT_TEXT_BUF - 1, gszInputAmount);
  int r = AmountTextToFen(text, fen);
  LOG_INFO(kTag, "InputAmount [%s] return %d", text, r);
  // The converter's result goes back as it is; 0 means fen holds the amount.
  return r;
}

int InputTraceNumber(void) {
  memset(gszTraceNo, 0, sizeof gszTraceNo);
  if (Run(dlgTraceNo, "InputTraceNumber", IDCANCEL) != IDOK) {
    LOG_INFO(kTag, "InputTraceNumber %s", "user input trace number cancel!");
    return INPUT_CANCELLED;
  }
  LOG_INFO(kTag, "InputTraceNumber [%s]", gszTraceNo);
  return INPUT_OK;
}

int InputRefund(void) {
  memset(gszCancelDate, 0, sizeof gszCancelDate);
  memset(gszCancelRefer, 0, sizeof gszCancelRefer);
  if (Run(dlgRefundInfo, "InputRefund", IDCANCEL) != IDOK) {
    LOG_INFO(kTag, "InputRefund %s", "user input refund info cancel!");
    return INPUT_CANCELLED;
  }
  LOG_INFO(kTag, "InputRefund date [%s] reference [%s]", gszCancelDate, gszCancelRefer);
  return INPUT_OK;
}

int SwipeCard(void) {
  memset(gszSwipeTrack2, 0, sizeof gszSwipeTrack2);
  if (Run(dlgSwipeCard, "SwipeCard", IDCANCEL) != IDOK) {
    LOG_INFO(kTag, "DoPrepayRedeem %s", "user swipe card cancel!");
    return SWIPE_CANCELLED;
  }
  // Only the length is logged, because the entry is card data.
  LOG_INFO(kTag, "SwipeCard: an entry of %u characters", (unsigned)strnlen(gszSwipeTrack2, sizeof gszSwipeTrack2));
  return INPUT_OK;
}

// The caller puts the number into gszConfirmCard first, so this function must not clear the buffer
// as the others do.
int ConfirmCard(void) {
  if (Run(dlgConfirmCard, "ConfirmCard", IDCANCEL) != IDOK) {
    LOG_INFO(kTag, "DoPrepayRedeem %s", "user confirm card cancel!");
    return CONFIRM_CANCELLED;
  }
  return INPUT_OK;
}

int ChooseCardNumber(const std::vector<std::string>& cards) {
  memset(gszChosenCard, 0, sizeof gszChosenCard);
  dlgAccountList.m_cards = cards;
  int r = Run(dlgAccountList, "ChooseCardNumber", IDCANCEL);
  // The list is emptied whatever the answer, so the card numbers do not stay in the global dialog
  // object.
  dlgAccountList.m_cards.clear();
  if (r != IDOK) {
    LOG_INFO(kTag, "ChooseCardNumber %s", "user choose card cancel!");
    dlgAccountList.m_chosen.clear();
    return IDCANCEL;
  }
  snprintf(gszChosenCard, sizeof gszChosenCard, "%s", dlgAccountList.m_chosen.c_str());
  dlgAccountList.m_chosen.clear();
  return IDOK;
}

int AskRetry(const char* text) {
  // Null text becomes an empty prompt, and a longer one is cut after 40 bytes.
  snprintf(dlgPrompt.m_szText, sizeof dlgPrompt.m_szText, "%.40s", text ? text : "");
  int r = Run(dlgPrompt, "AskRetry", IDCANCEL);
  LOG_INFO(kTag, "AskRetry [%s] answer %d", dlgPrompt.m_szText, r);
  // Everything but IDOK, the -1 of a failed dialog included, becomes IDCANCEL, so the caller has
  // two answers to handle.
  return r == IDOK ? IDOK : IDCANCEL;
}

void WipeInputGlobals(void) {
  WipeSecret(gszSwipeTrack2, sizeof gszSwipeTrack2);
  WipeSecret(gszConfirmCard, sizeof gszConfirmCard);
  WipeSecret(gszTrack2Text, sizeof gszTrack2Text);
  WipeSecret(gszCancelDate, sizeof gszCancelDate);
  WipeSecret(gszCancelRefer, sizeof gszCancelRefer);
  WipeSecret(gszTraceNo, sizeof gszTraceNo);
  WipeSecret(gszChosenCard, sizeof gszChosenCard);
  WipeSecret(gszSelfCheckPin, sizeof gszSelfCheckPin);
  WipeSecret(gszInputAmount, sizeof gszInputAmount);
  WipeSecret(gszAmountKeys, sizeof gszAmountKeys);
  // The swipe dialog keeps an entry of its own, which wiping gszSwipeTrack2 does not reach.
  SwipeEntryClear(&dlgSwipeCard.m_entry);
}
