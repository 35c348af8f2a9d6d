// The configuration tool's setting readers, all on the main settings file (gsPOSINI), its
// start-up diagnostic of the 29 terminal settings, and the path every write goes to.
#pragma once
#include "CfgItem.h"
#include "Paths.h"

// The folder of setbench.exe + "setbench.ini" once GetDataInitView has run; empty before.
extern char gszConfigFile[KIVO_PATH_MAX];

// The common checked readers with the file fixed to gsPOSINI (IsAllDigits is CfgItem.h's).
int ReadStrItem(const char* section, const char* key, char* out);
int ReadStrItemMax(const char* section, const char* key, char* out, int size);
int ReadIntItem(const char* section, const char* key, int* out);

// 0 when setbench.ini exists and the 29 keys of TERMINF pass their checks; else -1, with the
// missing file or the first failing key's name logged (never a value).
int ReadConfig();

// The number the text's leading decimal digits give, 0 for none; long digit strings saturate at
// 999,999,999 instead of overflowing.
int LeadingNumber(const char* text);
