// The agent's shared state (see WeloState.h).
#include "WeloState.h"

#include <windows.h>

#include <stdio.h>
#include <string.h>

#include "CfgFile.h"
#include "NoteLog.h"
#include "Paths.h"

// Holds what the loop and the library's threads share: paths, the busy and unzip flags, the host's
// status int, and the event and number of the current life. WeloSetBase comes first, then
// WeloBeginLife, before any flag is taken or thread started. At the end WeloEndLife wakes the
// sleepers, and WeloDeleteLocks may follow once the threads are gone.
char gsWeloBase[WELO_PATH_MAX];
char gszConfigFile[WELO_PATH_MAX];
char gsOutTmp[WELO_PATH_MAX];
volatile long giCS = 0;
volatile long giUnzip = 0;

namespace {

const unsigned long kStepMs = 500;

CRITICAL_SECTION g_busyLock;
CRITICAL_SECTION g_unzipLock;
bool g_locks = false;
volatile int* g_status = NULL;
HANDLE g_lifeEnd = NULL;  // manual reset: set at the end of a life
volatile LONG g_generation = 0;

}  // namespace

bool WeloProcessBase(char* out, size_t cap) {
  char path[MAX_PATH + 1];
  DWORD n = GetModuleFileNameA(NULL, path, sizeof path);
  // A result as large as the buffer means the path was cut off.
  if (n == 0 || n >= sizeof path) return false;
  path[n] = '\0';
  char* slash = strrchr(path, '\\');
  if (!slash) return false;
  // Keeps the backslash, so WeloPath can append a name directly.
  slash[1] = '\0';
  int w = snprintf(out, cap, "%s", path);
  return w > 0 && (size_t)w < cap;
}

bool WeloSetBase(const char* base) {
  int a = snprintf(gsWeloBase, sizeof gsWeloBase, "%s", base);
  int b = snprintf(gszConfigFile, sizeof gszConfigFile, "%ssetbench.ini", base);
  int c = snprintf(gsOutTmp, sizeof gsOutTmp, "%souttmp.txt", base);
  int d = snprintf(gsPOSINI, sizeof gsPOSINI, "%swelocfg.ini", base);
  ResetLogLevelCache();
  return a > 0 && (size_t)a < sizeof gsWeloBase && b > 0 && (size_t)b < sizeof gszConfigFile && c > 0 &&
         (size_t)c < sizeof gsOutTmp && d > 0 && (size_t)d < sizeof gsPOSINI;
}

bool WeloPath(const char* name, char* out, size_t cap) {
  int n = snprintf(out, cap, "%s%s", gsWeloBase, name);
  return n > 0 && (size_t)n < cap;
}

bool WeloExists(const char* path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

bool WeloIsFolder(const char* path) {
  DWORD a = GetFileAttributesA(path);
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

void WeloBeginLife(volatile int* status) {
  // The locks may be left from a life whose threads did not end; initializing them again could
  // break one that is in use.
  if (!g_locks) {
    InitializeCriticalSection(&g_busyLock);
    InitializeCriticalSection(&g_unzipLock);
    g_locks = true;
  }
  if (!g_lifeEnd) g_lifeEnd = CreateEventA(NULL, TRUE, FALSE, NULL);
  ResetEvent(g_lifeEnd);
  // A thread left from an earlier life holds the old number, so WeloEndingFor still tells it to
  // end although the event has just been reset.
  InterlockedIncrement(&g_generation);
  giCS = 0;
  giUnzip = 0;
  g_status = status;
}

void WeloEndLife() {
  if (g_lifeEnd) SetEvent(g_lifeEnd);
}

void WeloDeleteLocks() {
  if (!g_locks) return;
  DeleteCriticalSection(&g_busyLock);
  DeleteCriticalSection(&g_unzipLock);
  g_locks = false;
}

unsigned WeloGeneration() { return (unsigned)g_generation; }

bool WeloTakeBusy() {
  EnterCriticalSection(&g_busyLock);
  // Test and set happen under one lock, so of two callers at the same moment one gets the flag.
  bool taken = giCS == 0;
  if (taken) giCS = 1;
  LeaveCriticalSection(&g_busyLock);
  return taken;
}

void WeloSetBusy(long value) {
  EnterCriticalSection(&g_busyLock);
  giCS = value;
  LeaveCriticalSection(&g_busyLock);
}

void WeloSetUnzip(long value) {
  EnterCriticalSection(&g_unzipLock);
  giUnzip = value;
  LeaveCriticalSection(&g_unzipLock);
}

bool WeloStopping() { return g_status && *g_status == 0; }

volatile int* WeloStatus() { return g_status; }

bool WeloEndingFor(unsigned gen) {
  if (WeloStopping() || gen != (unsigned)g_generation) return true;
  return g_lifeEnd && WaitForSingleObject(g_lifeEnd, 0) == WAIT_OBJECT_0;
}

bool WeloSleepFor(unsigned gen, unsigned long ms) {
  DWORD start = GetTickCount();
  for (;;) {
    if (WeloEndingFor(gen)) return false;
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFF00 to 0x100 it
    // gives 512 ms.
    DWORD spent = GetTickCount() - start;
    if (spent >= ms) return true;
    // The host stops the agent by writing to a plain int, which wakes nobody, so it is looked at
    // again after at most 500 ms. A sleep of 1200 ms takes steps of about 500, 500 and 200.
    DWORD step = ms - spent < kStepMs ? ms - spent : kStepMs;
    if (g_lifeEnd) WaitForSingleObject(g_lifeEnd, step);
    else Sleep(step);
  }
}

bool WeloSleep(unsigned long ms) { return WeloSleepFor(WeloGeneration(), ms); }

void WeloMarkReported() {
  if (!g_status) return;
  volatile LONG* p = (volatile LONG*)g_status;
  LONG seen = *p;
  while (seen != 0) {
    // The host may write 0 at the same time. The exchange stores -1 only if the value is still the
    // one seen; otherwise the loop looks at the new value, and a 0 is left as it is, so a stop is
    // not lost.
    LONG before = InterlockedCompareExchange(p, -1, seen);
    if (before == seen) break;
    seen = before;
  }
}

int WeloRead(const char* tag, WeloFile file, const char* key, char* out, size_t cap) {
  // Any value other than WELO_SETBENCH selects gsPOSINI; WeloWrite chooses the same way, so reads
  // and writes of a key meet in one file.
  const char* path = file == WELO_SETBENCH ? gszConfigFile : gsPOSINI;
  int r = GetCfgItemN(path, "TERMINF", key, out, cap);
  if (r != 0) {
    char text[160];
    snprintf(text, sizeof text, "读取%s配置文件配置参数%s失败", file == WELO_SETBENCH ? "kivoconfig.ini" : "weloconfig.ini",
             key);
    LOG_ERROR(tag, "Read ConfigFile Segment failed[%s]", text);
  }
  return r;
}

int WeloWrite(WeloFile file, const char* key, const char* value) {
  return SetCfgItem(file == WELO_SETBENCH ? gszConfigFile : gsPOSINI, "TERMINF", key, value);
}
