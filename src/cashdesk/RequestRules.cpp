// Request mode's kinds and their function sections (see RequestRules.h).
#include "RequestRules.h"

#include <stdlib.h>
#include <string.h>

// Turns a register's trade type into a kind number, and that number into the name of a
// configuration section. Both steps are pure look-ups that keep no state, and the caller does the
// logging.
int RequestKind(const char* tratype, int messageType, int current, bool* bad) {
  *bad = false;
  if (!tratype) tratype = "";
  if (messageType == 0) {
    if (strcmp(tratype, "C") == 0) return 50;
    if (strcmp(tratype, "D") == 0) return 51;
    if (strcmp(tratype, "E") == 0) return 52;
    *bad = true;
    return 52;
  }
  if (messageType == 1) {
    size_t n = strlen(tratype);
    // The length is tested before the digits: "07" gives 7, while "007", "1a" and an empty text
    // end as -1 and are marked bad.
    bool digits = n >= 1 && n <= 2;
    for (size_t i = 0; digits && i < n; ++i) digits = tratype[i] >= '0' && tratype[i] <= '9';
    int kind = digits ? atoi(tratype) : -1;
    if (kind >= 0 && kind <= 12) return kind;
    *bad = true;
    return 14;
  }
  return current;
}

const char* RequestSection(int kind, bool* known) {
  static const char* const kSections[] = {"IDC_CONSUME", "IDC_UNDO",    "IDC_REFUND", "IDC_BALANCE",
                                          "IDC_REPRINT", "IDC_SIGN_IN", "IDC_SETTLE", "IDC_SETTLE_PRINT",
                                          "IDC_SELF_CHECKING", "IDC_TRACE", "IDC_SUM", "IDC_RECHARGE",
                                          "IDC_EXCHANGE"};
  *known = true;
  // The kind is the array index, so the order of kSections is fixed: 5 gives IDC_SIGN_IN. 13 has
  // no entry and ends as unknown.
  if (kind >= 0 && kind <= 12) return kSections[kind];
  if (kind == 14) return "IDC_MANAGEMENT";
  if (kind == 50) return "IDC_CONSUME";
  if (kind == 51 || kind == 52) return nullptr;
  *known = false;
  return nullptr;
}
