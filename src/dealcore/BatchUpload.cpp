// The batch upload: the journal's records as group messages of up to 8 entries of 40 digits,
// then the end-of-batch count, each message on its own connection.
#include "BatchUpload.h"

#include <stdio.h>
#include <string.h>

#include "EngineCounters.h"
#include "EngineGlobals.h"
#include "HostExchange.h"
#include "IsoCodec.h"
#include "NoteLog.h"
#include "TradeLog.h"

namespace {

// Sends the journal to the host in groups and closes with a count. BatchUpload walks the journal
// with UploadVisitor, which packs each chosen record into gszBatchField48 and sends the group when
// it is full; a partial group follows after the walk, then the end message. Requests and replies
// pass through the globals gsInData and dynData, so BatchUpload saves what the walk and the
// replies overwrite and puts it back at the end.
const char kTag[] = "SALE";

enum { kGroupMax = 8, kEntryDigits = 40, kCardDigits = 20, kEndTries = 2 };

// State carried through the walk: inGroup counts the entries waiting in the buffer and returns to
// 0 with each send, while taken counts all chosen records and is what the end message reports.
struct Upload {
  int flag;
  int inGroup;
  long long taken;
  bool stopped;
};

// n characters of src into dst, anything but a digit as '0'.
void Digits(char* dst, const char* src, int n) {
  for (int i = 0; i < n; ++i) dst[i] = (src[i] >= '0' && src[i] <= '9') ? src[i] : '0';
}

// An entry is 2 + 6 + 20 + 12 = 40 digits without separators. The card number is right-aligned in
// its 20 places: one of 16 digits gets four zeros at e + 8 and starts at e + 12.
void PutEntry(char* e, const DynData& rec, int flag) {
  memcpy(e, flag == 0 ? "00" : "01", 2);
  Digits(e + 2, rec.resF011, 6);
  int len = rec.lenF002;
  if (len < 0 || len > kCardDigits) {
    LOG_ERROR(kTag, "journal trade %.6s has a card length of %d: taken as %d", rec.resF011, len,
              len < 0 ? 0 : kCardDigits);
    len = len < 0 ? 0 : kCardDigits;
  }
  memset(e + 8, '0', (size_t)(kCardDigits - len));
  Digits(e + 8 + kCardDigits - len, rec.resF002, len);
  Digits(e + 8 + kCardDigits, rec.resF004, 12);
}

// The group collected so far; false when the host did not accept it.
bool SendGroup(Upload* u) {
  char count[3];
  snprintf(count, sizeof count, "%02d", u->inGroup);
  // The entries were written from offset 2 on, leaving these two bytes for a count known only now.
  // Three entries give a length of 2 + 40 * 3 = 122.
  memcpy(gszBatchField48, count, 2);
  giBatchField48Len = 2 + kEntryDigits * u->inGroup;
  gszBatchField48[giBatchField48Len] = '\0';
  int rc = SendUploadMessage(8);
  LOG_INFO(kTag, "batch upload of %d entries: %d", u->inGroup, rc);
  u->inGroup = 0;
  return rc == UPLOAD_MSG_ACCEPTED;
}

bool UploadVisitor(const DynData& rec, long long, void* ctx) {
  Upload* u = (Upload*)ctx;
  if (u->flag == 0 && memcmp(rec.resF063, "CUP", 3) != 0) return true;
  PutEntry(gszBatchField48 + 2 + kEntryDigits * u->inGroup, rec, u->flag);
  ++u->taken;
  if (++u->inGroup == kGroupMax && !SendGroup(u)) {
    u->stopped = true;
    return false;
  }
  return true;
}

int SendBatchEnd(long long taken) {
  long long shown = taken;
  if (shown > 9999) {
    LOG_ERROR(kTag, "%lld records uploaded: the end of batch carries its lowest 4 digits", taken);
    // The message has room for four digits only, so 12345 records are reported as 2345.
    shown %= 10000;
  }
  for (int i = 0; i < kEndTries; ++i) {
    snprintf(gszBatchField48, sizeof gszBatchField48, "%04lld", shown);
    giBatchField48Len = 4;
    int rc = SendUploadMessage(9);
    LOG_INFO(kTag, "end of batch (%s), try %d: %d", gszBatchField48, i + 1, rc);
    if (rc == UPLOAD_MSG_ACCEPTED) return UPLOAD_OK;
  }
  return UPLOAD_END_REFUSED;
}

}  // namespace

// Leaves gsInData.tratype changed and the reply in dynData, so a caller that needs the old values
// must save them, as BatchUpload does.
int SendUploadMessage(int type) {
  gsInData.tratype = type;
  static unsigned char buf[HOST_BUF_SIZE];
  int n = BuildShortHeadRequest(buf);
  if (n == 0) return UPLOAD_MSG_NOT_BUILT;
  int rc = nReadWriteToSrv2(gsTerm.host_ip, gsTerm.host_port, buf, n, gsTerm.timeout,
                            gsTerm.comm_flag);
  // Called before the answer is judged, so a failed exchange advances the number too.
  AddTraceNo();
  if (rc <= 0) return UPLOAD_MSG_NO_ANSWER;
  if (ISO8583_FreeFrameN(buf, rc) != ISO_PARSED) return UPLOAD_MSG_UNPARSABLE;
  if (memcmp(dynData.resF001, "0330", 4) != 0) {
    LOG_ERROR(kTag, "upload reply of message type %.4s", dynData.resF001);
    return UPLOAD_MSG_WRONG_TYPE;
  }
  char term[8];
  memset(term, 0, sizeof term);
  // The comparison below covers all 8 bytes, so a shorter terminal number is padded with zero
  // bytes; strnlen also stops at 8 when there is no terminator.
  memcpy(term, gsTerm.TerminalNumber, strnlen(gsTerm.TerminalNumber, sizeof term));
  if (memcmp(dynData.resF039, "00", 2) != 0 || memcmp(dynData.resF041, term, sizeof term) != 0) {
    LOG_ERROR(kTag, "upload not accepted: code [%.2s], terminal [%.8s]", dynData.resF039, dynData.resF041);
    return UPLOAD_MSG_REFUSED;
  }
  return UPLOAD_MSG_ACCEPTED;
}

int BatchUpload(int flag) {
  int32_t type = gsInData.tratype;
  // Static, so a nested call would overwrite the saved record.
  static DynData keep;
  memcpy(&keep, &dynData, sizeof keep);
  Upload u;
  memset(&u, 0, sizeof u);
  u.flag = flag;
  long long n = WalkTradeLog(UploadVisitor, &u);
  int rc;
  if (n < 0) {
    rc = UPLOAD_NO_JOURNAL;
  } else {
    if (!u.stopped && u.inGroup > 0) SendGroup(&u);
    rc = u.taken == 0 ? UPLOAD_NOTHING : SendBatchEnd(u.taken);
  }
  LOG_INFO(kTag, "batch upload of %lld records: %d", u.taken, rc);
  gsInData.tratype = type;
  memcpy(&dynData, &keep, sizeof keep);
  return rc;
}
