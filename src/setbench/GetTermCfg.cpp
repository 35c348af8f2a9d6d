// The tool's readers over gsPOSINI and the diagnostic read of the terminal settings. Key names
// only ever reach the log: some of these settings are card data and (encrypted) keys.
#include "GetTermCfg.h"

#include <stdio.h>

#include "NoteLog.h"
#include "Wipe.h"

// Binds the common settings readers to gsPOSINI and uses them to check the terminal settings one
// by one at start-up. ReadConfig walks a table of keys, stops at the first one that fails and logs
// its name; LeadingNumber turns setting texts into numbers for the pages and the function checks.
char gszConfigFile[KIVO_PATH_MAX];

namespace {

const char kTag[] = "TOOL";
const char kTerminal[] = "TERMINF";

struct ConfigKey {
  const char* key;
  int size;  // 0: a number; else a text shorter than size bytes
};

// Sizes count the terminating zero: TERM_ID with 9 accepts at most 8 characters.
const ConfigKey kConfigKeys[] = {
    {"PIN_COM", 0},     {"PIN_TYPE", 0},      {"MK_INDEX", 0},     {"PIN_INDEX", 0},    {"MAC_INDEX", 0},
    {"PRT_DEV", 6},     {"HOST_IP", 17},      {"HOST_PORT", 0},    {"TERM_ID", 9},      {"MCHT_NAME", 31},
    {"MCHT_ID", 16},    {"PRINT_TITLE", 41},  {"BATCH_NO", 7},     {"TRANS", 7},        {"RPT_TRAN", 7},
    {"PAPER", 0},       {"TPDU", 11},         {"TRACK2", 37},      {"CARD_PWD", 7},     {"TIME_OUT", 0},
    {"MAX_RVS", 0},     {"CUR_RVS", 0},       {"RSP_LINE", 0},     {"APP_TITLE", 51},   {"WORK_DIR", 260},
    {"LOGIN_DATE", 9},  {"SETTLE_DATE", 9},   {"PIN_KEY", 33},     {"MAC_KEY", 33},
};
static_assert(sizeof kConfigKeys / sizeof kConfigKeys[0] == 29, "ReadConfig checks 29 settings");

}  // namespace

// The extra first argument selects the common overload, so this is no recursion.
int ReadStrItem(const char* section, const char* key, char* out) {
  return ReadStrItem(gsPOSINI, section, key, out);
}

int ReadStrItemMax(const char* section, const char* key, char* out, int size) {
  return ReadStrItemMax(gsPOSINI, section, key, out, size);
}

int ReadIntItem(const char* section, const char* key, int* out) { return ReadIntItem(gsPOSINI, section, key, out); }

int ReadConfig() {
  // Opened only to learn whether the file exists; the readers below take the path, not this
  // handle.
  FILE* f = fopen(gsPOSINI, "rb");
  if (f) fclose(f);
  if (!f) {
    LOG_ERROR(kTag, "配置文件不存在%s", gsPOSINI);
    return -1;
  }
  for (const ConfigKey& k : kConfigKeys) {
    char text[CFG_ITEM_TEXT_BUF];
    int number = 0;
    int rc = k.size ? ReadStrItemMax(kTerminal, k.key, text, k.size) : ReadIntItem(kTerminal, k.key, &number);
    // Wiped before the result is looked at, so neither outcome leaves a card or key text on the
    // stack.
    WipeSecret(text, sizeof text);
    if (rc != 0) {
      LOG_ERROR(kTag, "ReadIntItem %s error", k.key);
      return -1;
    }
  }
  return 0;
}

// Stops at the first character that is no digit: "12ab" gives 12, while "ab", " 5", an empty text
// and null give 0.
int LeadingNumber(const char* text) {
  long value = 0;
  for (const char* p = text; p && *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + (*p - '0');
    if (value > 999999999) return 999999999;
  }
  return (int)value;
}
