// Runs the agent as its host does, from the folder it lies in (the agent's base folder):
//   agentharness.exe [--calls N] [--status V]
// loads syncwell.dll from its folder and calls syncwellRun with the status int (1, or V); after
// each return it counts the threads that still have a frame in the library, frees it, swaps in
// a staged syncwell.tmp when the result was 0 and calls again, at most N times (default 1).
// The file harness.stop in the folder sets the status int to 0, as the host does on a stop.
// Each call appends "call=N result=R status=S libthreads=T" to harness.log in the folder.
#include <windows.h>
#include <tlhelp32.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

namespace {

typedef int(WINAPI* SyncwellRunFn)(int* status);
typedef LONG(WINAPI* NtQueryInformationThreadFn)(HANDLE, int, PVOID, ULONG, PULONG);

struct ThreadBasicInformation {
  LONG exitStatus;
  PVOID tebBaseAddress;
  PVOID uniqueProcess;
  PVOID uniqueThread;
  ULONG_PTR affinityMask;
  LONG priority;
  LONG basePriority;
};

volatile int g_status = 1;
volatile LONG g_done = 0;
std::string g_dir;

std::string OwnFolder() {
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA(NULL, path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return "";
  char* slash = strrchr(path, '\\');
  if (slash) slash[1] = '\0';
  return path;
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

void Report(const char* line) {
  printf("%s\n", line);
  fflush(stdout);
  FILE* f = fopen((g_dir + "harness.log").c_str(), "ab");
  if (!f) return;
  fprintf(f, "%s\r\n", line);
  fclose(f);
}

DWORD WINAPI StopWatch(LPVOID) {
  std::string stop = g_dir + "harness.stop";
  while (!g_done) {
    if (Exists(stop)) {
      InterlockedExchange((volatile LONG*)&g_status, 0);
      return 0;
    }
    Sleep(50);
  }
  return 0;
}

// Whether the thread runs in the library or has a live stack frame that returns into it.
bool InLibrary(HANDLE thread, DWORD_PTR lo, DWORD_PTR hi, NtQueryInformationThreadFn query) {
  CONTEXT ctx;
  memset(&ctx, 0, sizeof ctx);
  ctx.ContextFlags = CONTEXT_CONTROL;
  if (!GetThreadContext(thread, &ctx)) return false;
  if (ctx.Eip >= lo && ctx.Eip < hi) return true;
  ThreadBasicInformation tbi;
  if (!query || query(thread, 0, &tbi, sizeof tbi, NULL) != 0 || !tbi.tebBaseAddress) return false;
  const NT_TIB* tib = (const NT_TIB*)tbi.tebBaseAddress;
  const DWORD_PTR* p = (const DWORD_PTR*)ctx.Esp;
  const DWORD_PTR* end = (const DWORD_PTR*)tib->StackBase;
  for (; p && p < end; ++p)
    if (*p >= lo && *p < hi) return true;
  return false;
}

int LibraryThreads(HMODULE lib, DWORD watcher) {
  const IMAGE_DOS_HEADER* dos = (const IMAGE_DOS_HEADER*)lib;
  const IMAGE_NT_HEADERS* nt = (const IMAGE_NT_HEADERS*)((const BYTE*)lib + dos->e_lfanew);
  DWORD_PTR lo = (DWORD_PTR)lib;
  DWORD_PTR hi = lo + nt->OptionalHeader.SizeOfImage;
  NtQueryInformationThreadFn query =
      (NtQueryInformationThreadFn)(void*)GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQueryInformationThread");
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snap == INVALID_HANDLE_VALUE) return -1;
  int count = 0;
  THREADENTRY32 te;
  te.dwSize = sizeof te;
  for (BOOL ok = Thread32First(snap, &te); ok; ok = Thread32Next(snap, &te)) {
    if (te.th32OwnerProcessID != GetCurrentProcessId() || te.th32ThreadID == GetCurrentThreadId() ||
        te.th32ThreadID == watcher)
      continue;
    HANDLE t = OpenThread(THREAD_SUSPEND_RESUME | THREAD_GET_CONTEXT | THREAD_QUERY_INFORMATION, FALSE, te.th32ThreadID);
    if (!t) continue;
    if (SuspendThread(t) != (DWORD)-1) {
      if (InLibrary(t, lo, hi, query)) ++count;
      ResumeThread(t);
    }
    CloseHandle(t);
  }
  CloseHandle(snap);
  return count;
}

}  // namespace

int main(int argc, char** argv) {
  int calls = 1;
  for (int i = 1; i + 1 < argc; ++i) {
    if (strcmp(argv[i], "--calls") == 0) calls = atoi(argv[++i]);
    else if (strcmp(argv[i], "--status") == 0) g_status = atoi(argv[++i]);
  }
  g_dir = OwnFolder();
  std::string dll = g_dir + "syncwell.dll";
  std::string tmp = g_dir + "syncwell.tmp";
  DWORD watcherId = 0;
  HANDLE watcher = CreateThread(NULL, 0, StopWatch, NULL, 0, &watcherId);
  int result = -100;
  char line[256];
  for (int call = 1; call <= calls; ++call) {
    HMODULE lib = LoadLibraryA(dll.c_str());
    if (!lib) {
      snprintf(line, sizeof line, "call=%d load-error=%lu", call, (unsigned long)GetLastError());
      Report(line);
      result = -101;
      break;
    }
    SyncwellRunFn run = (SyncwellRunFn)(void*)GetProcAddress(lib, "syncwellRun");
    if (!run) {
      Report("noexport");
      FreeLibrary(lib);
      result = -102;
      break;
    }
    result = run((int*)&g_status);
    int threads = LibraryThreads(lib, watcherId);
    FreeLibrary(lib);
    snprintf(line, sizeof line, "call=%d result=%d status=%d libthreads=%d", call, result, g_status, threads);
    Report(line);
    if (result != 0) break;
    if (Exists(tmp)) {
      BOOL moved = MoveFileExA(tmp.c_str(), dll.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
      snprintf(line, sizeof line, "swapped=%d", moved ? 1 : 0);
      Report(line);
    }
  }
  InterlockedExchange(&g_done, 1);
  WaitForSingleObject(watcher, 1000);
  CloseHandle(watcher);
  return result;
}
