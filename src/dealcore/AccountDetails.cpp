// Account details of reply field 63: a two-digit entry count, then entries of 156 characters (a
// two-digit name length, the name, a 20-character account, amounts of 12 characters from entry
// offset 42 on). Only the count and the amounts the trade types use leave this file.
#include <string.h>

#include "EngineGlobals.h"
#include "NoteLog.h"
#include "TradeFlow.h"

namespace {

const char kTag[] = "SALE";

enum { kEntrySize = 156, kAmountAt = 42, kAmountLen = 12, kAccountLen = 20, kMaxEntries = 99 };

struct AccountEntry {
  char name[100];
  char account[kAccountLen + 1];
  char amount[kAmountLen + 1];
};

AccountEntry gEntries[kMaxEntries];
int gEntryCount;

int TwoDigits(const char* p) {
  if (p[0] < '0' || p[0] > '9' || p[1] < '0' || p[1] > '9') return -1;
  return (p[0] - '0') * 10 + (p[1] - '0');
}

// One entry at p (n characters left); false when it does not fit.
bool ReadEntry(const char* p, int n, AccountEntry* e) {
  memset(e, 0, sizeof *e);
  if (n < kAmountAt + kAmountLen) return false;
  int nameLen = TwoDigits(p);
  if (nameLen < 0 || 2 + nameLen + kAccountLen > kAmountAt + kAmountLen) nameLen = 0;
  memcpy(e->name, p + 2, (size_t)nameLen < sizeof e->name ? (size_t)nameLen : sizeof e->name - 1);
  memcpy(e->account, p + 2 + nameLen, kAccountLen);
  memcpy(e->amount, p + kAmountAt, kAmountLen);
  return true;
}

}  // namespace

void ClearAccountDetails(void) {
  memset(gEntries, 0, sizeof gEntries);
  gEntryCount = 0;
}

int AccountEntryCount(void) { return gEntryCount; }

void ParseAccountDetails(int tradeType) {
  ClearAccountDetails();
  int len = dynData.lenF063;
  if (len < 0) len = 0;
  if (len > (int)sizeof dynData.resF063) len = (int)sizeof dynData.resF063;
  if (len >= 2) memcpy(dynData.acct_count, dynData.resF063, 2);
  int count = len >= 2 ? TwoDigits(dynData.resF063) : -1;
  if (count < 0) {
    LOG_WARN(kTag, "account details without an entry count (%d characters)", len);
    count = 0;
  }
  const char* p = dynData.resF063 + 2;
  int left = len - 2;
  for (int i = 0; i < count && i < kMaxEntries && left > 0; ++i) {
    if (!ReadEntry(p, left, &gEntries[gEntryCount])) break;
    ++gEntryCount;
    p += kEntrySize;
    left -= kEntrySize;
  }
  if (gEntryCount < count) LOG_WARN(kTag, "account details announce %d entries, %d read", count, gEntryCount);
  if (tradeType == 2) {
    memcpy(gsInData.amount, dynData.resF004, sizeof dynData.resF004);
    gsInData.amount[12] = '\0';
  } else if (tradeType == 1 && gEntryCount > 0) {
    memcpy(gsInData.amount, gEntries[gEntryCount - 1].amount, kAmountLen);
    gsInData.amount[12] = '\0';
  }
}
