// The status report and the system's version text (see StatusReport.h). Log tag "CWelo".
#include "StatusReport.h"

#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "CString.h"
#include "NoteLog.h"
#include "Utf8Text.h"
#include "cJSON.h"

namespace {

// Builds the JSON status report and the texts that go into it. FormatStatusReport prints the whole
// object, measures the result and prints again with fewer members until it fits, so the limit
// applies to the escaped text as sent. GetOsVersionText asks Windows for its version and names it
// through OsVersionName's table.
const char kTag[] = "CWelo";

struct OsName {
  unsigned major, minor;
  const char* name;
};
const OsName kOsNames[] = {{4, 0, "win95"},        {4, 1, "win98"},   {4, 9, "win_me"},
                           {3, 51, "win_Nt_3_5"},  {5, 0, "win2000"}, {5, 1, "win_xp"},
                           {5, 2, "win2003"},      {6, 0, "vista"},   {6, 1, "win7"}};

// The report with the members allowed; null when out of memory.
char* Print(const StatusReportFields& f, const char* utf8Message, bool withMessage, bool withOs) {
  cJSON* root = cJSON_CreateObject();
  if (!root) return nullptr;
  char number[16];
  cJSON_AddStringToObject(root, "merchantNo", f.merchant ? f.merchant : "");
  cJSON_AddStringToObject(root, "terminalNo", f.terminal ? f.terminal : "");
  cJSON_AddStringToObject(root, "version", f.version ? f.version : "");
  if (f.downloadVersion) cJSON_AddStringToObject(root, "downloadVersion", f.downloadVersion);
  // A negative status is sent as 2. WeloMarkReported leaves -1 behind, so a status of 3 goes out
  // as "3" once and as "2" after a good reply.
  snprintf(number, sizeof number, "%d", f.status < 0 ? 2 : f.status);
  cJSON_AddStringToObject(root, "weloStatus", number);
  if (f.kivoStatus != KIVO_STATUS_NONE) {
    snprintf(number, sizeof number, "%d", f.kivoStatus);
    cJSON_AddStringToObject(root, "kivoStatus", number);
  }
  if (f.code && f.code[0] && f.code[0] != ' ') cJSON_AddStringToObject(root, "responseCode", f.code);
  if (withMessage) cJSON_AddStringToObject(root, "responseMsg", utf8Message);
  if (withOs && f.osVersion && f.osVersion[0]) cJSON_AddStringToObject(root, "osVersion", f.osVersion);
  char* text = cJSON_PrintUnformatted(root);
  cJSON_Delete(root);
  return text;
}

}  // namespace

int FormatStatusReport(const StatusReportFields& f, char* out, size_t cap) {
  if (!out || cap == 0) return 0;
  out[0] = '\0';
  bool withMessage = f.message && f.message[0] && f.message[0] != ' ';
  CString message;
  if (withMessage) {
    message = CString(f.message, 40);  // up to the first NUL or 40 bytes
    CString utf8 = message;
    // Converts a copy so that the log can show both forms. The 40-byte cut was made before this,
    // and UTF-8 can be longer: 20 two-byte GBK characters can become 60 bytes.
    AnsiToUtf8(utf8);
    LOG_DEBUG(kTag, "GBK sRspMsg:[%s],UTF-8 sRspMsgTmp:[%s]", (const char*)message, (const char*)utf8);
    message = utf8;
  }
  bool withOs = f.osVersion && f.osVersion[0];
  // The smaller of the buffer and the report limit, without the terminator: cap 512 gives 511, cap
  // 100 gives 99.
  size_t limit = cap - 1 < (size_t)STATUS_REPORT_MAX ? cap - 1 : (size_t)STATUS_REPORT_MAX;
  // At most three passes: all members, then without osVersion, then without responseMsg. Each pass
  // frees its text before the next one.
  for (;;) {
    char* text = Print(f, message, withMessage, withOs);
    if (!text) {
      LOG_ERROR(kTag, "the status report cannot be printed (no memory)");
      return 0;
    }
    size_t len = strlen(text);
    if (len <= limit) {
      memcpy(out, text, len + 1);
      cJSON_free(text);
      return (int)len;
    }
    cJSON_free(text);
    if (withOs) {
      LOG_WARN(kTag, "the status report is over %u bytes: sent without osVersion", (unsigned)limit);
      withOs = false;
    } else if (withMessage) {
      LOG_WARN(kTag, "the status report is over %u bytes: sent without responseMsg", (unsigned)limit);
      withMessage = false;
    } else {
      LOG_ERROR(kTag, "the status report is over %u bytes", (unsigned)limit);
      return 0;
    }
  }
}

int KivoStatusOf(const char* isOpen) {
  if (!isOpen || !isOpen[0]) return KIVO_STATUS_NONE;
  const char* p = isOpen;
  bool negative = false;
  if (*p == '-' || *p == '+') negative = *p++ == '-';
  long value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + (*p - '0');
    // Leaving at the first value above 1 also keeps long digit strings from overflowing: "12"
    // stops at 12 and gives KIVO_STATUS_NONE, while "01" and "1x" give 1.
    if (value > 1) return KIVO_STATUS_NONE;
  }
  // "-1" is refused here, but "-0" passes as 0.
  if (negative && value > 0) return KIVO_STATUS_NONE;
  return (int)value;
}

void OsVersionName(unsigned major, unsigned minor, char* out, size_t cap) {
  for (const OsName& n : kOsNames) {
    if (n.major == major && n.minor == minor) {
      snprintf(out, cap, "%s", n.name);
      return;
    }
  }
  snprintf(out, cap, "win%u.%u", major, minor);
}

void GetOsVersionText(char* out, size_t cap) {
  OSVERSIONINFOA v;
  memset(&v, 0, sizeof v);
  v.dwOSVersionInfoSize = sizeof v;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  // From Windows 8.1 on, the answer depends on the host program's manifest: one that does not
  // declare the newer system is told 6.2, which prints as "win6.2".
  BOOL ok = GetVersionExA(&v);
#pragma GCC diagnostic pop
  if (!ok) {
    if (cap) out[0] = '\0';
    return;
  }
  char name[32];
  OsVersionName(v.dwMajorVersion, v.dwMinorVersion, name, sizeof name);
  v.szCSDVersion[sizeof v.szCSDVersion - 1] = '\0';
  // For 6.1, build 7601, this gives "win7 7601 Service Pack 1". Without a service pack the text
  // ends in a blank.
  snprintf(out, cap, "%s %d %s", name, (int)v.dwBuildNumber, v.szCSDVersion);
}
