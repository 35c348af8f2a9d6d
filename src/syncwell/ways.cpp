// The task-list check, processes, the dispatcher binding, the self-check and the forced
// settlement (see ways.h). Log module tags "WeloWays" and "CWelo".
#include "ways.h"

#include <windows.h>
#include <tlhelp32.h>

#include <stdio.h>
#include <string.h>

#include "ErrorText.h"
#include "NoteLog.h"
#include "WeloState.h"

namespace {

// Finds out whether a module is loaded in some process by letting tasklist write to a text file
// and searching that file, and calls into routegate.dll for the self-check and the forced
// settlement. The self-check raises KIVO_STATE, repeats the task-list check until dealcore.dll is
// idle, then loads the library, calls its export and frees it. The settlement loads and calls
// without that wait. The library handle and both export pointers are file-wide state, usable only
// between LoadRoutegate and FreeRoutegate. The waits are cut into short steps so that an ending
// agent is not held up.
const char kWays[] = "WeloWays";
const char kWelo[] = "CWelo";
const DWORD kFindMax = 4 * 1024 * 1024;  // the task list output read at most
// Length of one wait slice in my_exec: a stop or a time limit is noticed at most about half a
// second late.
const DWORD kExecStepMs = 500;

typedef int(WINAPI* SelfCheckFn)(char* code, char* message);
typedef int (*ConstraintSettleFn)(void);

// The handle and the pointers are set and cleared without a lock, so a load, the call through the
// pointer and the free must run as one sequence on one thread.
HMODULE g_routegate = NULL;
SelfCheckFn g_selfCheck = NULL;
ConstraintSettleFn g_settle = NULL;

// The command interpreter by its full path in the system folder.
bool CmdPath(char* out, size_t cap) {
  char sys[MAX_PATH];
  UINT n = GetSystemDirectoryA(sys, sizeof sys);
  // On a buffer that is too small the call returns the size it needs, so n >= sizeof sys means
  // that sys was not filled.
  if (n == 0 || n >= sizeof sys) return false;
  int w = snprintf(out, cap, "%s\\cmd.exe", sys);
  return w > 0 && (size_t)w < cap;
}

// KIVO_STATE back to 0 after a self-check that did not reach SelfCheck.
void ResetKivoState() {
  int r = WeloWrite(WELO_SETBENCH, "KIVO_STATE", "0");
  if (r != 0) LOG_ERROR(kWelo, "SetCfgItem error: iRet = [%d]", r);
}

}  // namespace

int KivoIsRun(const char names[][WELO_MODULE_NAME], int count, const char* outFile) {
  LOG_INFO(kWays, "KivoIsRun begin");
  // my_exec appends, so text left from an earlier check would be searched again and could report a
  // module that is no longer loaded. A file that does not exist is as good as deleted.
  if (!DeleteFileA(outFile)) {
    DWORD err = GetLastError();
    if (err != ERROR_FILE_NOT_FOUND && err != ERROR_PATH_NOT_FOUND) {
      LOG_ERROR(kWays, "KivoIsRun: %s cannot be deleted, error %lu", outFile, (unsigned long)err);
      return -3;
    }
  }
  char cmd[MAX_PATH];
  if (!CmdPath(cmd, sizeof cmd)) return -2;
  for (int i = 0; i < count; ++i) {
    // Large enough for the longest case: a path of 259 characters in two quotes, 16 characters of
    // fixed text, a name of 49 and the terminator make 327 of 356 bytes.
    char line[MAX_PATH + 96];
    snprintf(line, sizeof line, "\"%s\" /c tasklist /m %.*s", cmd, WELO_MODULE_NAME - 1, names[i]);
    // The output of all names gathers in the one file; the search starts only after the last
    // command.
    int r = my_exec(line, outFile, -1);
    if (!r) {
      LOG_ERROR(kWays, "my_exec error, iRet:[%d]", r);
      return -2;
    }
  }
  // Gives the output a second to settle before it is read. An agent that ends here gives -2, the
  // same code as a command that did not start.
  if (!WeloSleep(1000)) return -2;
  for (int i = 0; i < count; ++i) {
    char name[WELO_MODULE_NAME];
    snprintf(name, sizeof name, "%.*s", WELO_MODULE_NAME - 1, names[i]);
    int r = findstring(outFile, name);
    LOG_INFO(kWays, "findstring end %d", r);
    // The first name found decides; later names are not looked up.
    if (r == 1) return 1;
    if (r != 0) {
      LOG_ERROR(kWays, "findstring return, iRet:[%d]", r);
      return -1;
    }
  }
  LOG_INFO(kWays, "KivoIsRun end");
  return 0;
}

int my_exec(const char* cmdLine, const char* outFile, int seconds) {
  // The TRUE makes the file handle inheritable. Together with the TRUE in CreateProcessA it lets
  // the child write to the file as its standard output.
  SECURITY_ATTRIBUTES sa = {sizeof sa, NULL, TRUE};
  // FILE_APPEND_DATA without general write access puts each write at the end of the file, so
  // several commands in a row keep each other's output.
  HANDLE out = CreateFileA(outFile, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, NULL);
  if (out == INVALID_HANDLE_VALUE) {
    LOG_ERROR(kWays, "my_exec: %s cannot be opened, error %lu", outFile, (unsigned long)GetLastError());
    return 0;
  }
  STARTUPINFOA si;
  memset(&si, 0, sizeof si);
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = NULL;
  si.hStdOutput = out;
  si.hStdError = NULL;
  PROCESS_INFORMATION pi;
  // CreateProcessA takes a writable buffer, so the constant command line is copied; anything past
  // 1023 characters is cut off.
  char line[1024];
  snprintf(line, sizeof line, "%s", cmdLine);
  BOOL created = CreateProcessA(NULL, line, NULL, NULL, TRUE, CREATE_NO_WINDOW, NULL, NULL, &si, &pi);
  if (created) {
    DWORD limit = seconds < 0 ? INFINITE : (DWORD)seconds * 1000;
    DWORD start = GetTickCount();
    for (;;) {
      if (WaitForSingleObject(pi.hProcess, kExecStepMs) != WAIT_TIMEOUT) break;
      // The unsigned difference stays right when the tick count wraps: from 0xFFFFFF00 to 0x100 it
      // gives 0x200, which is 512 ms.
      if (limit != INFINITE && GetTickCount() - start >= limit) break;
      if (WeloStopping()) break;
    }
    // Closing the handles does not end the process. After a time limit or a stop the command may
    // still run and write to its inherited file handle.
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  }
  CloseHandle(out);
  LOG_INFO(kWays, "my_exec command:[%s] return %d", cmdLine, created ? 1 : 0);
  // Tells only that the process was created; its exit code is not read, and a wait cut short also
  // gives 1.
  return created ? 1 : 0;
}

int findstring(const char* file, const char* text) {
  HANDLE h = CreateFileA(file, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, NULL);
  if (h == INVALID_HANDLE_VALUE) {
    LOG_ERROR(kWays, "findstring file open error, GetLastError: [%lu]", (unsigned long)GetLastError());
    return -1;
  }
  DWORD size = GetFileSize(h, NULL);
  if (size == INVALID_FILE_SIZE || size == 0) {
    CloseHandle(h);
    return 0;
  }
  // Text beyond the first 4 MB is not searched.
  if (size > kFindMax) size = kFindMax;
  char* buf = new char[size + 1];
  DWORD got = 0;
  BOOL ok = ReadFile(h, buf, size, &got, NULL);
  CloseHandle(h);
  if (!ok || got == 0) {
    delete[] buf;
    return ok ? 0 : -1;
  }
  buf[got - 1] = '\0';  // the last byte (a line end) gives way to the terminator
  LOG_DEBUG(kWays, "tasklist order put information, cText:[%.2000s]", buf);
  // The search is case-sensitive and ends at the first zero byte in the buffer.
  int found = strstr(buf, text) ? 1 : 0;
  delete[] buf;
  return found;
}

int IsProcessRunning(const char* exeName) {
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snap == INVALID_HANDLE_VALUE) {
    LOG_ERROR(kWays, " CreateToolhelp32Snapshot error");
    return -1;
  }
  int found = 0;
  PROCESSENTRY32 pe;
  // Process32First fails unless dwSize holds the size of the structure beforehand.
  pe.dwSize = sizeof pe;
  for (BOOL ok = Process32First(snap, &pe); ok && !found; ok = Process32Next(snap, &pe))
    if (strcmp(pe.szExeFile, exeName) == 0) found = 1;
  CloseHandle(snap);
  return found;
}

bool FrontEndRuns() { return IsProcessRunning("cashdesk.exe") != 0 && FindWindowA("CRudIriDlg", NULL) != NULL; }

bool DispatcherFilesPresent() {
  static const char* const kFiles[] = {"routegate.dll", "dealcore.dll", "tunewise.dll"};
  for (const char* f : kFiles) {
    char path[WELO_PATH_MAX];
    if (!WeloPath(f, path, sizeof path) || GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES) {
      LOG_ERROR(kWelo, "缺少%s文件[%s]: the dispatcher cannot be loaded", f, path);
      return false;
    }
  }
  return true;
}

int LoadRoutegate(int mode) {
  char path[WELO_PATH_MAX];
  WeloPath("routegate.dll", path, sizeof path);
  LOG_INFO(kWelo, "加载routegate.dll文件[%s]", path);
  // Drops a library left from an earlier load, so that each LoadLibraryA is matched by one
  // FreeLibrary and no pointer of the other mode survives.
  FreeRoutegate();
  g_routegate = LoadLibraryA(path);
  GetLastErrorMsg(kWelo);
  if (!g_routegate) {
    LOG_ERROR(kWelo, "缺少routegate.dll文件[%s]", path);
    return -1;
  }
  const char* name = mode == 0 ? "SelfCheck" : mode == 1 ? "ConstraintSettle" : NULL;
  // With any other mode the library stays loaded, but neither pointer is set.
  if (!name) return 0;
  FARPROC fn = GetProcAddress(g_routegate, name);
  if (!fn) {
    LOG_ERROR(kWelo, "routegate.dll文件缺少%s函数[%s]", name, path);
    FreeRoutegate();
    return -2;
  }
  if (mode == 0) g_selfCheck = (SelfCheckFn)(void*)fn;
  else g_settle = (ConstraintSettleFn)(void*)fn;
  return 0;
}

int FreeRoutegate() {
  if (g_routegate) {
    FreeLibrary(g_routegate);
    LOG_INFO(kWelo, "FreeRoutegate: routegate.dll freed");
  }
  // The pointers lead into the library's code and must go with it. A second call finds NULL and
  // does no harm.
  g_routegate = NULL;
  g_selfCheck = NULL;
  g_settle = NULL;
  return 0;
}

int WeloSelfCheck(char* code, char* message, int* done) {
  if (!DispatcherFilesPresent()) return -2;
  // Trades are barred before the wait for running ones, so none can start in between.
  int w = WeloWrite(WELO_SETBENCH, "KIVO_STATE", "1");
  if (w != 0) {
    LOG_ERROR(kWelo, "SetCfgItem error: iRet = [%d]", w);
    return -1;
  }
  static const char kEngine[1][WELO_MODULE_NAME] = {"dealcore.dll"};
  int r = KivoIsRun(kEngine, 1, gsOutTmp);
  // Repeats without a limit while the module is loaded. A break leaves r at 1, which the code
  // below takes as giving up.
  while (r == 1) {
    LOG_INFO(kWelo, "kivo dealcore.dll is running, nRet=[%d]", r);
    if (!WeloSleep(1000)) break;
    r = KivoIsRun(kEngine, 1, gsOutTmp);
  }
  if (r != 0) {
    if (r == 1) LOG_INFO(kWelo, "the self-check is given up: the agent ends");
    else LOG_ERROR(kWelo, "other error:-1 findstring open outtmp.txt error, -2 my_exec error, -3 delete outtmp.txt error. nRet=[%d]", r);
    ResetKivoState();
    return -2;
  }
  LOG_INFO(kWelo, " dealcore.dll of kivo is leisure, nRet=[%d]", r);
  // From here on each failure before the call has to put KIVO_STATE back to 0, or trades would
  // stay barred.
  if (LoadRoutegate(0) < 0) {
    ResetKivoState();
    return -2;
  }
  LOG_INFO(kWelo, "selfCheck start.");
  try {
    int result = g_selfCheck(code, message);
    LOG_INFO(kWelo, "SelfCheck iRet=[%d], szRspcodeTmp=[%.2s], szRspMsgTmp=[%.40s]", result, code, message);
  } catch (...) {
    LOG_ERROR(kWelo, "selfCheck Exception.");
  }
  w = WeloWrite(WELO_SETBENCH, "KIVO_STATE", "0");
  if (w != 0) {
    LOG_ERROR(kWelo, "SetCfgItem error: iRet = [%d]", w);
    FreeRoutegate();
    return -1;
  }
  // Set only after KIVO_STATE has been written back to 0, so a caller that sees the flag knows the
  // bar is lifted.
  if (done) *done = 1;
  FreeRoutegate();
  return 0;
}

int WeloForceSettle() {
  LOG_INFO(kWelo, "WeloForceSettle begin.");
  if (!DispatcherFilesPresent()) return -1;
  if (LoadRoutegate(1) < 0) return -1;
  int r = -1;
  // Up to three tries with two seconds after each failure. Results 5, 5, 0 return 0 after about
  // four seconds; an ending agent leaves the loop with the last result.
  for (int i = 0; i < 3; ++i) {
    try {
      r = g_settle();
    } catch (...) {
      FreeRoutegate();
      LOG_ERROR(kWelo, "ConstraintSettle catch exception.");
      return -1;
    }
    if (r == 0) break;
    LOG_ERROR(kWelo, "WeloForceSettle error, iRet:[%d], i:[%d].", r, i);
    if (!WeloSleep(2000)) break;
  }
  FreeRoutegate();
  if (r == 0) LOG_INFO(kWelo, "WeloForceSettle end.");
  return r;
}
