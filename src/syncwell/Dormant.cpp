// The dormant routines (see Dormant.h). Log module tag "CWelo".
#include "Dormant.h"

#include <windows.h>
#include <shellapi.h>
#include <tlhelp32.h>

#include <stdio.h>
#include <string.h>

#include "ErrorText.h"
#include "NoteLog.h"
#include "WeloState.h"
#include "ways.h"

namespace {

const char kTag[] = "CWelo";

typedef DWORD(WINAPI* ActiveSessionFn)(void);
typedef BOOL(WINAPI* QueryUserTokenFn)(ULONG, PHANDLE);
typedef BOOL(WINAPI* CreateEnvironmentBlockFn)(LPVOID*, HANDLE, BOOL);
typedef BOOL(WINAPI* DestroyEnvironmentBlockFn)(LPVOID);
typedef BOOL(WINAPI* SendMessageWFn)(HANDLE, DWORD, LPWSTR, DWORD, LPWSTR, DWORD, DWORD, DWORD, DWORD*, BOOL);

// Filled on first use by LaunchAppIntoDifferentSession and kept for later calls; NULL means not
// loaded. Nothing here locks them.
HMODULE g_kernel = NULL;
HMODULE g_wts = NULL;
HMODULE g_userenv = NULL;

// The name ends up inside a cmd.exe command line, so blanks, quotes, backslashes and shell
// characters are refused. The length must be 5 to 64: "a.exe" passes, ".exe" alone does not, and
// NULL counts as length 0.
bool BareExeName(const char* name) {
  size_t n = name ? strlen(name) : 0;
  if (n <= 4 || n > 64 || lstrcmpiA(name + n - 4, ".exe") != 0 || strstr(name, "..")) return false;
  for (size_t i = 0; i < n; ++i) {
    char c = name[i];
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
          c == '-'))
      return false;
  }
  return true;
}

// Whether a process of that name runs from the base folder.
bool RunsFromBase(const char* exeName) {
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snap == INVALID_HANDLE_VALUE) return false;
  bool found = false;
  PROCESSENTRY32 pe;
  pe.dwSize = sizeof pe;
  for (BOOL ok = Process32First(snap, &pe); ok && !found; ok = Process32Next(snap, &pe)) {
    if (lstrcmpiA(pe.szExeFile, exeName) != 0) continue;
    HANDLE mods = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, pe.th32ProcessID);
    // A process whose modules cannot be listed is passed over and counts as not running from the
    // base folder.
    if (mods == INVALID_HANDLE_VALUE) continue;
    MODULEENTRY32 me;
    me.dwSize = sizeof me;
    // The first module listed is the program file itself, so its path tells where the process was
    // started from.
    if (Module32First(mods, &me)) {
      char* slash = strrchr(me.szExePath, '\\');
      // The cut keeps the backslash: "C:\app\cashdesk.exe" becomes "C:\app\". The comparison
      // therefore needs gsWeloBase to end in a backslash too.
      if (slash) slash[1] = '\0';
      found = lstrcmpiA(me.szExePath, gsWeloBase) == 0;
    }
    CloseHandle(mods);
  }
  CloseHandle(snap);
  return found;
}

}  // namespace

int ImmediateUpdate() {
  char down[WELO_PATH_MAX];
  WeloPath("down\\", down, sizeof down);
  if (!WeloIsFolder(down)) {
    LOG_ERROR(kTag, "ImmediateUpdate down directory not exist.");
    return -1;
  }
  LOG_INFO(kTag, "ImmediateUpdate begin.");
  static const char kEngine[1][WELO_MODULE_NAME] = {"dealcore.dll"};
  int r;
  // Asks again every second while the answer is 1. Any other nonzero answer is an error, and an
  // interrupted sleep gives up with -1.
  while ((r = KivoIsRun(kEngine, 1, gsOutTmp)) == 1)
    if (!WeloSleep(1000)) return -1;
  if (r != 0) {
    LOG_ERROR(kTag, "ImmediateUpdate: the module check failed, nRet=[%d]", r);
    return -1;
  }
  WeloSleep(1000);
  HWND front = FindWindowA("CRudIriDlg", NULL);
  if (IsProcessRunning("cashdesk.exe") && front) PostMessageA(front, WM_CLOSE, 0, 0);
  r = WeloForceSettle();
  if (r != 0) {
    LOG_ERROR(kTag, "1 WeloForceSettle error: iRet = [%d]", r);
    return -1;
  }
  WeloSleep(15000);
  r = CopyDirFile(down, gsWeloBase);
  if (r != 0) {
    GetLastErrorMsg(kTag);
    LOG_ERROR(kTag, "1 CopyDirFile: file replace error! iRet1:[%d]", r);
    return -2;
  }
  LOG_INFO(kTag, "1 CopyDirFile: file replace success! iRet1:[%d]", r);
  if (!DeleteDirectory(down)) {
    LOG_ERROR(kTag, "1 DeleteDirectory error!");
    return -1;
  }
  LOG_INFO(kTag, "1 DeleteDirectory success!");
  char will[64];
  // DownloadThread recorded this number after unpacking the package.
  if (WeloRead(kTag, WELO_WELOCFG, "WILL_VERSION_NO", will, sizeof will) != 0) return -1;
  int w = WeloWrite(WELO_SETBENCH, "VER", will);
  if (w != 0) {
    LOG_ERROR(kTag, "1 SetCfgItem error: iRet = [%d]", w);
    return -1;
  }
  LOG_INFO(kTag, "1 SetCfgItem VER success, Ver=[%s]", will);
  // Cleared last, so a failure in any step above leaves the flag as it was.
  w = WeloWrite(WELO_WELOCFG, "IMMEDIATE_FLG", "0");
  if (w != 0) {
    LOG_ERROR(kTag, "1 SetCfgItem error: iRet = [%d]", w);
    return -1;
  }
  LOG_INFO(kTag, "ImmediateUpdate end.");
  return 0;
}

int FindZipFile(const char* folder, char* out, size_t cap) {
  char pattern[WELO_PATH_MAX];
  snprintf(pattern, sizeof pattern, "%s\\*.*", folder);
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA(pattern, &fd);
  if (h == INVALID_HANDLE_VALUE) return -1;
  int result = -1;
  do {
    if (strcmp(fd.cFileName, ".") == 0 || strcmp(fd.cFileName, "..") == 0) continue;
    size_t n = strlen(fd.cFileName);
    // Compares the last three characters with case and without the dot: "a.zip" and "myzip" match,
    // "A.ZIP" does not.
    if (n >= 3 && strcmp(fd.cFileName + n - 3, "zip") == 0) {
      int w = snprintf(out, cap, "%s\\%s", folder, fd.cFileName);
      // A path that does not fit into out leaves the result at -1, and the search ends there all
      // the same.
      if (w > 0 && (size_t)w < cap) result = 0;
      break;
    }
  } while (FindNextFileA(h, &fd));
  FindClose(h);
  return result;
}

int KillProcessByName(const char* exeName) {
  if (!BareExeName(exeName)) {
    LOG_ERROR(kTag, "KillProcessByName: [%.64s] is not a bare program file name", exeName ? exeName : "");
    return -1;
  }
  if (!RunsFromBase(exeName)) {
    LOG_ERROR(kTag, "KillProcessByName: no %s runs from %s", exeName, gsWeloBase);
    return -1;
  }
  char sys[MAX_PATH], cmd[MAX_PATH + 16], params[128];
  GetSystemDirectoryA(sys, sizeof sys);
  snprintf(cmd, sizeof cmd, "%s\\cmd.exe", sys);
  snprintf(params, sizeof params, "/c taskkill /F /IM \"%s\"", exeName);
  HINSTANCE r = ShellExecuteA(NULL, "open", cmd, params, NULL, SW_HIDE);
  // ShellExecuteA reports success with a value above 32, so 0 from here means that cmd.exe was
  // started, not that taskkill has finished.
  if ((INT_PTR)r > 32) {
    LOG_INFO(kTag, "ShellExecute:[%s] success!", params);
    return 0;
  }
  LOG_ERROR(kTag, "ShellExecute:[%s] error, return hNewExe:[%d]", params, (int)(INT_PTR)r);
  return -1;
}

// The copy of the agent's token gets no extra privilege: the started program runs as the
// agent's own account would, not with debug rights.
unsigned long LaunchAppIntoDifferentSession(const char* cmdLine) {
  OutputDebugStringA("LaunchAppIntoDifferentSession\n");
  if (!g_kernel) g_kernel = LoadLibraryA("Kernel32.dll");
  if (!g_wts) g_wts = LoadLibraryA("Wtsapi32.dll");
  if (!g_kernel || !g_wts) return 0;
  ActiveSessionFn activeSession = (ActiveSessionFn)(void*)GetProcAddress(g_kernel, "WTSGetActiveConsoleSessionId");
  QueryUserTokenFn queryToken = (QueryUserTokenFn)(void*)GetProcAddress(g_wts, "WTSQueryUserToken");
  if (!queryToken || !activeSession) return 0;
  DWORD session = activeSession();
  HANDLE user = NULL, own = NULL, copy = NULL;
  DWORD err = 0;
  // The user's token is only a probe: it is never used for the launch, but without a user on the
  // console session the call fails and its error is returned.
  if (!queryToken(session, &user)) err = GetLastError();
  // From here each step runs only while err is 0, so the first error is the one returned.
  if (!err && !OpenProcessToken(GetCurrentProcess(), TOKEN_DUPLICATE | TOKEN_QUERY, &own)) err = GetLastError();
  // CreateProcessAsUserA needs a primary token, and changing a copy leaves the agent's own token
  // in its session.
  if (!err && !DuplicateTokenEx(own, TOKEN_ALL_ACCESS, NULL, SecurityIdentification, TokenPrimary, &copy))
    err = GetLastError();
  // Moves the copy to the console session; otherwise the program would start in the agent's
  // session.
  if (!err && !SetTokenInformation(copy, TokenSessionId, &session, sizeof session)) err = GetLastError();
  if (!err) {
    if (!g_userenv) g_userenv = LoadLibraryA("UserEnv.dll");
    CreateEnvironmentBlockFn makeEnv =
        g_userenv ? (CreateEnvironmentBlockFn)(void*)GetProcAddress(g_userenv, "CreateEnvironmentBlock") : NULL;
    DestroyEnvironmentBlockFn dropEnv =
        g_userenv ? (DestroyEnvironmentBlockFn)(void*)GetProcAddress(g_userenv, "DestroyEnvironmentBlock") : NULL;
    if (makeEnv) {
      LPVOID env = NULL;
      DWORD flags = NORMAL_PRIORITY_CLASS | CREATE_NEW_CONSOLE;
      // The block made here is Unicode, and the flag tells CreateProcessAsUserA so. If it cannot
      // be made, env stays NULL and the program inherits the agent's environment.
      if (makeEnv(&env, copy, TRUE)) flags |= CREATE_UNICODE_ENVIRONMENT;
      else env = NULL;
      STARTUPINFOA si;
      memset(&si, 0, sizeof si);
      si.cb = sizeof si;
      si.lpDesktop = (LPSTR) "winsta0\\default";
      PROCESS_INFORMATION pi;
      char line[1024];
      snprintf(line, sizeof line, "%s", cmdLine ? cmdLine : "");
      if (CreateProcessAsUserA(copy, NULL, line, NULL, NULL, FALSE, flags, env, NULL, &si, &pi)) {
        // Nobody waits for the program; closing these handles does not end it.
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
      } else {
        err = GetLastError();
      }
      if (env && dropEnv) dropEnv(env);
    }
  }
  if (user) CloseHandle(user);
  if (own) CloseHandle(own);
  if (copy) CloseHandle(copy);
  return err;
}

int FreeConsoleLibraries() {
  if (g_kernel) FreeLibrary(g_kernel);
  if (g_wts) FreeLibrary(g_wts);
  if (g_userenv) FreeLibrary(g_userenv);
  // Reset so that the next launch loads the libraries again and a second call here frees nothing
  // twice.
  g_kernel = g_wts = g_userenv = NULL;
  return 0;
}

int ShowConsoleMessage() {
  OutputDebugStringA("LaunchAppIntoDifferentSession 1\n");
  HMODULE kernel = LoadLibraryA("Kernel32.dll");
  HMODULE wts = LoadLibraryA("Wtsapi32.dll");
  int result = 0;
  ActiveSessionFn activeSession =
      kernel ? (ActiveSessionFn)(void*)GetProcAddress(kernel, "WTSGetActiveConsoleSessionId") : NULL;
  SendMessageWFn send = wts ? (SendMessageWFn)(void*)GetProcAddress(wts, "WTSSendMessageW") : NULL;
  if (activeSession && send) {
    wchar_t title[] = L"Hostkeep";
    wchar_t text[] = L"title";
    DWORD answer = 0;
    // The lengths are in bytes without the terminator: L"title" takes 12 bytes, so 10 are passed.
    // FALSE returns at once, so answer does not tell which button was pressed.
    result = send(NULL, activeSession(), title, sizeof title - sizeof(wchar_t), text, sizeof text - sizeof(wchar_t),
                  MB_OK, 0, &answer, FALSE)
                 ? 1
                 : 0;
  }
  if (wts) FreeLibrary(wts);
  if (kernel) FreeLibrary(kernel);
  return result;
}
