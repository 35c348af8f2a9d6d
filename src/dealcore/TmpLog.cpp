// The file tmplog: gsTerm and gsInData of the trade in flight, laid end to end, and the attempt
// counter CUR_RVS.
#include <stdio.h>
#include <string.h>

#include "CfgFile.h"
#include "EngineGlobals.h"
#include "FileUtil.h"
#include "NoteLog.h"
#include "Paths.h"
#include "PendingReversal.h"

namespace {

const char kTag[] = "SALE";

}  // namespace

int WriteTmpLog(void) {
  remove(gsTmpLog);
  FILE* f = fopen(gsTmpLog, "w+b");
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
  if (rc != TMPLOG_OK) {
    // A part-written tmplog would stop the next trade as unreadable: nothing was sent yet.
    LOG_ERROR(kTag, "tmplog %s not written (%d): removed", gsTmpLog, rc);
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
