// Test helper for common_notelog: appends numbered records to the daily log from its own
// process, so that two of them append to one file at once.
// Usage: common_notelog_appender <settings file> <tag> <count> <start event name>
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "NoteLog.h"
#include "Paths.h"

int main(int argc, char** argv) {
  if (argc < 5) return 2;
  snprintf(gsPOSINI, sizeof gsPOSINI, "%s", argv[1]);
  const char* tag = argv[2];
  int count = atoi(argv[3]);
  HANDLE go = OpenEventA(SYNCHRONIZE, FALSE, argv[4]);
  if (go) {
    WaitForSingleObject(go, 30000);
    CloseHandle(go);
  }
  const std::string pad(300, 'x');
  int failures = 0;
  for (int i = 0; i < count; ++i)
    if (LogInfo("C:\\kivo\\appender.cpp", 7, "APP", "%s %05d %s", tag, i, pad.c_str()) != 0) ++failures;
  return failures == 0 ? 0 : 1;
}
