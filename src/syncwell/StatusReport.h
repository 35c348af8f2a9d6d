// The status report (StatusReport) the agent posts, and the operating system's text in it.
#pragma once
#include <stddef.h>

enum { STATUS_REPORT_MAX = 511, KIVO_STATUS_NONE = -1 };

struct StatusReportFields {
  const char* merchant;         // MCHT_ID
  const char* terminal;         // TERM_ID
  const char* version;          // VER
  const char* downloadVersion;  // WILL_VERSION_NO, or null when it is not sent
  int status;                   // the status int as read
  int kivoStatus;               // 0, 1, or KIVO_STATUS_NONE
  const char* code;             // held self-check code (terminated)
  const char* message;          // held self-check message (40 bytes at most, maybe unterminated)
  const char* osVersion;        // "" leaves it out
};

// Prints the report without whitespace into out (at least STATUS_REPORT_MAX + 1 bytes) and
// returns its length; members that would take it past 511 bytes are left out (osVersion
// first, then responseMsg) and logged. 0 when even the rest does not fit.
int FormatStatusReport(const StatusReportFields& f, char* out, size_t cap);

// The kivoStatus value of a KIVO_ISOPEN text: its leading number when it is 0 or 1 (text
// without digits counts as 0), else KIVO_STATUS_NONE (also for an empty text).
int KivoStatusOf(const char* isOpen);

// The name for a system version: the table's, else "win<major>.<minor>".
void OsVersionName(unsigned major, unsigned minor, char* out, size_t cap);
// "<name> <build> <service pack>" of the running system.
void GetOsVersionText(char* out, size_t cap);
