// The restart of the front end. The close is only requested (a posted WM_CLOSE is an external
// close for the front end); starting the new instance while the old one still has its window
// would only show the old one, so the start waits for the old process to end.
#include "FrontEndRestart.h"

#include <windows.h>
#include <shellapi.h>

#include "AfxMisc.h"
#include "DailyFlag.h"
#include "KivoPlatform.h"
#include "NoteLog.h"
#include "Paths.h"

namespace {

const char kTag[] = "TOOL";

int RefuseRestart() {
  AfxShowMessageBox(NULL, "重启KIVO主程序失败!", "提示", MB_OK | MB_SYSTEMMODAL);
  return -1;
}

// true once the front end's process (or, when it cannot be opened, its window) is gone.
bool WaitForEnd(HANDLE process, HWND window) {
  DWORD start = ::GetTickCount();
  ::Sleep(RESTART_MIN_WAIT_MS);
  for (;;) {
    bool gone = process ? ::WaitForSingleObject(process, 0) == WAIT_OBJECT_0 : !::IsWindow(window);
    if (gone) return true;
    if (::GetTickCount() - start >= RESTART_MAX_WAIT_MS) return false;
    if (process)
      ::WaitForSingleObject(process, 100);
    else
      ::Sleep(100);
  }
}

}  // namespace

int RestartFrontEnd() {
  HWND window = ::FindWindowA("CRudIriDlg", NULL);
  if (!window) return 0;
  DWORD pid = 0;
  ::GetWindowThreadProcessId(window, &pid);
  HANDLE process = pid ? ::OpenProcess(SYNCHRONIZE, FALSE, pid) : NULL;
  ::PostMessageA(window, WM_CLOSE, 0, 0);
  bool ended = WaitForEnd(process, window);
  if (process) ::CloseHandle(process);
  if (!ended) {
    LOG_ERROR(kTag, "the front end (process %lu) did not end within %d s: not restarted", (unsigned long)pid,
              RESTART_MAX_WAIT_MS / 1000);
    return RefuseRestart();
  }
  char program[KIVO_PATH_MAX + 16] = "";
  if (PlatModuleDir(program, KIVO_PATH_MAX) != 0) return RefuseRestart();
  lstrcatA(program, "cashdesk.exe");
  HINSTANCE result = ::ShellExecuteA(NULL, "open", program, NULL, NULL, SW_SHOW);
  if ((INT_PTR)result <= 31) {
    LOG_ERROR(kTag, "ShellExecute %s: %ld", program, (long)(INT_PTR)result);
    return RefuseRestart();
  }
  LOG_INFO(kTag, "front end restarted: %s", program);
  auto_settle_login(1, 3, '!');
  return 1;
}
