// tunewise.dll: UpdateParam keeps an installation in shape before the front end runs and before
// every trade: the queued setting changes, the shortcuts, the Hostkeep service, the old agent.
#include <windows.h>
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>

#include <stdio.h>
#include <string.h>

#include "Afx.h"
#include "CfgFile.h"
#include "CfgProfile.h"
#include "NoteLog.h"
#include "ParamQueue.h"
#include "ProcessFind.h"
#include "Paths.h"

namespace {

// Brings the installation up to date in four ordered stages run by UpdateParam, the exported entry
// point: queued settings, shortcuts, service, old agent. A stage that returns non-zero ends the
// run, and its code goes to the caller. The shortcut and agent stages run once: StepDone reads
// their flag from the TERMINF section, and MarkStepDone sets it when they finish. Paths come from
// InBase, which needs gsBasePath, so InitPaths has to have run first. Errors go to the log, and
// many also raise a message box.
const char kTag[] = "tunewise";
const char kServiceName[] = "Hostkeep";
const char kShortcutDone[] = "KIVO_ISMODIFYSHORTCUT";
const char kAgentDone[] = "KIVO_ISDELETESYNCWELL";
const char kAgentExe[] = "syncwell.exe";

// Bounds of the programs this library starts and waits for.
const int kRegisterWaitSeconds = 60;
const int kScWaitSeconds = 60;
// A fixed pause after sc.exe was run, before UpdateParam goes on to the next stage.
const DWORD kAfterStartMs = 1000;
// An upper bound, not a fixed pause: the wait ends as soon as the terminated process is gone.
const DWORD kAfterEndMs = 1000;

// The 64 bytes above KIVO_PATH_MAX leave room for the file name that InBase appends to the base
// path.
enum { kPathCap = KIVO_PATH_MAX + 64 };

// Runs InitPaths when the library is initialised. The functions below read gsBasePath and gsPOSINI
// but neither set them nor call InitPaths themselves.
class CTunewiseApp : public CWinApp {
 public:
  CTunewiseApp() : CWinApp("tunewise") {}
  BOOL InitInstance() override {
    InitPaths();
    return TRUE;
  }
};

CTunewiseApp theApp;

// The system-modal notice titled "提示"; logged instead where no one could close it.
void NoticeBox(const char* text) { AfxShowMessageBox(NULL, text, "提示", MB_OK | MB_SYSTEMMODAL); }

// True for a folder as well as a file; CreateShortcuts relies on that for the menu folder. Any
// failure to read the attributes counts as absent.
bool FileExists(const char* path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

// gsBasePath followed by name. false when it does not fit.
bool InBase(const char* name, char* out, size_t cap) {
  // The name is appended with no separator, so gsBasePath has to end in a backslash. snprintf
  // returns the length it needed, not the length it wrote: with cap 10 and a 12-character result n
  // is 12, and the cut-off text in out is refused.
  int n = snprintf(out, cap, "%s%s", gsBasePath, name);
  return n > 0 && (size_t)n < cap;
}

// ---- the parameter queue ----

// One line of the queue. false when a change could not be written.
bool ApplyQueueLine(char* line, int lineNo) {
  QueueChange c;
  // Lines that can never be applied return true, because false makes ApplyParamQueue keep the
  // whole queue, and one malformed line would then hold it back on every call.
  switch (ParseQueueLine(line, &c)) {
    case QUEUE_NOT_A_CHANGE:
      // Blank lines pass without a log entry: for two spaces, CR and LF, strspn gives 4 and
      // line[4] is the terminator.
      if (line[strspn(line, " \t\r\n")] != '\0')
        LOG_INFO(kTag, "queue line %d is not a change (file,section,key,value): skipped", lineNo);
      return true;
    case QUEUE_EMPTY_FIELD:
      LOG_WARN(kTag, "queue line %d has an empty field: skipped", lineNo);
      return true;
    case QUEUE_BAD_FILE:
      LOG_WARN(kTag, "queue line %d names [%.64s], not a bare file name of the program folder: skipped", lineNo,
               line);
      return true;
    case QUEUE_CHANGE:
      break;
  }
  char path[kPathCap];
  if (!InBase(c.file, path, sizeof path)) {
    LOG_WARN(kTag, "queue line %d: the path of [%.64s] is too long: skipped", lineNo, c.file);
    return true;
  }
  char current[256];
  // The value read is not used; only the result matters. Non-zero is taken as "no such item" and
  // leads to adding the key, while zero leads to changing it in place.
  if (GetCfgItem(path, c.section, c.key, current) != 0) {
    if (WriteCfgProfileString(path, c.section, c.key, c.value) != 0) {
      LOG_ERROR(kTag, "queue line %d: adding %s [%s] %s failed", lineNo, c.file, c.section, c.key);
      return false;
    }
    LOG_INFO(kTag, "queue line %d: %s [%s] %s added", lineNo, c.file, c.section, c.key);
    return true;
  }
  int rc = SetCfgItem(path, c.section, c.key, c.value);
  if (rc != 0) {
    LOG_ERROR(kTag, "queue line %d: SetCfgItem %s [%s] %s failed: %d", lineNo, c.file, c.section, c.key, rc);
    NoticeBox("设置配置文件参数失败!");
    return false;
  }
  LOG_INFO(kTag, "queue line %d: %s [%s] %s set", lineNo, c.file, c.section, c.key);
  return true;
}

int ApplyParamQueue() {
  char queue[kPathCap];
  // A missing queue is the normal case and counts as success, so the later stages still run.
  if (!InBase("tunewise.ini", queue, sizeof queue) || !FileExists(queue)) {
    LOG_INFO(kTag, "no parameter queue");
    return 0;
  }
  LOG_INFO(kTag, "parameter queue begin: %s", queue);
  // Failing to open an existing queue is the one queue error that stops UpdateParam; failed
  // changes and a failed delete below still return 0.
  FILE* f = fopen(queue, "r");
  if (!f) {
    LOG_ERROR(kTag, "打开修改参数配置文件失败!");
    AfxMessageBox("打开修改参数配置文件失败!");
    return -8;
  }
  char line[QUEUE_LINE_MAX + 1];
  int lineNo = 0;
  bool allWritten = true;
  bool inLongLine = false;
  while (fgets(line, sizeof line, f)) {
    size_t len = strlen(line);
    // fgets stops at a newline, at the end of the file or when the buffer is full. Only the last
    // leaves both tests false, so a final line without a newline is still accepted when the read
    // reached the end of the file.
    bool ended = (len > 0 && line[len - 1] == '\n') || feof(f);
    // Throws away the remaining pieces of an overlong line, up to and including the one with its
    // newline. Without this the tail would be parsed as a change of its own. The pieces do not
    // raise lineNo, so logged numbers match the lines of the file.
    if (inLongLine) {
      inLongLine = !ended;
      continue;
    }
    ++lineNo;
    if (!ended) {
      LOG_WARN(kTag, "queue line %d does not fit the %d-byte line buffer: skipped", lineNo, QUEUE_LINE_MAX + 1);
      inLongLine = true;
      continue;
    }
    // A failure does not stop the loop; the remaining lines are still applied.
    if (!ApplyQueueLine(line, lineNo)) allWritten = false;
  }
  fclose(f);
  // The whole file stays, so the next call also repeats the changes that succeeded. They then find
  // their key present and set the same value again.
  if (!allWritten) {
    LOG_WARN(kTag, "parameter queue end: a change failed, the queue stays for the next call");
    return 0;
  }
  // Must follow fclose, since Windows refuses to delete a file this process still holds open
  // through fopen. If the delete fails, the same changes are applied again on the next call.
  if (!DeleteFileA(queue)) {
    LOG_ERROR(kTag, "修改参数配置文件删除失败! error %lu", (unsigned long)GetLastError());
    AfxMessageBox("修改参数配置文件删除失败!");
    return 0;
  }
  LOG_INFO(kTag, "parameter queue end: applied and removed");
  return 0;
}

// ---- one-time steps ----

// Whether the step's flag in TERMINF of setbench.ini reads "1"; *present says whether it exists.
bool StepDone(const char* key, bool* present) {
  char value[256];
  *present = GetCfgItem(gsPOSINI, "TERMINF", key, value) == 0;
  // Only the first character is compared, so a value such as "10" also counts as done.
  return *present && value[0] == '1';
}

// present must be the value StepDone reported for the same key: it selects between changing the
// existing item and adding a new one. A failed write changes no return code; the flag stays unset
// and the step runs again on the next call.
void MarkStepDone(const char* key, bool present) {
  int rc = present ? SetCfgItem(gsPOSINI, "TERMINF", key, "1") : WriteCfgProfileString(gsPOSINI, "TERMINF", key, "1");
  if (rc == 0) return;
  LOG_ERROR(kTag, "writing %s=1 failed: %d", key, rc);
  NoticeBox("设置配置文件参数失败!");
}

// ---- shortcuts ----

const char kOldLink[] = "\\VelmoraKIVO终端支付系统.lnk";
// These tails start with a backslash because CommonFolder joins them directly to a folder path
// that has none at its end.
const char kProgramsFolder[] = "\\VelmoraKIVO终端支付系统";
const char kOldProgramsLink[] = "\\VelmoraKIVO终端支付系统\\VelmoraKIVO终端支付系统.lnk";
const char kNewLink[] = "\\VelmoraKIVO终端支付系统V1.4.lnk";
const char kNewProgramsLink[] = "\\VelmoraKIVO终端支付系统\\VelmoraKIVO终端支付系统V1.4.lnk";

// The FALSE argument asks the shell not to create a missing folder. A path that does not fit in
// out gives false without a log entry, and the caller then leaves out that one link.
bool CommonFolder(HWND owner, int csidl, const char* tail, char* out, size_t cap) {
  char folder[MAX_PATH];
  if (!SHGetSpecialFolderPathA(owner, folder, csidl, FALSE)) {
    LOG_ERROR(kTag, "the common folder %d is unknown", csidl);
    return false;
  }
  int n = snprintf(out, cap, "%s%s", folder, tail);
  return n > 0 && (size_t)n < cap;
}

void DeleteShortcut(HWND owner, const char* path) {
  if (!FileExists(path)) return;
  char from[MAX_PATH + 2];
  // pFrom is a list of paths closed by an empty one. Holding back one byte here keeps from[n + 1]
  // inside the array: the longest accepted n is MAX_PATH, which puts the second terminator at
  // index MAX_PATH + 1, the last one.
  int n = snprintf(from, sizeof from - 1, "%s", path);
  if (n < 0 || (size_t)n >= sizeof from - 1) return;
  from[n + 1] = '\0';  // the list ends with a second terminator
  SHFILEOPSTRUCTA op;
  memset(&op, 0, sizeof op);
  op.hwnd = owner;
  op.wFunc = FO_DELETE;
  op.pFrom = from;
  // No dialog may appear, as this runs unattended. FOF_ALLOWUNDO is not set, so the link does not
  // go to the recycle bin.
  op.fFlags = FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_SILENT;
  int rc = SHFileOperationA(&op);
  if (rc != 0) LOG_ERROR(kTag, "deleting %s failed: %d", path, rc);
  else LOG_INFO(kTag, "deleted %s", path);
}

void RemoveOldShortcuts(HWND owner) {
  char path[kPathCap];
  if (CommonFolder(owner, CSIDL_COMMON_STARTUP, kOldLink, path, sizeof path)) DeleteShortcut(owner, path);
  if (CommonFolder(owner, CSIDL_COMMON_DESKTOPDIRECTORY, kOldLink, path, sizeof path)) DeleteShortcut(owner, path);
  if (CommonFolder(owner, CSIDL_COMMON_PROGRAMS, kOldProgramsLink, path, sizeof path)) DeleteShortcut(owner, path);
}

// COM has to be initialised on this thread first, which RenewShortcuts does. Each step runs only
// if hr still holds success, and the single log line at the end reports the first failure.
void CreateShortcut(const char* linkPath, const char* target) {
  IShellLinkA* link = NULL;
  HRESULT hr = CoCreateInstance(CLSID_ShellLink, NULL, CLSCTX_INPROC_SERVER, IID_IShellLinkA, (void**)&link);
  if (FAILED(hr)) {
    LOG_ERROR(kTag, "no shell link object: 0x%08lx", (unsigned long)hr);
    return;
  }
  IPersistFile* file = NULL;
  hr = link->SetPath(target);
  if (SUCCEEDED(hr)) hr = link->QueryInterface(IID_IPersistFile, (void**)&file);
  if (SUCCEEDED(hr)) {
    // IPersistFile::Save takes a wide path, so the ANSI one is converted. A path that does not fit
    // in MAX_PATH characters makes the conversion return 0 and is reported as E_INVALIDARG.
    wchar_t wide[MAX_PATH];
    if (MultiByteToWideChar(CP_ACP, 0, linkPath, -1, wide, MAX_PATH) > 0) hr = file->Save(wide, TRUE);
    else hr = E_INVALIDARG;
    file->Release();
  }
  link->Release();
  if (FAILED(hr)) LOG_ERROR(kTag, "creating %s failed: 0x%08lx", linkPath, (unsigned long)hr);
  else LOG_INFO(kTag, "created %s", linkPath);
}

void CreateShortcuts(HWND owner) {
  char target[kPathCap];
  if (!InBase("cashdesk.exe", target, sizeof target)) return;
  char path[kPathCap];
  if (CommonFolder(owner, CSIDL_COMMON_DESKTOPDIRECTORY, kNewLink, path, sizeof path)) CreateShortcut(path, target);
  // The menu's own folder may not exist yet on a new machine.
  if (CommonFolder(owner, CSIDL_COMMON_PROGRAMS, kProgramsFolder, path, sizeof path) && !FileExists(path))
    CreateDirectoryA(path, NULL);
  if (CommonFolder(owner, CSIDL_COMMON_PROGRAMS, kNewProgramsLink, path, sizeof path)) CreateShortcut(path, target);
}

int RenewShortcuts() {
  bool present = false;
  if (StepDone(kShortcutDone, &present)) {
    LOG_INFO(kTag, "shortcuts already renewed");
    return 0;
  }
  LOG_INFO(kTag, "shortcuts begin");
  HRESULT hr = CoInitialize(NULL);
  // S_FALSE, meaning COM was already initialised on this thread, passes as success and also needs
  // the matching CoUninitialize below. A real failure returns -1 and leaves the flag unset, so the
  // step is tried again.
  if (FAILED(hr)) {
    LOG_ERROR(kTag, "初始化COM库失败! 0x%08lx", (unsigned long)hr);
    AfxMessageBox("初始化COM库失败!");
    return -1;
  }
  // NULL when no such window exists; the shell calls then simply have no owner.
  HWND owner = FindWindowA("CRudIriDlg", NULL);
  // The old and new links have different names, so the old ones must be deleted explicitly;
  // creating the new ones would not replace them.
  RemoveOldShortcuts(owner);
  CreateShortcuts(owner);
  CoUninitialize();
  // Set even if single links failed, since the helpers only log their errors and return nothing.
  MarkStepDone(kShortcutDone, present);
  LOG_INFO(kTag, "shortcuts end");
  return 0;
}

// ---- the service ----

// Starts the program by its full path with the given command line, hidden, and waits for it at
// most seconds. Non-zero when it could be started.
int RunHiddenAndWait(const char* program, const char* cmdLine, int seconds) {
  // CreateProcessA takes a writable command line, so the caller's constant text is copied.
  char cmd[kPathCap + 64];
  int n = snprintf(cmd, sizeof cmd, "%s", cmdLine);
  if (n < 0 || (size_t)n >= sizeof cmd) {
    // Callers log GetLastError after a 0 result, and snprintf does not set it.
    SetLastError(ERROR_BUFFER_OVERFLOW);
    return 0;
  }
  STARTUPINFOA si;
  memset(&si, 0, sizeof si);
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESHOWWINDOW;
  si.wShowWindow = SW_HIDE;
  PROCESS_INFORMATION pi;
  if (!CreateProcessA(program, cmd, NULL, NULL, TRUE, CREATE_NO_WINDOW, NULL, NULL, &si, &pi)) return 0;
  // After a timeout the program keeps running and the result is still 1. The exit code is not
  // read, so 1 means "started", not "succeeded".
  if (WaitForSingleObject(pi.hProcess, (DWORD)seconds * 1000) == WAIT_TIMEOUT)
    LOG_WARN(kTag, "[%s] did not end within %d s: not waited for any longer", cmd, seconds);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return 1;
}

// hostkeep.exe of the program folder with one switch, waited for.
bool RunHostkeep(const char* switchText) {
  char exe[kPathCap];
  char cmd[kPathCap + 32];
  if (!InBase("hostkeep.exe", exe, sizeof exe)) {
    SetLastError(ERROR_BUFFER_OVERFLOW);
    return false;
  }
  // The quotes keep a path with blanks together as the first argument. The 32 extra bytes of cmd
  // hold them, the blank, the switch and the terminator.
  snprintf(cmd, sizeof cmd, "\"%s\" %s", exe, switchText);
  LOG_INFO(kTag, "running %s", cmd);
  return RunHiddenAndWait(exe, cmd, kRegisterWaitSeconds) != 0;
}

int EnsureHostService() {
  LOG_INFO(kTag, "service begin");
  SC_HANDLE scm = OpenSCManagerA(NULL, NULL, SC_MANAGER_CONNECT);
  SC_HANDLE service = scm ? OpenServiceA(scm, kServiceName, SERVICE_QUERY_STATUS) : NULL;
  SERVICE_STATUS status;
  // status is filled only when the query succeeds, so running tests queried first.
  bool queried = service && QueryServiceStatus(service, &status);
  bool running = queried && status.dwCurrentState == SERVICE_RUNNING;
  int rc = 0;
  // Registration takes two runs in this order, /regserver and then /service; the second is not
  // tried if the first could not be started.
  if (!queried) {
    LOG_INFO(kTag, "service %s not found (error %lu): registering it", kServiceName, (unsigned long)GetLastError());
    if (!RunHostkeep("/regserver")) {
      LOG_ERROR(kTag, "服务写注册表失败,错误码 = [%d]!", (int)GetLastError());
      AfxMessageBox("服务写注册表失败!");
      rc = -2;
    } else if (!RunHostkeep("/service")) {
      LOG_ERROR(kTag, "注册服务失败,错误码 = [%d]!", (int)GetLastError());
      AfxMessageBox("注册服务失败!");
      rc = -3;
    }
  }
  // Covers a service just registered and one found in any state but running.
  if (rc == 0 && !running) {
    char sc[kPathCap];
    char sysDir[MAX_PATH];
    UINT n = GetSystemDirectoryA(sysDir, sizeof sysDir);
    int m = (n > 0 && n < sizeof sysDir) ? snprintf(sc, sizeof sc, "%s\\sc.exe", sysDir) : -1;
    char cmd[kPathCap + 32];
    if (m > 0 && (size_t)m < sizeof sc) snprintf(cmd, sizeof cmd, "\"%s\" start %s", sc, kServiceName);
    LOG_INFO(kTag, "starting the service %s", kServiceName);
    // cmd is written only when the path of sc.exe fitted. The length tests come first so that an
    // unset cmd never reaches RunHiddenAndWait.
    if (m <= 0 || (size_t)m >= sizeof sc || !RunHiddenAndWait(sc, cmd, kScWaitSeconds)) {
      LOG_ERROR(kTag, "启动服务失败! error %lu", (unsigned long)GetLastError());
      AfxMessageBox("启动服务失败!");
      rc = -4;
    } else {
      Sleep(kAfterStartMs);
    }
  }
  if (service) CloseServiceHandle(service);
  if (scm) CloseServiceHandle(scm);
  LOG_INFO(kTag, "service end: %d", rc);
  return rc;
}

// ---- the old stand-alone agent ----

int RemoveOldAgent() {
  bool present = false;
  if (StepDone(kAgentDone, &present)) {
    LOG_INFO(kTag, "old agent already removed");
    return 0;
  }
  LOG_INFO(kTag, "old agent begin");
  char exe[kPathCap];
  // If the file is absent there is nothing to remove, and the step goes straight to being marked
  // done.
  if (InBase(kAgentExe, exe, sizeof exe) && FileExists(exe)) {
    long pid = FindProcessByName(kAgentExe, exe, kTag);
    // A negative pid means no matching process was found, so the file can be deleted at once.
    if (pid < 0) {
      if (!DeleteFileA(exe)) {
        LOG_ERROR(kTag, "deleting %s failed, error %lu", exe, (unsigned long)GetLastError());
        AfxMessageBox("syncwell.exe 文件删除失败!");
        return -5;
      }
      LOG_INFO(kTag, "deleted %s", exe);
    } else {
      // SYNCHRONIZE is needed for the wait below; PROCESS_TERMINATE alone would not allow it.
      HANDLE h = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, (DWORD)pid);
      if (!h) {
        LOG_WARN(kTag, "%s (process %ld) cannot be opened, error %lu: left", exe, pid, (unsigned long)GetLastError());
      } else {
        if (!TerminateProcess(h, 0)) {
          LOG_ERROR(kTag, "ending %s (process %ld) failed, error %lu", exe, pid, (unsigned long)GetLastError());
          CloseHandle(h);
          AfxMessageBox("关闭syncwell.exe 程序失败,请手动关闭!");
          return -6;
        }
        // TerminateProcess returns before the process is fully gone, and Windows will not delete
        // the image of a running program. The wait gives it up to a second to let go of the file.
        WaitForSingleObject(h, kAfterEndMs);
        CloseHandle(h);
        if (!DeleteFileA(exe)) {
          LOG_ERROR(kTag, "deleting %s after ending it failed, error %lu", exe, (unsigned long)GetLastError());
          AfxMessageBox("syncwell.exe 文件删除失败!");
          return -7;
        }
        LOG_INFO(kTag, "ended process %ld and deleted %s", pid, exe);
      }
    }
  }
  // The failures with codes -5 to -7 return before this line, so they leave the flag unset and are
  // tried again on the next call.
  MarkStepDone(kAgentDone, present);
  LOG_INFO(kTag, "old agent end");
  return 0;
}

}  // namespace

// Returns 0, or the code of the stage that stopped the run: -8 for the queue, -1 for the
// shortcuts, -2 to -4 for the service, -5 to -7 for the agent.
extern "C" int UpdateParam(void) {
  LOG_INFO(kTag, "UpdateParam begin");
  int rc = ApplyParamQueue();
  if (rc == 0) rc = RenewShortcuts();
  if (rc == 0) rc = EnsureHostService();
  if (rc == 0) rc = RemoveOldAgent();
  LOG_INFO(kTag, "UpdateParam end: %d", rc);
  return rc;
}
