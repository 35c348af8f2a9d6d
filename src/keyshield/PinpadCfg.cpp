// Reading and checking the PIN pad's 29 settings, in the order the table below gives. Pure
// code over the common checked readers; nothing here is cached between calls.
#include "PinpadCfg.h"

#include <stddef.h>
#include <stdio.h>
#include <string.h>

#include "CfgItem.h"
#include "NoteLog.h"
#include "Wipe.h"

namespace {

const char kTag[] = "PINPAD_SOFT";
const char kSection[] = "TERMINF";

enum Kind { kInt, kStr };

// One row ties a key to its place in PinpadCfg, so a single loop can fill fields of both types
// through a base address and an offset.
struct Item {
  const char* key;
  Kind kind;
  size_t offset;
  int size;  // text field size
};

#define INT_ITEM(k, f) {k, kInt, offsetof(PinpadCfg, f), 0}
// The size comes from the field itself, so resizing it in PinpadCfg also moves the limit passed to
// ReadStrItemMax. The null pointer is never followed, as sizeof does not evaluate its operand.
#define STR_ITEM(k, f) {k, kStr, offsetof(PinpadCfg, f), (int)sizeof(((PinpadCfg*)0)->f)}

// Reading stops at the first key that fails, so this order decides which one the log names.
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
// Catches a row added or lost, but not a row that points at the wrong field.
static_assert(sizeof kItems / sizeof kItems[0] == 29, "ReadConfig reads 29 settings");

}  // namespace

// The open only proves that the file can be read; the item readers get the path, not this handle.
// Values collect in a local copy, so a failure at any key leaves *cfg as it was.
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
    int rc = it.kind == kInt ? ReadIntItem(path, kSection, it.key, (int*)(base + it.offset))
                             : ReadStrItemMax(path, kSection, it.key, base + it.offset, it.size);
    if (rc != 0) {
      LOG_ERROR(kTag, "ReadIntItem %s error", it.key);
      // Keys read before the failing one may already be in the copy, so it is wiped on this path
      // too.
      WipeSecret(&read, sizeof read);
      return -1;
    }
  }
  // TIME_OUT keeps 1 to 998, while 0 and 999 both become 60. For the two counters below 0 is a
  // valid value and stays.
  if (read.timeOut == 0 || read.timeOut > 998) read.timeOut = 60;
  if (read.maxRvs > 998) read.maxRvs = 3;
  if (read.curRvs > 998) read.curRvs = 0;
  *cfg = read;
  WipeSecret(&read, sizeof read);
  return 0;
}
