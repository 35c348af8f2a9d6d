// The terminal parameters the engine reads from section TERMINF of setbench.ini at the start of
// every trade. SETTINGS.md beside this file lists every setting the engine reads and writes.
#pragma once

// InitCfg results: the code of the first required key that is missing or unusable.
enum {
  INITCFG_OK = 0,
  INITCFG_NO_PIN_COM = -1,
  INITCFG_NO_HOST_IP = -2,
  INITCFG_NO_HOST_PORT = -3,
  INITCFG_NO_TERM_ID = -4,
  INITCFG_NO_MCHT_ID = -5,
  INITCFG_NO_BATCH_NO = -6,
  INITCFG_NO_STANS = -7,
  INITCFG_NO_MAX_RVS = -8,
  INITCFG_NO_CUR_RVS = -9
};

// Zeroes gsTerm and fills it from the file named by gsPOSINI, key by key in the documented
// order; stops at the first failure and leaves the rest zero. A required text longer than its
// limit counts as unusable (its code); a longer receipt text is cut at its limit.
int InitCfg(void);

// A decimal setting as the engine reads it: optional blanks and sign, then digits; no digits
// give 0, values beyond the int range are held at its ends.
int CfgDecimal(const char* text);
