// A stand-in routegate.dll for the agent's tests. SelfCheck (stdcall) and ConstraintSettle
// (cdecl) answer from stubroutegate.ini beside the library, section [stub]:
//   selfcheck=RET,CODE,MESSAGE  result, the 2-byte code and the message; the message fills
//                               the 40-byte buffer without a terminator when it is that long
//   settle=R1,R2,...            ConstraintSettle's results call by call (the last one repeats)
//   watch=NAME                  a file of the base folder whose first line each call logs
//   hold_ms=N                   how long each call takes
// Every call appends a line to stubroutegate.log beside the library: the call, its number
// across loads, KIVO_STATE (setbench.ini), IMMEDIATE_FLG (welocfg.ini) and the watched file's
// first line as found on disk at that moment.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "stubfiles.h"

namespace {

void Setting(const char* key, char* out, DWORD cap) {
  char ini[MAX_PATH + 32];
  StubPath("stubroutegate.ini", ini, sizeof ini);
  GetPrivateProfileStringA("stub", key, "", out, cap, ini);
}

void Flag(const char* file, const char* key, char* out, DWORD cap) {
  char path[MAX_PATH + 32];
  StubPath(file, path, sizeof path);
  GetPrivateProfileStringA("TERMINF", key, "(none)", out, cap, path);
}

int CallNumber(const char* call) {
  char want[64];
  snprintf(want, sizeof want, "call=%s ", call);
  return StubCountLines("stubroutegate.log", want) + 1;
}

void LogCall(const char* call, int n) {
  char state[32], immediate[32], watch[MAX_PATH], seen[80] = "(missing)";
  Flag("setbench.ini", "KIVO_STATE", state, sizeof state);
  Flag("welocfg.ini", "IMMEDIATE_FLG", immediate, sizeof immediate);
  Setting("watch", watch, sizeof watch);
  if (watch[0]) {
    char path[MAX_PATH * 2];
    StubPath(watch, path, sizeof path);
    FILE* f = fopen(path, "rb");
    if (f) {
      if (!fgets(seen, sizeof seen, f)) seen[0] = '\0';
      seen[strcspn(seen, "\r\n")] = '\0';
      fclose(f);
    }
  }
  char line[512];
  snprintf(line, sizeof line, "call=%s n=%d KIVO_STATE=%s IMMEDIATE_FLG=%s watch=%s", call, n, state, immediate,
           seen);
  StubAppendLine("stubroutegate.log", line);
}

void Hold() {
  char ms[32];
  Setting("hold_ms", ms, sizeof ms);
  if (ms[0]) Sleep((DWORD)atoi(ms));
}

}  // namespace

extern "C" int WINAPI SelfCheck(char* code, char* message) {
  int n = CallNumber("SelfCheck");
  LogCall("SelfCheck", n);
  Hold();
  char text[256];
  Setting("selfcheck", text, sizeof text);
  char* first = strchr(text, ',');
  char* second = first ? strchr(first + 1, ',') : nullptr;
  int result = atoi(text);
  if (first && code) memcpy(code, first + 1, 2);
  if (second && message) {
    size_t len = strlen(second + 1);
    memset(message, 0, 40);
    memcpy(message, second + 1, len < 40 ? len : 40);
  }
  return result;
}

extern "C" int ConstraintSettle(void) {
  int n = CallNumber("ConstraintSettle");
  LogCall("ConstraintSettle", n);
  Hold();
  char text[256];
  Setting("settle", text, sizeof text);
  int result = 0;
  char* p = text;
  for (int i = 1; *p; ++i) {
    result = atoi(p);
    char* comma = strchr(p, ',');
    if (i == n || !comma) break;
    p = comma + 1;
  }
  return result;
}
