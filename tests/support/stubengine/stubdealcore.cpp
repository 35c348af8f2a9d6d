// A stand-in dealcore.dll for the dispatcher's tests. The library's load and unload and each
// PreDealcore call append a line to stubdealcore.log beside the library:
//   load pid=P | unload pid=P
//   call=N pid=P tid=T type=<InData.tratype received> text=<length of the first argument>
//     start=<ms> end=<ms>
// and the InData received is kept as indata_N.bin. Line N of stubdealcore.txt scripts call N:
//   [ret=R] [dyn=FILE] [type=T] [sleep=MS]
// R the result (0), FILE a 9,092-byte DynData beside the library to hand back (zeros), T the
// InData.tratype handed back (unchanged), MS a wait inside the call (none).
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "EngineRecords.h"
#include "stubfiles.h"

namespace {

LONG g_calls = 0;

void AppendLine(const char* text) { StubAppendLine("stubdealcore.log", text); }

// The number of call lines the log holds already, so calls count across loads of the library.
int CallsLogged() { return StubCountLines("stubdealcore.log", "call="); }

// The value of "key=" in the script line, or NULL.
const char* Token(const char* line, const char* key, char* out, size_t cap) {
  size_t klen = strlen(key);
  for (const char* p = line; *p;) {
    while (*p == ' ') ++p;
    size_t n = strcspn(p, " ");
    if (n > klen && strncmp(p, key, klen) == 0 && p[klen] == '=') {
      snprintf(out, cap, "%.*s", (int)(n - klen - 1), p + klen + 1);
      return out;
    }
    p += n;
  }
  return NULL;
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  char line[64];
  if (reason == DLL_PROCESS_ATTACH || reason == DLL_PROCESS_DETACH) {
    snprintf(line, sizeof line, "%s pid=%lu", reason == DLL_PROCESS_ATTACH ? "load" : "unload",
             (unsigned long)GetCurrentProcessId());
    AppendLine(line);
  }
  return TRUE;
}

extern "C" int WINAPI PreDealcore(const char* text, InData* in, DynData* dyn) {
  DWORD start = GetTickCount();
  // Calls of one process are told apart by the counter; the log continues the count of earlier loads.
  static int base = -1;
  if (base < 0) base = CallsLogged();
  int call = base + (int)InterlockedIncrement(&g_calls);
  char name[32];
  snprintf(name, sizeof name, "indata_%d.bin", call);
  StubWriteBytes(name, in, sizeof *in);
  int receivedType = in->tratype;

  char script[256], value[128];
  StubScriptLine("stubdealcore.txt", call, script, sizeof script);
  int ret = Token(script, "ret", value, sizeof value) ? atoi(value) : 0;
  memset(dyn, 0, sizeof *dyn);
  if (Token(script, "dyn", value, sizeof value)) StubReadBytes(value, dyn, sizeof *dyn);
  if (Token(script, "type", value, sizeof value)) in->tratype = atoi(value);
  if (Token(script, "sleep", value, sizeof value)) Sleep((DWORD)atoi(value));

  char line[256];
  snprintf(line, sizeof line, "call=%d pid=%lu tid=%lu type=%d text=%d start=%lu end=%lu", call,
           (unsigned long)GetCurrentProcessId(), (unsigned long)GetCurrentThreadId(), receivedType,
           text ? (int)strlen(text) : -1, (unsigned long)start, (unsigned long)GetTickCount());
  AppendLine(line);
  return ret;
}
