// The journal tradelog: appends with a torn write cut back, look-ups by trace number, the void
// mark written in place, and the record walk the totals and the batch upload read through.
#include "TradeLog.h"

#include <stdio.h>
#include <string.h>

#include "EngineFiles.h"
#include "EngineGlobals.h"
#include "NoteLog.h"
#include "Paths.h"
#include "RecordFile.h"

// Keeps the journal as a flat run of equal-sized DynData records, so record n starts at (n - 1)
// times the record size. Appending takes the trade from dynData, and the two Find look-ups put
// their match back into the same global, so a look-up replaces the trade held there. Searches by
// trace go through WalkTradeLog with MatchVisitor, which stops at the first match. The record
// number a look-up leaves in giRecNo is the kind MarkTradeVoided takes to rewrite a record in
// place.
int giRecNo;

namespace {

const char kTag[] = "SALE";
const long long kRec = (long long)sizeof(DynData);

enum { kReadBuffer = 64 * 1024 };

// Takes a 64-bit offset on both platforms, as plain fseek takes a long, which is 32 bits on
// Windows.
int SeekTo(FILE* f, long long offset) {
#if defined(_WIN32)
  return _fseeki64(f, offset, SEEK_SET);
#else
  return fseeko(f, (off_t)offset, SEEK_SET);
#endif
}

// A trace number as the 6 bytes resF011 holds (a shorter text is zero-padded).
void TraceKey(const char* trace, char* key) {
  memset(key, 0, 6);
  if (trace != nullptr) memcpy(key, trace, strnlen(trace, 6));
}

// Criteria and result of one walk. Callers zero it first, which leaves amount, type and into
// switched off until they are set.
struct Match {
  char trace[6];
  const char* amount;  // 12 bytes, or null
  char type[2];        // "%02d", or zero
  bool found;
  long long recNo;
  DynData* into;       // where the match goes, or null
};

// Returning true moves the walk on to the next record; false ends it, so the earliest match wins.
bool MatchVisitor(const DynData& rec, long long recNo, void* ctx) {
  Match* m = (Match*)ctx;
  if (memcmp(rec.resF011, m->trace, 6) != 0) return true;
  if (m->amount != nullptr && memcmp(rec.resF004, m->amount, 12) != 0) return true;
  if (m->type[0] != 0 && memcmp(rec.resF000, m->type, 2) != 0) return true;
  m->found = true;
  m->recNo = recNo;
  if (m->into != nullptr) memcpy(m->into, &rec, sizeof rec);
  return false;
}

// The last whole record into dynData.
int LoadLastRecord() {
  FILE* f = fopen(gsTRADELOG, "rb");
  if (f == nullptr) return TRADELOG_MISSING;
  long long len = OpenFileLength(f);
  if (len < 0) {
    fclose(f);
    return TRADELOG_NO_SEEK;
  }
  // The division drops a torn tail: were records 1000 bytes, a length of 2500 would give 2, and
  // the read would start at 1000.
  long long count = len / kRec;
  if (count == 0) {
    fclose(f);
    return TRADELOG_NOT_FOUND;
  }
  if (SeekTo(f, (count - 1) * kRec) != 0) {
    fclose(f);
    return TRADELOG_NO_SEEK;
  }
  static DynData rec;
  size_t got = fread(&rec, 1, sizeof rec, f);
  fclose(f);
  // The record is read into a scratch copy first, so a short read leaves dynData and giRecNo as
  // they were.
  if (got != sizeof rec) return TRADELOG_NO_READ;
  memcpy(&dynData, &rec, sizeof rec);
  giRecNo = (int)count;
  return TRADELOG_FOUND;
}

}  // namespace

long long WalkTradeLog(TradeLogVisitor visit, void* ctx) {
  FILE* f = fopen(gsTRADELOG, "rb");
  if (f == nullptr) return -1;
  // setvbuf has to come before the first read, and the buffer must outlive the stream. Buffer and
  // record are static and shared by every walk, so a visitor must not start another one.
  static char buffer[kReadBuffer];
  setvbuf(f, buffer, _IOFBF, sizeof buffer);
  static DynData rec;
  long long n = 0;
  size_t got;
  while ((got = fread(&rec, 1, sizeof rec, f)) == sizeof rec) {
    ++n;
    if (!visit(rec, n, ctx)) break;
  }
  // A clean end gives 0 and a stop by the visitor leaves a full record's size, so just a torn tail
  // is reported.
  if (got > 0 && got < sizeof rec) {
    LOG_ERROR(kTag, "journal %s ends in a partial record of %u bytes: skipped", gsTRADELOG, (unsigned)got);
  }
  fclose(f);
  return n;
}

long long TradeLogCount(void) {
  FILE* f = fopen(gsTRADELOG, "rb");
  if (f == nullptr) return -1;
  long long len = OpenFileLength(f);
  fclose(f);
  return len < 0 ? 0 : len / kRec;
}

int WriteTradeLog(void) {
  dynData.void_flag = 0;
  memcpy(dynData.casher, gsInData.casher, sizeof dynData.casher);
  LOG_INFO(kTag, "gsTRADELOG = %s", gsTRADELOG);
  // Append mode creates a missing journal and puts each write at the end of the file, wherever
  // that is after a cut.
  FILE* f = fopen(gsTRADELOG, "a+b");
  if (f == nullptr) {
    LOG_ERROR(kTag, "journal %s cannot be opened: trade %.6s not journaled", gsTRADELOG, dynData.resF011);
    return 0;
  }
  long long len = OpenFileLength(f);
  if (len > 0 && len % kRec != 0) {
    // Cutting to a whole multiple keeps the new record on its boundary: with 1000-byte records,
    // 2500 becomes 2000.
    long long whole = len - len % kRec;
    LOG_ERROR(kTag, "journal %s ends in a partial record of %lld bytes: cut back to %lld", gsTRADELOG,
              len % kRec, whole);
    if (TruncateOpenFile(f, whole) == 0) len = whole;
  }
  size_t put = fwrite(&dynData, 1, sizeof dynData, f);
  // fwrite may only fill the stream's buffer; the flush brings a write error out here, while the
  // old length is still known.
  bool ok = put == sizeof dynData && fflush(f) == 0;
  if (!ok && len >= 0) {
    LOG_ERROR(kTag, "journal append of trade %.6s failed after %u bytes: cut back to %lld", dynData.resF011,
              (unsigned)put, len);
    TruncateOpenFile(f, len);
  }
  fclose(f);
  return 0;
}

int FindTradeLog(const char* trace) {
  // The last record is reached by a seek, without walking the journal.
  if (trace != nullptr && strncmp(trace, "000000", 6) == 0) return LoadLastRecord();
  Match m;
  memset(&m, 0, sizeof m);
  TraceKey(trace, m.trace);
  m.into = &dynData;
  if (WalkTradeLog(MatchVisitor, &m) < 0) return TRADELOG_MISSING;
  if (!m.found) return TRADELOG_NOT_FOUND;
  giRecNo = (int)m.recNo;
  return TRADELOG_FOUND;
}

int FindTradeLogAmount(const char* trace, const char* amount) {
  char key[12];
  memset(key, 0, sizeof key);
  // A null amount becomes twelve zero bytes that must still match; it does not switch the amount
  // test off.
  if (amount != nullptr) memcpy(key, amount, strnlen(amount, 12));
  Match m;
  memset(&m, 0, sizeof m);
  TraceKey(trace, m.trace);
  m.amount = key;
  m.into = &dynData;
  if (WalkTradeLog(MatchVisitor, &m) < 0) return TRADELOG_MISSING;
  if (!m.found) return TRADELOG_NOT_FOUND;
  giRecNo = (int)m.recNo;
  return TRADELOG_FOUND;
}

int TradeLogHasTrade(const char* trace, const char* amount, int tradeType) {
  char key[12];
  memset(key, 0, sizeof key);
  if (amount != nullptr) memcpy(key, amount, strnlen(amount, 12));
  Match m;
  memset(&m, 0, sizeof m);
  TraceKey(trace, m.trace);
  m.amount = key;
  char type[3];
  // The remainder keeps the text at two digits: 4 gives "04" and 128 gives "28".
  snprintf(type, sizeof type, "%02d", tradeType % 100);
  memcpy(m.type, type, 2);
  WalkTradeLog(MatchVisitor, &m);
  // A journal that cannot be opened also answers 0, since found was never set.
  return m.found ? 1 : 0;
}

int MarkTradeVoided(int recNo) {
  static DynData rec;
  LOG_INFO(kTag, "girecno　BTYPE_VOID_SALE　=%d", recNo);
  if (recNo <= 0) return -4;
  int rc = pfread(gsTRADELOG, recNo, &rec, (int)sizeof rec);
  if (rc != 0) {
    LOG_ERROR(kTag, "journal record %d not read: %d", recNo, rc);
    return rc;
  }
  // The whole record is read, changed in this one field and written back under the same number, so
  // its other fields keep their values.
  rec.void_flag = 1;
  rc = pfwrite(gsTRADELOG, recNo, &rec, (int)sizeof rec);
  if (rc != 0) LOG_ERROR(kTag, "journal record %d not marked: %d", recNo, rc);
  return rc;
}
