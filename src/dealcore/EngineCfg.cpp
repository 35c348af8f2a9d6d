// InitCfg: the 26 keys of section TERMINF into gsTerm, with their defaults, limits and codes.
// Pure code over the settings reader.
#include "EngineCfg.h"

#include <limits.h>
#include <string.h>

#include "CfgFile.h"
#include "EngineGlobals.h"
#include "NoteLog.h"
#include "Paths.h"
#include "TextUtil.h"

namespace {

// Loads the terminal settings into gsTerm in a fixed order. InitCfg leans on two kinds of helper:
// the required ones log a failure and return the key's own code, which InitCfg passes straight on,
// while the optional ones put a default in place of a missing key. As gsTerm is cleared first and
// filled step by step, it is complete only after INITCFG_OK.
const char kTag[] = "SALE";
const char kSection[] = "TERMINF";

enum { kValueCap = 256 };

// 0 and the trimmed value, or the reader's failure (the key counts as missing).
int ReadTrimmed(const char* key, char* value) {
  value[0] = '\0';
  int rc = GetCfgItemN(gsPOSINI, kSection, key, value, kValueCap);
  if (rc != 0) return rc;
  TrimSpaces(value);
  return 0;
}

// Copies at most max bytes, never splitting a double-byte GBK character; terminated.
void CopyGbk(char* out, const char* in, int max) {
  int i = 0;
  while (in[i] != '\0') {
    // A byte from 0x81 up leads a double-byte character and is taken together with the byte after
    // it.
    int step = ((unsigned char)in[i] >= 0x81 && in[i + 1] != '\0') ? 2 : 1;
    // With max 5 and three double-byte characters, the copy stops after 4 bytes. out needs max + 1
    // bytes.
    if (i + step > max) break;
    i += step;
  }
  memcpy(out, in, (size_t)i);
  out[i] = '\0';
}

// Copies the first n characters (or fewer); terminated.
void CopyFirst(char* out, const char* in, int n) {
  int len = (int)strnlen(in, (size_t)n);
  memcpy(out, in, (size_t)len);
  out[len] = '\0';
}

// A required text of at most max characters.
int RequiredText(const char* key, const char* missingLog, int code, char* out, int max) {
  char v[kValueCap];
  if (ReadTrimmed(key, v) != 0) {
    LOG_ERROR(kTag, "%s", missingLog);
    return code;
  }
  int len = (int)strlen(v);
  // Required texts are refused rather than cut, as a shortened address or terminal number would be
  // a different one.
  if (len > max) {
    LOG_ERROR(kTag, "%s has %d characters, at most %d are allowed", key, len, max);
    return code;
  }
  memcpy(out, v, (size_t)len + 1);
  return 0;
}

// A required number; a null missingLog logs the reader's result instead.
int RequiredDecimal(const char* key, const char* missingLog, int code, int32_t* out) {
  char v[kValueCap];
  // Read without trimming, because CfgDecimal skips leading blanks and stops at the first
  // character that is no digit.
  int rc = GetCfgItemN(gsPOSINI, kSection, key, v, kValueCap);
  if (rc != 0) {
    if (missingLog) {
      LOG_ERROR(kTag, "%s", missingLog);
    } else {
      LOG_ERROR(kTag, "GetCfgItem return= %d", rc);
    }
    return code;
  }
  *out = CfgDecimal(v);
  return 0;
}

// The fallback stands in only for a key that cannot be read; a value without digits gives 0.
int OptionalDecimal(const char* key, int fallback) {
  char v[kValueCap];
  if (GetCfgItemN(gsPOSINI, kSection, key, v, kValueCap) != 0) return fallback;
  return CfgDecimal(v);
}

// A value that is blank after trimming gives '\0', not the fallback.
char OptionalFirstChar(const char* key, char fallback) {
  char v[kValueCap];
  if (ReadTrimmed(key, v) != 0) return fallback;
  return v[0];
}

void OptionalGbkText(const char* key, const char* fallback, char* out, int max) {
  char v[kValueCap];
  CopyGbk(out, ReadTrimmed(key, v) == 0 ? v : fallback, max);
}

}  // namespace

// " -12x" gives -12: blanks are skipped, one sign is taken, and reading ends at the first
// non-digit.
int CfgDecimal(const char* text) {
  const char* p = text;
  while (*p == ' ' || *p == '\t') ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  long long value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + (*p - '0');
    // Held one above INT_MAX, so further digits cannot overflow the sum while INT_MIN stays
    // reachable: "-2147483648" is exact, and the same digits without the sign end at 2147483647.
    if (value > (long long)INT_MAX + 1) value = (long long)INT_MAX + 1;
  }
  if (negative) value = -value;
  if (value > INT_MAX) value = INT_MAX;
  if (value < INT_MIN) value = INT_MIN;
  return (int)value;
}

int InitCfg(void) {
  // Besides dropping the previous values, this supplies the terminators of fields that are filled
  // byte by byte.
  memset(&gsTerm, 0, sizeof gsTerm);
  char v[kValueCap];
  int rc;

  if ((rc = RequiredDecimal("PIN_COM", "No Found PIN_COM", INITCFG_NO_PIN_COM, &gsTerm.pin_com)) != 0) return rc;
  if ((rc = RequiredText("HOST_IP", "No Found HOSTIP", INITCFG_NO_HOST_IP, gsTerm.host_ip, 23)) != 0) return rc;
  if ((rc = RequiredDecimal("HOST_PORT", "No Found HOST_PORT", INITCFG_NO_HOST_PORT, &gsTerm.host_port)) != 0)
    return rc;
  if ((rc = RequiredText("TERM_ID", "No Found TERM_ID", INITCFG_NO_TERM_ID, gsTerm.TerminalNumber, 19)) != 0)
    return rc;
  if ((rc = RequiredText("MCHT_ID", "No Found MCHT_ID", INITCFG_NO_MCHT_ID, gsTerm.mcht_id, 19)) != 0) return rc;
  gsTerm.enablewk = OptionalFirstChar("ENABLEWK", '0');
  if (ReadTrimmed("BATCH_NO", v) != 0) {
    LOG_ERROR(kTag, "No Found BATCHNO");
    return INITCFG_NO_BATCH_NO;
  }
  // Keeps six characters at most, the width of the batch number.
  CopyFirst(gsTerm.sbatchno, v, 6);
  if (ReadTrimmed("STANS", v) != 0) {
    LOG_ERROR(kTag, "No Found STANS");
    return INITCFG_NO_STANS;
  }
  CopyFirst(gsTerm.stan, v, 6);
  if (ReadTrimmed("CASHER", v) == 0) {
    CopyFirst(gsTerm.casher_id, v, 8);
  } else {
    // Eight blanks keep the field at its full width; the zero after them comes from the memset.
    memset(gsTerm.casher_id, ' ', 8);
  }
  gsTerm.paper = OptionalFirstChar("PAPER", '2');
  OptionalGbkText("CUST_NAME", "Velmora特约商户POS签购单", gsTerm.cust_name, 99);
  gsTerm.timeout = ReadTrimmed("TIME_OUT", v) == 0 ? CfgDecimal(v) : 60;
  // Fixed here, not read from the settings.
  gsTerm.comm_flag[0] = '0';
  OptionalGbkText("MCHT_NAME", "商户名", gsTerm.mcht_name, 511);
  OptionalGbkText("MCHT_E_NAME", "英文商户名", gsTerm.mcht_e_name, 511);
  // Only the first character counts and is taken as a digit, so "2" gives 2.
  gsTerm.pin_format = GetCfgItemN(gsPOSINI, kSection, "PIN_FORMAT_USED", v, kValueCap) == 0 ? v[0] - '0' : 1;
  gsTerm.encrypt_method =
      GetCfgItemN(gsPOSINI, kSection, "ENCRYPTION_METHOD_USED", v, kValueCap) == 0 ? v[0] - '0' : 0;
  if (ReadTrimmed("TPDU", v) == 0) {
    CopyFirst(gsTerm.tpdu, v, 10);
  } else {
    CopyFirst(gsTerm.tpdu, "6000030000", 10);
  }
  gsTerm.print_format = OptionalDecimal("giPrintFormat", 0);
  gsTerm.print_one_rows = OptionalDecimal("giPrintOneRows", 9);
  gsTerm.print_two_rows = OptionalDecimal("giPrintTwoRows", 9);
  gsTerm.print_three_rows = OptionalDecimal("giPrintThreeRows", 0);
  gsTerm.print_left = OptionalDecimal("giPrintLeft", 0);
  gsTerm.english_flag = OptionalDecimal("PrntEnglishFlag", 0);
  if (GetCfgItemN(gsPOSINI, kSection, "VER", v, kValueCap) == 0) {
    CopyFirst(gsTerm.ver, v, 4);
  } else {
    CopyFirst(gsTerm.ver, "0808", 4);
  }
  // The two reversal counters are required but read last, so when one is missing the fields above
  // are already filled. With no message of its own, the log gets the reader's result.
  if ((rc = RequiredDecimal("MAX_RVS", nullptr, INITCFG_NO_MAX_RVS, &gsTerm.maxReversalTime)) != 0)
    return rc;
  if ((rc = RequiredDecimal("CUR_RVS", nullptr, INITCFG_NO_CUR_RVS, &gsTerm.curReversalTime)) != 0)
    return rc;
  return INITCFG_OK;
}
