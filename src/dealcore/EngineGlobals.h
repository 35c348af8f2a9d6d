// The engine's module globals: the working records of one call, the looked-up original trade,
// the working keys of a sign-in reply and the field-48 data the journal prepares.
#pragma once
#include "EngineRecords.h"
#include "EngineLibs.h"

extern InData gsInData;       // working copy of the caller's InData
extern DynData dynData;       // the reply of the current message, as parsed
extern TermParams gsTerm;     // terminal parameters (InitCfg)
// The journal record a void looked up; requests take its reference and authorisation code
// from here, so a later reply (the card-number inquiry's) cannot overwrite them.
extern DynData gsOrigRecord;

// Working keys of a sign-in reply, as the host sent them (encrypted under the master key);
// WriteWkey takes the first 16 bytes of each.
enum { WORK_KEY_BUF = 19, WORK_KEY_LEN = 16 };
extern unsigned char gucPinKey[WORK_KEY_BUF];
extern unsigned char gucMacKey[WORK_KEY_BUF];

#pragma pack(push, 1)
// Settlement totals of request field 48 (62 digits).
struct Field48Totals {
  char sDebitTotalAmt[12];
  char sDebitTotalCount[3];
  char sCreditTotalAmt[12];
  char sCreditTotalCount[3];
  char rest[32];  // '0' then 31 zero digits
};
#pragma pack(pop)
static_assert(sizeof(Field48Totals) == 62, "field 48 totals");
extern Field48Totals gstFiled48;

// Digits of field 48 of a batch-upload message: the entry count and up to 8 entries of 40
// digits (group message), or the 4-digit count of uploaded records (end of batch).
enum { BATCH_FIELD48_MAX = 2 + 8 * 40 };
extern char gszBatchField48[BATCH_FIELD48_MAX + 1];
extern int giBatchField48Len;

// Zeroes the records, keys and field-48 data above (the start of a call); gsLibs belongs to
// the binding.
void ResetEngineGlobals(void);
