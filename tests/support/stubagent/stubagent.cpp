// A stand-in syncwell.dll for the service host's tests. Each syncwellRun call appends a line to
// stubagent.log beside the library (call number, marker of this build, process, thread, whether
// the thread is the process's first one, the status int's value) and then does what line N of
// stubagent.txt says for call N:
//   [set V] [await F] return N   write V into the status int, wait for file F beside the
//                                library (one minute at most), then return N
//   [set V] [await F] block      ... then wait (two minutes at most) and return 1
//   [set V] [await F] poll       ... then wait until the status int changes (one minute at
//                                most), log "seen=", return 1
// A missing line means "block", as the real agent runs until the process ends.
// A FreeLibrary of the stub (not the end of the process) appends "detach marker=M" to
// stubagent.detach beside it.
#include <windows.h>
#include <tlhelp32.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "stubfiles.h"

#ifndef KIVO_STUB_MARKER
#define KIVO_STUB_MARKER "A"
#endif

namespace {

const DWORD kBlockMs = 120000;
const DWORD kPollMs = 60000;
const DWORD kAwaitMs = 60000;

void AppendLine(const char* text) { StubAppendLine("stubagent.log", text); }

// 1 + the calls the log already holds, so the count survives reloads of the library.
int NextCallNumber() { return StubCountLines("stubagent.log", "call=") + 1; }

// Whether this is the first thread of the process (the earliest created one).
bool OnFirstThread() {
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snap == INVALID_HANDLE_VALUE) return false;
  DWORD pid = GetCurrentProcessId();
  DWORD first = 0;
  ULONGLONG earliest = ~0ULL;
  THREADENTRY32 te;
  te.dwSize = sizeof te;
  for (BOOL ok = Thread32First(snap, &te); ok; ok = Thread32Next(snap, &te)) {
    if (te.th32OwnerProcessID != pid) continue;
    HANDLE t = OpenThread(THREAD_QUERY_INFORMATION, FALSE, te.th32ThreadID);
    if (!t) continue;
    FILETIME created, exited, kernel, user;
    if (GetThreadTimes(t, &created, &exited, &kernel, &user)) {
      ULONGLONG c = ((ULONGLONG)created.dwHighDateTime << 32) | created.dwLowDateTime;
      if (c < earliest) {
        earliest = c;
        first = te.th32ThreadID;
      }
    }
    CloseHandle(t);
  }
  CloseHandle(snap);
  return first == GetCurrentThreadId();
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_DETACH && reserved == NULL) StubAppendLine("stubagent.detach", "detach marker=" KIVO_STUB_MARKER);
  return TRUE;
}

extern "C" int WINAPI syncwellRun(int* status) {
  int call = NextCallNumber();
  char line[256];
  snprintf(line, sizeof line, "call=%d marker=%s pid=%lu tid=%lu main=%d arg=%d", call, KIVO_STUB_MARKER,
           (unsigned long)GetCurrentProcessId(), (unsigned long)GetCurrentThreadId(), OnFirstThread() ? 1 : 0,
           status ? *status : -999);
  AppendLine(line);

  char script[256];
  StubScriptLine("stubagent.txt", call, script, sizeof script);
  const char* p = script;
  if (strncmp(p, "set ", 4) == 0 && status) {
    char* end = NULL;
    *status = (int)strtol(p + 4, &end, 10);
    p = end;
    while (*p == ' ') ++p;
  }
  if (strncmp(p, "await ", 6) == 0) {
    char name[64];
    size_t n = strcspn(p + 6, " ");
    snprintf(name, sizeof name, "%.*s", (int)n, p + 6);
    p += 6 + n;
    while (*p == ' ') ++p;
    char path[MAX_PATH + 64];
    StubPath(name, path, sizeof path);
    DWORD t0 = GetTickCount();
    while (GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES && GetTickCount() - t0 < kAwaitMs) Sleep(20);
  }
  if (strncmp(p, "return ", 7) == 0) return atoi(p + 7);
  if (strcmp(p, "poll") == 0 && status) {
    int start = *status;
    DWORD t0 = GetTickCount();
    while (*(volatile int*)status == start && GetTickCount() - t0 < kPollMs) Sleep(20);
    snprintf(line, sizeof line, "seen=%d call=%d", *(volatile int*)status, call);
    AppendLine(line);
    return 1;
  }
  Sleep(kBlockMs);
  return 1;
}
