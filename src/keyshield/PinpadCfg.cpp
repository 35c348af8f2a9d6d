// Reading and checking the PIN pad's 29 settings, in the order the table below gives. Pure
// code over the common settings reader; nothing here is cached between calls.
#include "PinpadCfg.h"

#include <stddef.h>
#include <stdio.h>
#include <string.h>

#include "CfgFile.h"
#include "NoteLog.h"
#include "Tdes.h"
#include "Trim.h"

namespace {

const char kTag[] = "PINPAD_SOFT";
const char kSection[] = "TERMINF";
enum { kLineBuf = 256 };

enum Kind { kInt, kStr, kStrMax };

struct Item {
  const char* key;
  Kind kind;
  size_t offset;
  int size;  // text field size
};

#define INT_ITEM(k, f) {k, kInt, offsetof(PinpadCfg, f), 0}
#define STR_ITEM(k, f) {k, sizeof(((PinpadCfg*)0)->f) > kLineBuf ? kStrMax : kStr, \
                        offsetof(PinpadCfg, f), (int)sizeof(((PinpadCfg*)0)->f)}

const Item kItems[] = {
    INT_ITEM("PIN_COM", pinCom),          INT_ITEM("PIN_TYPE", pinType),
    INT_ITEM("MK_INDEX", mkIndex),        INT_ITEM("PIN_INDEX", pinIndex),
    INT_ITEM("MAC_INDEX", macIndex),      STR_ITEM("PRT_DEV", prtDev),
    STR_ITEM("HOST_IP", hostIp),          INT_ITEM("HOST_PORT", hostPort),
    STR_ITEM("TERM_ID", termId),          STR_ITEM("MCHT_NAME", mchtName),
    STR_ITEM("MCHT_ID", mchtId),          STR_ITEM("PRINT_TITLE", printTitle),
    STR_ITEM("BATCH_NO", batchNo),        STR_ITEM("TRANS", trans),
    STR_ITEM("RPT_TRAN", rptTran),        INT_ITEM("PAPER", paper),
    STR_ITEM("TPDU", tpdu),               STR_ITEM("TRACK2", track2),
    STR_ITEM("CARD_PWD", cardPwd),        INT_ITEM("TIME_OUT", timeOut),
    INT_ITEM("MAX_RVS", maxRvs),          INT_ITEM("CUR_RVS", curRvs),
    INT_ITEM("RSP_LINE", rspLine),        STR_ITEM("APP_TITLE", appTitle),
    STR_ITEM("WORK_DIR", workDir),        STR_ITEM("LOGIN_DATE", loginDate),
    STR_ITEM("SETTLE_DATE", settleDate),  STR_ITEM("PIN_KEY", pinKey),
    STR_ITEM("MAC_KEY", macKey),
};
static_assert(sizeof kItems / sizeof kItems[0] == 29, "ReadConfig reads 29 settings");

// The trimmed value into buf (cap bytes); false when missing or empty.
bool ReadTrimmed(const char* path, const char* key, char* buf, size_t cap) {
  if (GetCfgItemN(path, kSection, key, buf, cap) != 0) return false;
  AllTrim(buf);
  return buf[0] != '\0';
}

bool CopyText(const char* value, char* out, int size) {
  size_t n = strlen(value);
  if (size <= 0 || n >= (size_t)size) return false;
  memcpy(out, value, n + 1);
  return true;
}

}  // namespace

int ReadIntItem(const char* path, const char* key, int* out) {
  char buf[kLineBuf];
  if (!ReadTrimmed(path, key, buf, sizeof buf)) return -1;
  long value = 0;
  for (const char* p = buf; *p; ++p) {
    if (*p < '0' || *p > '9') return -1;
    value = value * 10 + (*p - '0');
    if (value > PINPAD_INT_MAX) return -1;
  }
  *out = (int)value;
  return 0;
}

int ReadStrItem(const char* path, const char* key, char* out, int size) {
  char buf[kLineBuf];
  if (size > kLineBuf || !ReadTrimmed(path, key, buf, sizeof buf)) return -1;
  return CopyText(buf, out, size) ? 0 : -1;
}

int ReadStrItemMax(const char* path, const char* key, char* out, int size) {
  if (size <= 0 || !ReadTrimmed(path, key, out, (size_t)size)) return -1;
  return 0;
}

int ReadConfig(const char* path, PinpadCfg* cfg) {
  FILE* f = path ? fopen(path, "rb") : nullptr;
  if (!f) {
    LOG_ERROR(kTag, "配置文件不存在%s", path ? path : "");
    return -1;
  }
  fclose(f);
  PinpadCfg read;
  memset(&read, 0, sizeof read);
  char* base = (char*)&read;
  for (const Item& it : kItems) {
    int rc;
    if (it.kind == kInt)
      rc = ReadIntItem(path, it.key, (int*)(base + it.offset));
    else if (it.kind == kStr)
      rc = ReadStrItem(path, it.key, base + it.offset, it.size);
    else
      rc = ReadStrItemMax(path, it.key, base + it.offset, it.size);
    if (rc != 0) {
      LOG_ERROR(kTag, "ReadIntItem %s error", it.key);
      WipeSecret(&read, sizeof read);
      return -1;
    }
  }
  if (read.timeOut == 0 || read.timeOut > 998) read.timeOut = 60;
  if (read.maxRvs > 998) read.maxRvs = 3;
  if (read.curRvs > 998) read.curRvs = 0;
  *cfg = read;
  WipeSecret(&read, sizeof read);
  return 0;
}
