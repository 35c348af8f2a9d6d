// Storage of the engine's module globals.
#include "EngineGlobals.h"

#include <string.h>

// Holds the records, key buffers and field-48 data that the steps of one call share, and the bound
// library entry points. The reset clears all but those pointers, so a call starts without data of
// the last one.
InData gsInData;
DynData dynData;
TermParams gsTerm;
DynData gsOrigRecord;
unsigned char gucPinKey[WORK_KEY_BUF];
unsigned char gucMacKey[WORK_KEY_BUF];
Field48Totals gstFiled48;
char gszBatchField48[BATCH_FIELD48_MAX + 1];
int giBatchField48Len;
EngineLibs gsLibs;

void ResetEngineGlobals(void) {
  memset(&gsInData, 0, sizeof gsInData);
  memset(&dynData, 0, sizeof dynData);
  memset(&gsTerm, 0, sizeof gsTerm);
  memset(&gsOrigRecord, 0, sizeof gsOrigRecord);
  memset(gucPinKey, 0, sizeof gucPinKey);
  memset(gucMacKey, 0, sizeof gucMacKey);
  memset(&gstFiled48, 0, sizeof gstFiled48);
  memset(gszBatchField48, 0, sizeof gszBatchField48);
  giBatchField48Len = 0;
}
