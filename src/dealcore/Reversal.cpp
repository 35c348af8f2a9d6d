// Reversal: the 0400 of the trade kept in tmplog, sent again until the host answers it or the
// attempts allowed by MAX_RVS are used up.
#include <stdio.h>
#include <string.h>

#include "CfgFile.h"
#include "EngineCounters.h"
#include "EngineGlobals.h"
#include "FileUtil.h"
#include "HostExchange.h"
#include "IsoCodec.h"
#include "NoteLog.h"
#include "Paths.h"
#include "PendingReversal.h"
#include "TextUtil.h"
#include "TradeLog.h"

namespace {

const char kTag[] = "SALE";

struct TypePair {
  int trade, reversal;
};
const TypePair kReversalTypes[] = {{28, 29}, {2, 7}, {30, 31}, {32, 33}, {10, 17}, {26, 27}, {1, 6}};

// Exchange results that count as an attempt: the host may have seen the request. -5 to -13
// mean nothing reached it.
bool Counts(int result) { return result > -5 || result < -13; }

int CountAttempt(int result) {
  if (Counts(result)) ++gsTerm.curReversalTime;
  SaveReversalCount();
  LOG_INFO(kTag, "gsTerm.curReversalTime = %d", (int)gsTerm.curReversalTime);
  return REVERSAL_NOT_SENT;
}

// The counter moves on from where the terminal stands now, not from the stored trade, so no
// trace number used since (a sign-in's) comes round again.
void AdvanceFromCurrentTrace() {
  char v[256];
  if (GetCfgItemN(gsPOSINI, "TERMINF", "STANS", v, sizeof v) == 0) {
    TrimSpaces(v);
    memset(gsTerm.stan, 0, sizeof gsTerm.stan);
    memcpy(gsTerm.stan, v, strnlen(v, 6));
  }
  AddTraceNo();
}

// A reply counts only when it parses as a message; dynData keeps what the trade holds.
bool Parses(const unsigned char* reply, int len) {
  static DynData keep;
  memcpy(&keep, &dynData, sizeof keep);
  int rc = ISO8583_FreeFrameN(reply, len);
  memcpy(&dynData, &keep, sizeof keep);
  if (rc != ISO_PARSED) LOG_ERROR(kTag, "reversal reply of %d bytes does not parse", len);
  return rc == ISO_PARSED;
}

}  // namespace

int ReversalTypeOf(int tradeType) {
  for (const TypePair& p : kReversalTypes)
    if (p.trade == tradeType) return p.reversal;
  return -1;
}

int Reversal(const char* reason) {
  LOG_INFO(kTag, "begin Reversal");
  if (FileExists(gsTmpLog) != 0) {
    LOG_INFO(kTag, "Reversal File %s Not Exist", gsTmpLog);
    return REVERSAL_DONE;
  }
  if (gsTerm.curReversalTime >= gsTerm.maxReversalTime) {
    if (DeleteTmpLog() != 0) {
      LOG_ERROR(kTag, "Delete Reversal File %s failed", gsTmpLog);
      return REVERSAL_UNREADABLE;
    }
    LOG_INFO(kTag, "gsTerm.curReversalTime = %d, gsTerm.maxReversalTime = %d", (int)gsTerm.curReversalTime,
             (int)gsTerm.maxReversalTime);
    return REVERSAL_DONE;
  }
  int32_t attempts = gsTerm.curReversalTime;
  if (ReadTmpLog() != TMPLOG_OK) {
    DeleteTmpLog();
    return REVERSAL_UNREADABLE;
  }
  gsTerm.curReversalTime = attempts;

  if (TradeLogHasTrade(gsTerm.stan, gsInData.amount, gsInData.tratype)) {
    LOG_WARN(kTag, "trade %.6s of type %d stands approved in the journal: its reversal is dropped", gsTerm.stan,
             (int)gsInData.tratype);
    gsTerm.curReversalTime = 0;
    SaveReversalCount();
    DeleteTmpLog();
    return REVERSAL_DONE;
  }
  int type = ReversalTypeOf(gsInData.tratype);
  if (type < 0) {
    LOG_ERROR(kTag, "trade type %d has no reversal", (int)gsInData.tratype);
    CountAttempt(0);
    return REVERSAL_NO_TYPE;
  }
  gsInData.tratype = type;
  memset(gsInData.rspcode, 0, sizeof gsInData.rspcode);
  if (reason != nullptr) memcpy(gsInData.rspcode, reason, strnlen(reason, 2));

  static unsigned char buf[HOST_BUF_SIZE];
  int n = BuildShortHeadRequest(buf);
  if (n == 0) {
    CountAttempt(0);
    return REVERSAL_NOT_BUILT;
  }
  int rc = nReadWriteToSrv2(gsTerm.host_ip, gsTerm.host_port, buf, n, gsTerm.timeout,
                            gsTerm.comm_flag);
  LOG_INFO(kTag, "nReadWriteToSrv2 ret = %d", rc);
  AdvanceFromCurrentTrace();
  if (rc <= 0) return CountAttempt(rc);
  if (!Parses(buf, rc)) return CountAttempt(0);
  gsTerm.curReversalTime = 0;
  SaveReversalCount();
  DeleteTmpLog();
  return REVERSAL_DONE;
}
