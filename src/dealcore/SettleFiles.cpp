// The day's files of a settlement in settle\: the settlement receipts appended to
// <YYYYMMDD>_settle.txt, and the journal of the settled batch kept in <YYYYMMDD>_tradelog.
#include "SettleFiles.h"

#include <stdio.h>
#include <string.h>

#include "EngineFiles.h"
#include "FileUtil.h"
#include "NoteLog.h"
#include "Paths.h"
#include "TimeUtil.h"

namespace {

const char kTag[] = "SALE";

// settle\<YYYYMMDD><suffix>; false when it does not fit or there is no date.
bool DayFile(const char* suffix, char* out, size_t cap, int make) {
  char dir[KIVO_PATH_MAX], day[9] = {0};
  if (SettleDir(dir, sizeof dir, make) != 0 || GetCurDate(day) != 0) return false;
  int n = snprintf(out, cap, "%s%s%s", dir, day, suffix);
  return n > 0 && (size_t)n < cap;
}

}  // namespace

int ArchiveSettleReceipt(void) {
  char path[KIVO_PATH_MAX];
  FILE* in = fopen(gsReceiptTxt, "r");
  if (in == nullptr) {
    LOG_ERROR(kTag, "Open receipt.txt file fail!");
    return -1;
  }
  FILE* out = DayFile("_settle.txt", path, sizeof path, 0) ? fopen(path, "a+") : nullptr;
  if (out == nullptr) {
    LOG_ERROR(kTag, "Open or Create settle file fail!");
    fclose(in);
    return -1;
  }
  char line[100];
  while (fgets(line, sizeof line, in) != nullptr) fputs(line, out);
  fclose(in);
  return fclose(out) == 0 ? 0 : -1;
}

int RetireTradeLog(void) {
  if (FileExists(gsTRADELOG) != 0) return 0;
  char path[KIVO_PATH_MAX];
  if (DayFile("_tradelog", path, sizeof path, 1) && CopyEngineFile(gsTRADELOG, path, 1) == 0) {
    if (remove(gsTRADELOG) != 0) {
      LOG_ERROR(kTag, "journal %s kept in %s but not deleted", gsTRADELOG, path);
      return -2;
    }
    LOG_INFO(kTag, "journal %s kept in %s", gsTRADELOG, path);
    return 0;
  }
  // The settled batch must leave the journal either way; moved aside it is not lost.
  char aside[KIVO_PATH_MAX], stamp[15] = {0};
  GetTimeStamp(stamp, 1);
  int n = snprintf(aside, sizeof aside, "%s.%s", gsTRADELOG, stamp);
  if (n > 0 && (size_t)n < sizeof aside && rename(gsTRADELOG, aside) == 0) {
    LOG_ERROR(kTag, "journal %s not copied into settle\\: moved to %s", gsTRADELOG, aside);
    return -1;
  }
  LOG_ERROR(kTag, "journal %s neither copied nor moved: it stays", gsTRADELOG);
  return -2;
}
