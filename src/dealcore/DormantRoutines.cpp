// Dormant readers and look-ups: the track-data file, processes and threads, the track parser's
// variants, reprints by other keys, the journal listing, the totals of another folder's journal,
// more account-detail readers, and the empty routine.
#include <windows.h>

#include <tlhelp32.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "CardMask.h"
#include "Dormant.h"
#include "EngineCfg.h"
#include "EngineGlobals.h"
#include "EngineLibs.h"
#include "Input.h"
#include "NoteLog.h"
#include "Paths.h"
#include "ProcessFind.h"
#include "Receipt.h"
#include "SettleData.h"
#include "TimeUtil.h"
#include "Track2.h"
#include "TradeFlow.h"
#include "TradeLog.h"

namespace {

// Reads track data, looks up processes and threads, reprints and lists journal records, and
// extracts account details from field 63. Both reprints go through ReprintWith, which loads the
// settings, lets a finder locate the record and rebuilds gsInData from dynData before writing the
// receipt. The listing hands ListRecord to the journal walk and collects its sums in a Listing.
// The field 63 readers rely on EntryCount to keep their loops inside the received data.
const char kTag[] = "SALE";

enum { kTrack2Max = 37, kTrack3Max = 104, kEntrySize = 156, kAmountAt = 42 };

// One piece of the track-data line up to its '?': false when it is empty or too long.
bool TakeTrack(const std::string& piece, size_t max, char* out, int* len) {
  // A piece without '?' is taken whole, because substr then runs to the end.
  std::string t = piece.substr(0, piece.find('?'));
  // max leaves out the terminator, so out needs max + 1 bytes.
  if (t.empty() || t.size() > max) return false;
  memcpy(out, t.data(), t.size());
  out[t.size()] = '\0';
  *len = (int)t.size();
  return true;
}

// Reads fixed-width fields that have no terminator: it stops after n characters or at the first
// non-digit, and gives 0 when there is no digit at the start.
long Digits(const char* p, size_t n) {
  long v = 0;
  for (size_t i = 0; i < n && p[i] >= '0' && p[i] <= '9'; ++i) v = v * 10 + (p[i] - '0');
  return v;
}

// Trusts the two-digit count only as far as whole entries were received: "05" in a field of 320
// bytes gives (320 - 2) / 156 = 2. Without two leading digits the result is -1, which makes the
// callers' loops run zero times.
int EntryCount(const DynData* reply) {
  int len = reply->lenF063 < 0 ? 0 : reply->lenF063;
  if (len > (int)sizeof reply->resF063) len = (int)sizeof reply->resF063;
  if (len < 2 || reply->resF063[0] < '0' || reply->resF063[0] > '9' || reply->resF063[1] < '0' ||
      reply->resF063[1] > '9')
    return -1;
  int count = (int)Digits(reply->resF063, 2);
  int fit = (len - 2) / kEntrySize;
  return count < fit ? count : fit;
}

// Binds, reads the settings, runs find and the reprint; the shared frame of the two reprints.
int ReprintWith(bool (*find)(const char*, const char*), const char* trace, const char* amount, char* rspcode) {
  int rc = myloaddll();
  if (rc == BIND_OK) rc = InitCfg();
  // A failed binding and unusable settings both end as "Y3"; the libraries are released on this
  // path as well.
  if (rc != 0) {
    memcpy(rspcode, "Y3", 3);
    myfreedll();
    return -1;
  }
  // The finder must leave its record in dynData, since everything below is taken from there.
  if (!find(trace, amount)) {
    memcpy(rspcode, "Y4", 3);
    myfreedll();
    return -1;
  }
  // Cleared so that nothing of an earlier trade shows up on the reprint.
  memset(&gsInData, 0, sizeof gsInData);
  gsInData.tratype = (int32_t)Digits(dynData.resF000, 2);
  memcpy(gsInData.casher, dynData.casher, sizeof dynData.casher);
  memcpy(gsInData.orgno, dynData.resF061, 6);
  memcpy(gsInData.old_reference, dynData.resF061, 12);
  memcpy(gsInData.old_date, dynData.resF061 + 12, 4);
  // Only the value 1 selects the fixed layout; any other value uses the template.
  if (gsTerm.print_format == 1) {
    WriteFixedReceipt(1);
  } else {
    PrintTemplateReceipt(1, RECEIPT_TRADE);
  }
  myfreedll();
  memcpy(rspcode, "00", 3);
  return 0;
}

// These two wrappers give the journal searches one signature, so ReprintWith can take either;
// FindLast ignores its arguments.
bool FindByTraceAndAmount(const char* trace, const char* amount) { return FindTradeLogAmount(trace, amount) == 1; }
bool FindLast(const char*, const char*) { return FindTradeLog("000000") == TRADELOG_FOUND; }

// The context of one listing, handed to ListRecord through the walk's void pointer.
// WriteJournalListing opens and closes f; the sums are in fen.
struct Listing {
  FILE* f;
  std::string margin;
  bool summary;
  long long saleCount, saleFen, voidCount, voidFen;
};

const char* ListingTypeName(const DynData& r) {
  if (memcmp(r.resF000, "01", 2) == 0) return "消费(SALE)";
  if (memcmp(r.resF000, "02", 2) == 0) return "撤销(VOID)";
  if (memcmp(r.resF000, "10", 2) == 0) return "退货(REFUND)";
  return "错误";
}

// Expects an amount that is not negative: 12345 gives "123.45" and 5 gives "0.05". The minus of
// voids and refunds is printed by the callers.
std::string Yuan(long long fen) {
  char t[32];
  snprintf(t, sizeof t, "%lld.%02lld", fen / 100, fen % 100);
  return t;
}

// Adds one record to the sums and, for the full listing, prints its lines. Voids ("02") and
// refunds ("10") share one count and sum; a type other than these and "01" is printed as an error
// and enters no sum.
bool ListRecord(const DynData& r, long long, void* ctx) {
  Listing* l = (Listing*)ctx;
  long long fen = Digits(r.resF004, sizeof r.resF004);
  bool credit = memcmp(r.resF000, "02", 2) == 0 || memcmp(r.resF000, "10", 2) == 0;
  if (credit) {
    ++l->voidCount;
    l->voidFen += fen;
  } else if (memcmp(r.resF000, "01", 2) == 0) {
    ++l->saleCount;
    l->saleFen += fen;
  }
  // The summary needs only the sums, which are already updated at this point.
  if (l->summary) return true;
  // card holds 19 characters and a zero, so the stored length is forced into 0 to 19 first.
  int n = r.lenF002 < 0 ? 0 : (r.lenF002 > 19 ? 19 : r.lenF002);
  char card[20] = {0};
  getstarcard(r.resF002, n, card);
  const char* m = l->margin.c_str();
  fprintf(l->f, "%s%s\n", m, ListingTypeName(r));
  fprintf(l->f, "%s%s\n", m, card);
  fprintf(l->f, "%s%.6s\n", m, r.resF011);
  fprintf(l->f, "%s%.15s\n", m, r.casher);
  fprintf(l->f, "%s%s%s\n", m, credit ? "-" : "", Yuan(fen).c_str());
  // Only a mark on the listing: void_flag plays no part in the sums above, so a voided sale still
  // counts as a sale.
  if (r.void_flag) fprintf(l->f, "%s[已撤消]\n", m);
  return true;
}

}  // namespace

// Cuts the line at the separators, skips empty pieces and keeps the first two. ";1234=99?+567?"
// gives track 2 "1234=99" and track 3 "567"; the leading ';' only produces an empty piece. The
// order alone decides which track a piece is, not the separator before it.
int ReadTrackDataFile(char* track2, int* len2, char* track3, int* len3) {
  *len2 = *len3 = 0;
  track2[0] = track3[0] = '\0';
  FILE* f = fopen("trackdata", "r");
  if (f == nullptr) return -1;
  char line[512] = "";
  bool read = fgets(line, sizeof line, f) != nullptr;
  fclose(f);
  // The line ending goes first, so that a blank line counts as empty.
  line[strcspn(line, "\r\n")] = '\0';
  if (!read || line[0] == '\0') return -1;
  std::string pieces[2];
  int found = 0;
  std::string s = line;
  size_t start = 0;
  while (start <= s.size() && found < 2) {
    size_t cut = s.find_first_of("+;", start);
    std::string piece = s.substr(start, cut == std::string::npos ? std::string::npos : cut - start);
    if (!piece.empty()) pieces[found++] = piece;
    if (cut == std::string::npos) break;
    start = cut + 1;
  }
  bool have2 = found > 0 && TakeTrack(pieces[0], kTrack2Max, track2, len2);
  bool have3 = found > 1 && TakeTrack(pieces[1], kTrack3Max, track3, len3);
  // One usable track is enough; the other then has length 0 and an empty text.
  return have2 || have3 ? 0 : -2;
}

unsigned long FindProcessId(const char* name) {
  long pid = FindProcessByName(name, nullptr, kTag);
  return pid < 0 ? 0 : (unsigned long)pid;
}

unsigned long FirstThreadId(unsigned long pid) {
  // A thread snapshot covers the whole system whatever process id is passed, so the loop has to
  // compare the owner itself.
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snap == INVALID_HANDLE_VALUE) return 0;
  THREADENTRY32 t;
  // Thread32First fails unless dwSize is set beforehand.
  t.dwSize = sizeof t;
  unsigned long id = 0;
  for (BOOL ok = Thread32First(snap, &t); ok && id == 0; ok = Thread32Next(snap, &t))
    if (t.th32OwnerProcessID == pid) id = t.th32ThreadID;
  CloseHandle(snap);
  return id;
}

int ParseTrack2ToGlobals(const char* entry) {
  char code[TRACK2_CODE_BUF], track[TRACK2_BUF], card[CARDNO_DIGITS_BUF];
  int r = ParseTrack2(entry, code, track, card);
  memset(gsInData.rspcode, 0, sizeof gsInData.rspcode);
  memcpy(gsInData.rspcode, code, 2);
  // The code is stored for every outcome, but the track and card globals change only on success
  // and otherwise keep their earlier contents.
  if (r == 0) {
    snprintf(gszTrack2Text, sizeof gszTrack2Text, "%s", track);
    snprintf(gszTrackCardNo, sizeof gszTrackCardNo, "%s", card);
  }
  return r;
}

int ParseLengthPrefixedTrack(const unsigned char* buf, int size, char* code, char* track, char* cardno) {
  char entry[TRACK2_TEXT_BUF] = "";
  if (buf != nullptr && size > 0) {
    int n = buf[0];
    // The length byte is limited to the bytes that really follow it and then to the local buffer:
    // a first byte of 40 with size 11 copies at most 10. A null or empty buffer is parsed as an
    // empty entry.
    if (n > size - 1) n = size - 1;
    if (n > (int)sizeof entry - 1) n = (int)sizeof entry - 1;
    memcpy(entry, buf + 1, (size_t)n);
    entry[n] = '\0';
  }
  return ParseTrack2(entry, code, track, cardno);
}

int ReprintByTraceAndAmount(const char* trace, const char* amount, char* rspcode) {
  return ReprintWith(FindByTraceAndAmount, trace, amount, rspcode);
}

int ReprintLastRecord(char* rspcode) { return ReprintWith(FindLast, nullptr, nullptr, rspcode); }

int WriteJournalListing(int summary) {
  // The heading, margin and trailing rows all come from gsTerm, so the settings are loaded first.
  if (InitCfg() != 0) return -1;
  Listing l = {};
  l.summary = summary != 0;
  // print_left is a column counted from 1: 5 gives four blanks, 0 and 1 give none.
  int margin = gsTerm.print_left - 1;
  l.margin.assign(margin > 0 ? (size_t)margin : 0, ' ');
  l.f = fopen(gsReceiptTxt, "w");
  if (l.f == nullptr) return -1;
  const char* m = l.margin.c_str();
  fprintf(l.f, summary ? "%s          交易汇总表\n" : "%s          交易流水表\n", m);
  char now[21] = "";
  GetCurDateTime(now);
  fprintf(l.f, "%s商户名称:%s\n", m, gsTerm.mcht_name);
  fprintf(l.f, "%s商户号:%s\n", m, gsTerm.mcht_id);
  fprintf(l.f, "%s终端号:%s\n", m, gsTerm.TerminalNumber);
  fprintf(l.f, "%s批次号:%s\n", m, gsTerm.sbatchno);
  fprintf(l.f, "%s日期时间:%s\n", m, now);
  // Must run before the totals are printed, because ListRecord fills them.
  WalkTradeLog(ListRecord, &l);
  fprintf(l.f, "%s消费笔数:%03lld 消费金额:%s\n", m, l.saleCount, Yuan(l.saleFen).c_str());
  fprintf(l.f, "%s撤消笔数:%03lld 撤消金额:-%s\n", m, l.voidCount, Yuan(l.voidFen).c_str());
  fprintf(l.f, "%s    ***打印完毕***\n", m);
  // At most 100 empty lines, however large the setting is.
  for (int i = 0; i < gsTerm.print_three_rows && i < 100; ++i) fputc('\n', l.f);
  // Buffered text may reach the disk only now, so the result of closing decides success.
  return fclose(l.f) == 0 ? 0 : -1;
}

// Points the global gsTRADELOG at the other folder for the length of one GetSettleSums call, then
// restores it. Nothing else may use that path meanwhile. A path too long for the buffer is not
// tried and gives SETTLE_NO_JOURNAL.
int SettleSumsOfFolder(const char* folder) {
  char saved[KIVO_PATH_MAX];
  memcpy(saved, gsTRADELOG, sizeof saved);
  size_t n = folder ? strlen(folder) : 0;
  const char* sep = n > 0 && folder[n - 1] == '\\' ? "" : "\\";
  int w = snprintf(gsTRADELOG, sizeof gsTRADELOG, "%s%stradelog", folder ? folder : "", sep);
  int rc = (w < 0 || w >= (int)sizeof gsTRADELOG) ? SETTLE_NO_JOURNAL : GetSettleSums();
  memcpy(gsTRADELOG, saved, sizeof saved);
  return rc;
}

int ReadAccountDetailsCredit(const DynData* reply, long long* totalFen) {
  int count = EntryCount(reply);
  *totalFen = 0;
  // Amounts start at 2 + 42 = 44 for the first entry and 156 bytes further on for each next one.
  for (int i = 0; i < count; ++i) *totalFen += Digits(reply->resF063 + 2 + i * kEntrySize + kAmountAt, 12);
  return count;
}

// Each entry begins with a two-digit name length, which is cut to 20 to leave room for the
// terminator. The returned count may exceed maxNames, so a caller must not read more than maxNames
// names.
int ReadAccountDetailsList(const DynData* reply, char names[][21], int maxNames) {
  int count = EntryCount(reply);
  for (int i = 0; i < count && i < maxNames; ++i) {
    const char* e = reply->resF063 + 2 + i * kEntrySize;
    int len = (int)Digits(e, 2);
    if (len > 20) len = 20;
    memcpy(names[i], e + 2, (size_t)len);
    names[i][len] = '\0';
  }
  return count;
}

int DormantNothing(void) { return 0; }
