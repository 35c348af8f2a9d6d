// The engine's operator input: one global object per dialog, the hand-over texts they share with
// the entry, and one function per question. In a process without an interactive desktop (the
// service) no dialog opens: each function logs that and gives its cancel result.
#pragma once
#include <string>
#include <vector>

#include "AmountInputDlg.h"
#include "CardEntry.h"

enum {
  CONFIRM_CARD_BUF = 21,  // a card number of up to 20 characters
  TRACK2_TEXT_BUF = 41,
  REFUND_DATE_MAX = 4,    // the edit's limit
  REFUND_DATE_BUF = 9,
  REFUND_REFER_MAX = 12,
  REFUND_REFER_BUF = 13,
  TRACE_NO_MAX = 6,
  TRACE_NO_BUF = 7,
  CHOSEN_CARD_BUF = 37,
  SELF_CHECK_PIN_BUF = 7
};

extern char gszSwipeTrack2[SWIPE_ENTRY_BUF];    // the card entry, as typed
extern char gszConfirmCard[CONFIRM_CARD_BUF];   // the number the confirmation shows
extern char gszTrack2Text[TRACK2_TEXT_BUF];     // the track-2 text of the card step or self-check
extern char gszCancelDate[REFUND_DATE_BUF];     // refund: date MMDD
extern char gszCancelRefer[REFUND_REFER_BUF];   // refund: reference number
extern char gszTraceNo[TRACE_NO_BUF];           // void, reprint: the voucher number typed
extern char gszChosenCard[CHOSEN_CARD_BUF];     // the card-number choice
extern char gszSelfCheckPin[SELF_CHECK_PIN_BUF];  // the self-check's stored PIN

// Results of the functions below.
enum {
  INPUT_OK = 0,
  INPUT_CANCELLED = -1,
  SWIPE_CANCELLED = -23,
  CONFIRM_CANCELLED = -25
};

// Amount (7000): 0 and the amount as 12 digits in fen (13 bytes); -1 cancelled; -2 to -6 the
// text broke the amount rule (AmountText.h); an empty entry breaks it too.
int InputAmount(char* fen);
// Voucher number (7005): 0 and the text typed, maybe empty, in gszTraceNo; -1 cancelled.
int InputTraceNumber(void);
// Refund data (7002): 0 and gszCancelDate, gszCancelRefer; -1 cancelled.
int InputRefund(void);
// Card (7004): 0 and the entry in gszSwipeTrack2 (emptied first); -23 cancelled.
int SwipeCard(void);
// Confirmation (7001) of gszConfirmCard: 0, or -25 refused.
int ConfirmCard(void);
// Card-number choice (7006) among cards: IDOK and the chosen number in gszChosenCard, or IDCANCEL.
int ChooseCardNumber(const std::vector<std::string>& cards);
// Retry prompt (7003) with the 40-byte result text: IDOK repeats the sale, IDCANCEL ends it.
int AskRetry(const char* text);

// Whether this process may open dialogs (its window station is the interactive one).
bool EngineDialogsAllowed(void);
// Zeroes every hand-over text above, the amount dialog's and the PIN included (the end of a call).
void WipeInputGlobals(void);
