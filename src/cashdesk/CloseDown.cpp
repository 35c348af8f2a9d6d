// How the front end ends. A WM_CLOSE posted to the main window (the configuration tool after a
// save, the front end itself after an approved trade) is an external close: the agent's old
// program keeps running. Every other close (Esc, the caption's close button, a sent WM_CLOSE) is
// internal and ends a running syncwell.exe of the program folder first. A WM_CLOSE posted while an
// engine dialog is open reaches the window through that library's own loop, which does not
// pre-translate for the front end: it ends the front end after the trade, as an internal close.
#include <stdio.h>

#include "CashdeskGlobals.h"
#include "CfgFile.h"
#include "NoteLog.h"
#include "ProcessFind.h"
#include "RudIriDlg.h"

namespace {
const char kSyncwellExe[] = "syncwell.exe";
const int kMaxZWalk = 64;
}  // namespace

long GetProcessIdByName(const char* name) {
  long pid = FindProcessByName(name, nullptr, kViewTag);
  if (pid >= 0) LOG_DEBUG(kViewTag, "found %s: process %ld", name, pid);
  return pid;
}

void CRudIriDlg::NoteExternalClose() {
  // The nearest window above the main window that is one of the front end's own dialogs over it;
  // a window of another program there is left alone.
  HWND h = ::GetWindow(m_hWnd, GW_HWNDPREV);
  for (int i = 0; h && i < kMaxZWalk; ++i, h = ::GetWindow(h, GW_HWNDPREV)) {
    DWORD pid = 0;
    ::GetWindowThreadProcessId(h, &pid);
    if (pid == ::GetCurrentProcessId() && ::GetWindow(h, GW_OWNER) == m_hWnd) {
      ::PostMessageA(h, WM_CLOSE, 0, 0);
      break;
    }
  }
  gbClosedExternally = 1;
  LOG_DEBUG(kViewTag, "WM_CLOSE through the queue: an external close");
}

int CRudIriDlg::EndSyncwell() {
  char image[KIVO_PATH_MAX + 16];
  int n = snprintf(image, sizeof image, "%s%s", gsBasePath, kSyncwellExe);
  if (n < 0 || n >= (int)sizeof image) return 0;
  long pid = FindProcessByName(kSyncwellExe, image, kViewTag);
  if (pid < 0) return 0;
  HANDLE process = ::OpenProcess(PROCESS_TERMINATE, FALSE, (DWORD)pid);
  if (!process) {
    LOG_DEBUG(kViewTag, "%s (process %ld) cannot be opened, error %lu", kSyncwellExe, pid,
              (unsigned long)::GetLastError());
    return 0;
  }
  BOOL ended = ::TerminateProcess(process, 0);
  DWORD error = ::GetLastError();
  ::CloseHandle(process);
  if (!ended) {
    LOG_ERROR(kViewTag, "ending %s (process %ld) failed, error %lu", kSyncwellExe, pid, (unsigned long)error);
    return -1;
  }
  LOG_DEBUG(kViewTag, "ended %s (process %ld)", kSyncwellExe, pid);
  return 1;
}

BOOL CRudIriDlg::DestroyWindow() {
  if (giRunMode == 2) LOG_DEBUG(kViewTag, "cashdesk closes (request mode)");
  if (!gbClosedExternally && EndSyncwell() < 0) {
    // The program still ends (the dialog object goes right after); KIVO_ISOPEN stays "1".
    MessageBox("关闭WELO程序失败,请手动关闭!", "提示", MB_OK);
    DeleteTrayIcon();
    return TRUE;
  }
  if (SetCfgItem(gszConfigFile, "TERMINF", "KIVO_ISOPEN", "0") < 0)
    Refuse("设置setbench.ini配置文件配置参数KIVO_ISOPEN关闭状态失败!", "提示");
  FreeServiceLibraries();
  return CDialog::DestroyWindow();
}
