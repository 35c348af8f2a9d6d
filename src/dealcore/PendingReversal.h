// The pending reversal: tmplog holds gsTerm and gsInData of a financial trade in flight, from
// before its request is sent until the trade is settled with the host, and Reversal sends the
// 0400 built from it. CUR_RVS counts the attempts, MAX_RVS limits them.
#pragma once

// WriteTmpLog results.
enum { TMPLOG_OK = 0, TMPLOG_NOT_CREATED = -1, TMPLOG_TERM_NOT_WRITTEN = -2, TMPLOG_IN_NOT_WRITTEN = -3 };
// ReadTmpLog results.
enum { TMPLOG_MISSING = -1, TMPLOG_NO_TERM = -2, TMPLOG_NO_IN = -3 };
enum { TMPLOG_NOT_DELETED = -5 };

// Replaces tmplog by gsTerm followed by gsInData. 0, or the part that failed (nothing is left
// behind on a failure).
int WriteTmpLog(void);
// Zeroes gsTerm and gsInData and fills them from tmplog. 0, or the part that is missing (a
// short file lacks its part).
int ReadTmpLog(void);
// 0 when tmplog is gone (or never was); -5 when it exists and cannot be deleted.
int DeleteTmpLog(void);
// Writes gsTerm.curReversalTime to CUR_RVS of section TERMINF.
void SaveReversalCount(void);

// Reversal results.
enum {
  REVERSAL_DONE = 0,         // nothing pending, answered, or given up
  REVERSAL_UNREADABLE = -1,  // tmplog could not be read or dropped
  REVERSAL_NO_TYPE = -2,     // the stored trade type has no reversal
  REVERSAL_NOT_BUILT = -3,
  REVERSAL_NOT_SENT = -6     // no usable answer; tmplog stays for the next trade
};

// Sends the pending reversal with the reason (field 39: "06", "98", "96" or "A0"). Leaves the
// stored trade in gsTerm and gsInData when tmplog was read; dynData and the journal lookup
// (giRecNo) stay as they were.
int Reversal(const char* reason);
// The reversal type of an internal trade type, or -1.
int ReversalTypeOf(int tradeType);
