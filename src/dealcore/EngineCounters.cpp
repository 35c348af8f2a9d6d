// The trace counter and the batch number: both six digits in gsTerm, written back to setbench.ini
// at once, each with its own wrap.
#include "EngineCounters.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "CfgFile.h"
#include "EngineGlobals.h"
#include "NoteLog.h"
#include "Paths.h"

namespace {

const char kTag[] = "SALE";

enum { kTraceWrap = 500000, kBatchWrap = 999999 };

long SixDigits(const char* field) {
  char text[7];
  memcpy(text, field, 6);
  text[6] = '\0';
  return strtol(text, nullptr, 10);
}

// next as "%06ld" into the 7-byte field and to key of section TERMINF.
int Store(char* field, long next, const char* key) {
  snprintf(field, 7, "%06ld", next);
  int rc = SetCfgItem(gsPOSINI, "TERMINF", key, field);
  if (rc != 0) LOG_ERROR(kTag, "%s=%s not written: %d", key, field, rc);
  return rc == 0 ? 0 : -1;
}

}  // namespace

int AddTraceNo(void) {
  long next = SixDigits(gsTerm.stan) + 1;
  if (next > kTraceWrap || next < 1) next = 1;
  return Store(gsTerm.stan, next, "STANS");
}

int AddBatchNo(void) {
  LOG_INFO(kTag, "结算成功 前批次号= %s", gsTerm.sbatchno);
  long next = SixDigits(gsTerm.sbatchno) + 1;
  if (next > kBatchWrap || next < 1) next = 1;
  int rc = Store(gsTerm.sbatchno, next, "BATCH_NO");
  LOG_INFO(kTag, "结算成功 加1后批次号= %s", gsTerm.sbatchno);
  return rc;
}
