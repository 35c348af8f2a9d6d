// The engine's trade state machine: one trade of an internal type from InData, with the pending
// reversal first, the local reprints, the card-number inquiry, the PIN, the exchange, the reply's
// checks and the follow-up of its type.
#pragma once
#include <stddef.h>

#include "EngineRecords.h"

// Dealcore results besides 0 (run to its end).
enum {
  DEAL_DECLINED = 3,        // the host's code in rspcode
  DEAL_NO_CONFIG = -1,      // Y3, or a reprint not found (Y4)
  DEAL_NO_TEMPLATE = -2,    // X1
  DEAL_NOT_BUILT = -3,      // Y6
  DEAL_PIN_FAILED = -4,     // W1 or Y5
  DEAL_NO_TMPLOG = -7,      // Y7
  DEAL_STOPPED = -11,       // reversed or stopped after the exchange
  DEAL_OLD_REVERSAL = -12   // Y8 before the trade, or X1 for a reply type without follow-up
};

// The card number the card step read from track 2 (copied into every reply that matches its
// request), and the journal record number of the original a void looked up.
enum { TRACK_CARDNO_BUF = 20 };
extern char gszTrackCardNo[TRACK_CARDNO_BUF];
extern int giOrigRecNo;

// Runs the trade of io->tratype (an internal type). io is copied in at the start and the
// working copy is copied back before every return, with rspcode set; a failure returns a record
// that is zero but for rspcode. The first argument is not used.
int Dealcore(void* ignored, InData* io);

// The card-number inquiry of an 11-character cardno: the host's list of card numbers, one of
// which (chosen by the operator when there are several) replaces cardno. 0, or a Dealcore result
// with rspcode set.
int InqCardNoTrade(void);

// The recognised internal type of the reply in dynData (message type, processing code, network
// management code), or -1 ("99").
int ReplyTradeType(void);

// The 16-character account-number text of a PIN block: four zeros and the 12 digits before the
// card number's last, left-padded with '0' when there are fewer. out holds 17 bytes.
void PinPanText(const char* cardno, size_t cardLen, char* out);

// Account details of reply field 63 (types 2, 26, 1 and reprints): the entry count into
// acct_count, the entries into the engine's list; the amount of type 2 (the record's) and of
// type 1 (the last entry's) into gsInData.amount.
void ParseAccountDetails(int tradeType);
// Empties the list of account entries.
void ClearAccountDetails(void);
// Entries of the last ParseAccountDetails.
int AccountEntryCount(void);

// Zeroes the globals above (the start of a call).
void ResetTradeFlowGlobals(void);
