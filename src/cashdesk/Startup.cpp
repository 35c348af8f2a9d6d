// The start-up checks of the main window: the paths, the settings that bar or shape the start,
// the binding of the dispatcher and the parameter update, and the Hostkeep service.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "CashdeskGlobals.h"
#include "CfgFile.h"
#include "NoteLog.h"
#include "RudIriDlg.h"
#include "ServiceLibs.h"

namespace {

// Each step here either leaves its results in globals or ends the process, so the code after it
// needs no error path. BuildPaths supplies the file names, ReadStartupSettings reads the modes
// through them, and LoadServiceLibraries binds the exports those modes require.
// CheckHostkeepService stands apart and asks the service manager. Refusals remove the tray icon
// explicitly, because ExitProcess runs no window clean-up.
const char kTerminf[] = "TERMINF";
const char kHostkeep[] = "Hostkeep";

// base folder + name; empty when it does not fit (every read of it then fails).
void BasePath(char* out, const char* name) {
  // snprintf returns the length the whole path needs, so a result equal to KIVO_PATH_MAX already
  // means that the last character was lost to the terminator.
  int n = snprintf(out, KIVO_PATH_MAX, "%s%s", gsBasePath, name);
  if (n < 0 || n >= KIVO_PATH_MAX) out[0] = '\0';
}

// One [TERMINF] value of setbench.ini into a 256-byte buffer: GetCfgItem's result.
int ReadTerminf(const char* key, char* out) {
  // The size is assumed, not passed: a caller's buffer must hold at least CFG_MAX_VALUE + 3 bytes.
  return GetCfgItemN(gszConfigFile, kTerminf, key, out, CFG_MAX_VALUE + 3);
}

}  // namespace

void LogLastError() {
  // Fetched first, because a later system call may replace the thread's error code.
  DWORD code = ::GetLastError();
  char text[512] = "";
  DWORD n = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, NULL, code,
                             MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), text, sizeof text, NULL);
  if (n == 0) return;
  while (n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n')) text[--n] = '\0';
  LOG_DEBUG(kViewTag, "GetLastErrorMsg: = [%s]", text);
}

void CRudIriDlg::Refuse(const char* text, const char* title) {
  LOG_ERROR(kViewTag, "%s", text);
  // The icon goes before the box opens, as the box blocks until it is answered and nothing after
  // ExitProcess could remove it.
  DeleteTrayIcon();
  AfxShowMessageBox(NULL, text, title, MB_OK | MB_SYSTEMMODAL);
  ::ExitProcess(0);
}

void CRudIriDlg::EndQuietly() {
  DeleteTrayIcon();
  ::ExitProcess(0);
}

void CRudIriDlg::BuildPaths() {
  InitPaths();
  BasePath(gszAgentConfigFile, "welocfg.ini");
  BasePath(gszConfigFile, "setbench.ini");
  BasePath(gszOperFile, "oper.ini");
  BasePath(gszPrint, "print.txt");
  BasePath(gszImageFile, "velmora.bmp");
  LOG_DEBUG(kViewTag, "cashdesk starts");
  LOG_DEBUG(kViewTag, "gszAgentConfigFile: = [%s]", gszAgentConfigFile);
  LOG_DEBUG(kViewTag, "gszConfigFile: = [%s]", gszConfigFile);
  LOG_DEBUG(kViewTag, "gszOperFile: = [%s]", gszOperFile);
  LOG_DEBUG(kViewTag, "gszPrint: = [%s]", gszPrint);
  LOG_DEBUG(kViewTag, "gszImageFile: = [%s]", gszImageFile);
}

void CRudIriDlg::ReadStartupSettings() {
  char value[CFG_MAX_VALUE + 3] = "";
  // Refuse does not return, so past this test value holds a setting that was read. Text without a
  // leading number counts as 0 for atoi and passes the next test; 1 stops the start.
  if (ReadTerminf("KIVO_STATE", value) != 0) Refuse("读取setbench.ini配置文件配置参数KIVO_STATE失败!", "提示");
  if (atoi(value) == 1) Refuse("正在自检中，请稍后重试!", "提示");

  if (GetCfgItemN(gszAgentConfigFile, kTerminf, "IMMEDIATE_FLG", value, sizeof value) != 0)
    Refuse("读取welocfg.ini配置文件配置参数IMMEDIATE_FLG失败!", "提示");
  if (atoi(value) == 1) Refuse("正在升级中，请稍后重试!", "提示");

  // The result tells the cases apart: -1 for the file, -2 for the section, anything else but 0 for
  // the key. Each has its own message.
  int rc = ReadTerminf("Optimize", value);
  if (rc == -1) {
    char text[KIVO_PATH_MAX + 64];
    snprintf(text, sizeof text, "缺少pos.ini配置文件[%s]", gszConfigFile);
    Refuse(text, "警告");
  }
  if (rc == -2) Refuse("读取pos.ini配置文件段TERMINF失败", "警告");
  if (rc != 0) Refuse("读取pos.ini配置文件配置参数Optimize失败", "警告");
  // The pair of -1 asks Windows to move as many of the process's pages as possible out of its
  // working set; they return on demand.
  if (atoi(value) != 0) ::SetProcessWorkingSetSize(::GetCurrentProcess(), (SIZE_T)-1, (SIZE_T)-1);

  struct {
    const char* key;
    int* target;
    const char* refusal;
  } const ints[] = {{"giRunMode", &giRunMode, "读取pos.ini配置文件配置参数giRunMode失败"},
                    {"MESSAGE_TYPE", &giMessageType, "读取pos.ini配置文件配置参数MESSAGE_TYPE失败"},
                    {"giCloseMode", &giCloseMode, "读取pos.ini配置文件配置参数giCloseMode失败"}};
  // A further integer setting needs just a row in the table. The first one that cannot be read
  // ends the start.
  for (const auto& s : ints) {
    if (ReadTerminf(s.key, value) != 0) Refuse(s.refusal, "警告");
    *s.target = atoi(value);
  }
  LOG_DEBUG(kViewTag, "giRunMode: = [%d], MESSAGE_TYPE: = [%d], giCloseMode: = [%d]", giRunMode, giMessageType,
            giCloseMode);
}

int CRudIriDlg::LoadServiceLibraries() {
  char text[KIVO_PATH_MAX + 96];
  // Never returns, since it finishes in EndQuietly; the lines after each test may therefore use
  // the handle or pointer just checked.
  auto fail = [&](const char* format, const char* path) {
    snprintf(text, sizeof text, format, path);
    LOG_ERROR(kViewTag, "%s", text);
    AfxShowMessageBox(NULL, text, "警告", MB_OK | MB_SYSTEMMODAL);
    FreeServiceLibraries();
    EndQuietly();
  };

  ::SetLastError(0);
  ghRoutegateDll = ::LoadLibraryA(gsRoutegateDllPath);
  // The error code was set to 0 before the call, so the logged text belongs to this load and not
  // to an older failure. It is logged before the test, for success and failure alike.
  LogLastError();
  if (!ghRoutegateDll) fail("缺少routegate.dll文件[%s]", gsRoutegateDllPath);

  ::SetLastError(0);
  gpfnRoutegate = BindExport<RoutegateFn>(ghRoutegateDll, "Routegate");
  LogLastError();
  if (!gpfnRoutegate) fail("载入routegate.dll文件中Routegate函数失败[%s]", gsRoutegateDllPath);

  // Outside request mode a dispatcher without this export is accepted.
  if (giRunMode == 2) {
    ::SetLastError(0);
    gpfnGetTradeInfo = BindExport<GetTradeInfoFn>(ghRoutegateDll, "GetTradeInfo");
    LogLastError();
    if (!gpfnGetTradeInfo) fail("载入routegate.dll文件中GetTradeInfo函数失败[%s]", gsRoutegateDllPath);
  }

  ::SetLastError(0);
  ghTunewiseDll = ::LoadLibraryA(gsTunewiseDllPath);
  LogLastError();
  if (!ghTunewiseDll) fail("缺少tunewise.dll文件[%s]", gsTunewiseDllPath);

  ::SetLastError(0);
  gpfnUpdateParam = BindExport<UpdateParamFn>(ghTunewiseDll, "UpdateParam");
  LogLastError();
  if (!gpfnUpdateParam) fail("载入tunewise.dll文件中UpdateParam函数失败[%s]", gsTunewiseDllPath);
  return 0;
}

// Copes with a partial load, as each handle is tested by itself. The function pointers are cleared
// along with the handles, since they would point into unloaded code, and a second call finds
// nothing left to free.
int CRudIriDlg::FreeServiceLibraries() {
  if (ghRoutegateDll) {
    ::FreeLibrary(ghRoutegateDll);
    LOG_DEBUG(kViewTag, "FreeLibrary routegate.dll");
  }
  ghRoutegateDll = NULL;
  gpfnRoutegate = nullptr;
  gpfnGetTradeInfo = nullptr;
  if (ghTunewiseDll) {
    ::FreeLibrary(ghTunewiseDll);
    LOG_DEBUG(kViewTag, "FreeLibrary tunewise.dll");
  }
  ghTunewiseDll = NULL;
  gpfnUpdateParam = nullptr;
  return 0;
}

void CRudIriDlg::CheckHostkeepService() {
  SC_HANDLE scm = ::OpenSCManagerA(NULL, NULL, SC_MANAGER_ALL_ACCESS);
  SC_HANDLE service = scm ? ::OpenServiceA(scm, kHostkeep, SERVICE_ALL_ACCESS) : NULL;
  SERVICE_STATUS status = {};
  // A missing manager or service handle skips the query, so each failure up to here ends in the
  // same first refusal.
  BOOL queried = service && ::QueryServiceStatus(service, &status);
  // Both handles are closed before the verdict because EndQuietly does not come back; status is a
  // local copy and stays readable.
  if (service) ::CloseServiceHandle(service);
  if (scm) ::CloseServiceHandle(scm);
  const char* refusal = nullptr;
  if (!queried)
    refusal = "VelmoraKIVO终端支付系统服务不存在!";
  else if (status.dwCurrentState != SERVICE_RUNNING)
    refusal = "VelmoraKIVO终端支付系统服务未运行，请启动服务!";
  if (!refusal) return;
  LOG_ERROR(kViewTag, "%s (state %lu)", refusal, queried ? (unsigned long)status.dwCurrentState : 0ul);
  MessageBox(refusal, NULL, MB_OK);
  EndQuietly();
}
