// The file tmplog: gsTerm and gsInData of the trade in flight, laid end to end, and the attempt
// counter CUR_RVS.
#include <stdio.h>
#include <string.h>

#include "CfgFile.h"
#include "EngineGlobals.h"
#include "FileUtil.h"
#include "KivoPlatform.h"
#include "NoteLog.h"
#include "Paths.h"
#include "PendingReversal.h"

namespace {

const char kTag[] = "SALE";

}  // namespace

// Written whole beside it and then moved over it: a process ended half-way leaves either no tmplog
// or a whole one, never a torn one that would stop the next trade.
int WriteTmpLog(void) {
  char tmp[KIVO_PATH_MAX + 16];
  int n = snprintf(tmp, sizeof tmp, "%s.kvtmp", gsTmpLog);
  FILE* f = n > 0 && n < (int)sizeof tmp ? fopen(tmp, "w+b") : nullptr;
  if (f == nullptr) {
    LOG_ERROR(kTag, "tmplog %s not created", gsTmpLog);
    return TMPLOG_NOT_CREATED;
  }
  int rc = TMPLOG_OK;
  if (fwrite(&gsTerm, 1, sizeof gsTerm, f) != sizeof gsTerm) {
    rc = TMPLOG_TERM_NOT_WRITTEN;
  } else if (fwrite(&gsInData, 1, sizeof gsInData, f) != sizeof gsInData) {
    rc = TMPLOG_IN_NOT_WRITTEN;
  }
  if (fclose(f) != 0 && rc == TMPLOG_OK) rc = TMPLOG_IN_NOT_WRITTEN;
  if (rc == TMPLOG_OK && PlatReplaceFile(tmp, gsTmpLog) != 0) {
    LOG_ERROR(kTag, "tmplog %s not moved into place", gsTmpLog);
    rc = TMPLOG_NOT_CREATED;
  }
  if (rc != TMPLOG_OK) {
    // Nothing was sent yet: no tmplog at all is the truth.
    LOG_ERROR(kTag, "tmplog %s not written (%d)", gsTmpLog, rc);
    remove(tmp);
    remove(gsTmpLog);
  }
  return rc;
}

int ReadTmpLog(void) {
  memset(&gsInData, 0, sizeof gsInData);
  memset(&gsTerm, 0, sizeof gsTerm);
  FILE* f = fopen(gsTmpLog, "rb");
  if (f == nullptr) return TMPLOG_MISSING;
  int rc = TMPLOG_OK;
  if (fread(&gsTerm, 1, sizeof gsTerm, f) != sizeof gsTerm) {
    rc = TMPLOG_NO_TERM;
  } else if (fread(&gsInData, 1, sizeof gsInData, f) != sizeof gsInData) {
    rc = TMPLOG_NO_IN;
  } else if (fgetc(f) != EOF) {
    LOG_WARN(kTag, "tmplog %s is longer than %d bytes: the rest is ignored", gsTmpLog,
             (int)sizeof(PendingReversal));
  }
  fclose(f);
  if (rc != TMPLOG_OK) {
    LOG_ERROR(kTag, "tmplog %s is short (%d)", gsTmpLog, rc);
    memset(&gsInData, 0, sizeof gsInData);
    memset(&gsTerm, 0, sizeof gsTerm);
  }
  return rc;
}

int DeleteTmpLog(void) {
  if (FileExists(gsTmpLog) != 0) return 0;
  if (remove(gsTmpLog) != 0) {
    LOG_ERROR(kTag, "tmplog %s not deleted", gsTmpLog);
    return TMPLOG_NOT_DELETED;
  }
  return 0;
}

void SaveReversalCount(void) {
  char text[16];
  snprintf(text, sizeof text, "%d", (int)gsTerm.curReversalTime);
  SetCfgItem(gsPOSINI, "TERMINF", "CUR_RVS", text);
}
