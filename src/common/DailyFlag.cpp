// The once-a-day sign-in and settlement flags, switched by NEEDAUTOLOGIN and NEEDAUTOSETTLE
// in section TERMINF of the main settings file.
#include "DailyFlag.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "CfgFile.h"
#include "NoteLog.h"
#include "Paths.h"
#include "TimeUtil.h"

namespace {

const char kModule[] = "EMV";
const char kForceMarker[] = "A0A0A0A0";

// The setting's value (at most two characters); a missing or longer one is "0".
void ReadSwitch(const char* key, char* value, size_t cap) {
  if (GetCfgItemN(gsPOSINI, "TERMINF", key, value, cap) != 0) {
    LOG_ERROR(kModule, "auto_settle_login(): No Found %s", key);
    snprintf(value, cap, "%s", "0");
  }
  LOG_INFO(kModule, "auto_settle_login(): %s=%s", key, value);
}

// 8 bytes, no line end; 3 when the file cannot be written.
int WriteFlag(const char* path, const char* text) {
  FILE* f = fopen(path, "wb");
  if (!f) return 3;
  bool ok = fwrite(text, 1, 8, f) == 8;
  ok = fclose(f) == 0 && ok;
  return ok ? 0 : 3;
}

}  // namespace

int auto_settle_login(int kind, int op, char marker) {
  char settle[3] = {0};
  ReadSwitch("NEEDAUTOSETTLE", settle, sizeof settle);
  if (kind == 2 && atoi(settle) == 0) return 0;
  char login[3] = {0};
  ReadSwitch("NEEDAUTOLOGIN", login, sizeof login);
  if (kind == 1 && atoi(login) == 0) return 0;
  if (marker != '!') return 0;

  char stamp[15] = {0};
  GetTimeStamp(stamp, 1);
  char today[9] = {0};
  memcpy(today, stamp, 8);
  const char* path = kind == 1 ? gsLoginFlg : gsSettleFlg;

  if (op == 1) {
    FILE* f = fopen(path, "rb");
    if (!f) return 1;
    char line[30] = {0};
    if (!fgets(line, sizeof line, f)) line[0] = '\0';
    fclose(f);
    return strlen(today) == 8 && strncmp(line, today, 8) == 0 ? 0 : 2;
  }
  if (op == 2) {
    if (strlen(today) != 8) {
      LOG_ERROR(kModule, "auto_settle_login(): no local date");
      return 3;
    }
    return WriteFlag(path, today);
  }
  return WriteFlag(path, kForceMarker);
}
