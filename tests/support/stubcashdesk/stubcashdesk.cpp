// A stand-in for the front end (test only): shows a window of the front end's class "CRudIriDlg"
// and appends to stubcashdesk.log beside itself one line per event, each with the wall clock in
// milliseconds (FILETIME / 10,000, the same clock in every process):
//   start <ms> pid=<pid>          the program started and its window exists
//   close posted <ms>             a WM_CLOSE came through the message queue (PostMessage)
//   close sent <ms>               a WM_CLOSE came straight to the window (SendMessage, a user close)
//   end <ms>                      the program ends
// stubcashdesk.ini beside it, [STUB] CLOSE, says what a close does: "now" (the default) ends at
// once; a number N of seconds ends N seconds later, the window still there meanwhile; "never"
// ignores it.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

char gFolder[MAX_PATH];
int gCloseAfterMs;  // < 0: never
bool gClosing;

long long NowMs() {
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  return (long long)(((unsigned long long)ft.dwHighDateTime << 32 | ft.dwLowDateTime) / 10000);
}

void Log(const char* event) {
  char path[MAX_PATH + 32];
  snprintf(path, sizeof path, "%sstubcashdesk.log", gFolder);
  HANDLE f = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return;
  char line[128];
  int n = snprintf(line, sizeof line, "%s %lld\r\n", event, NowMs());
  if (strcmp(event, "start") == 0)
    n = snprintf(line, sizeof line, "start %lld pid=%lu\r\n", NowMs(), GetCurrentProcessId());
  DWORD written = 0;
  WriteFile(f, line, (DWORD)n, &written, nullptr);
  CloseHandle(f);
}

void ReadMode() {
  char path[MAX_PATH + 32], mode[32] = "";
  snprintf(path, sizeof path, "%sstubcashdesk.ini", gFolder);
  GetPrivateProfileStringA("STUB", "CLOSE", "now", mode, sizeof mode, path);
  if (strcmp(mode, "never") == 0)
    gCloseAfterMs = -1;
  else if (strcmp(mode, "now") == 0)
    gCloseAfterMs = 0;
  else
    gCloseAfterMs = atoi(mode) * 1000;
}

void Close(HWND w, const char* how) {
  Log(how);
  if (gClosing || gCloseAfterMs < 0) return;
  gClosing = true;
  if (gCloseAfterMs == 0)
    DestroyWindow(w);
  else
    SetTimer(w, 1, (UINT)gCloseAfterMs, nullptr);
}

LRESULT CALLBACK WndProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CLOSE:
      Close(w, "close sent");
      return 0;
    case WM_TIMER:
      KillTimer(w, 1);
      DestroyWindow(w);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcA(w, msg, wp, lp);
}

}  // namespace

int WINAPI WinMain(HINSTANCE inst, HINSTANCE, LPSTR, int) {
  GetModuleFileNameA(nullptr, gFolder, sizeof gFolder);
  char* slash = strrchr(gFolder, '\\');
  if (slash) slash[1] = '\0';
  ReadMode();
  WNDCLASSA wc = {};
  wc.lpfnWndProc = WndProc;
  wc.hInstance = inst;
  wc.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
  wc.lpszClassName = "CRudIriDlg";
  if (!RegisterClassA(&wc)) return 1;
  HWND w = CreateWindowExA(0, "CRudIriDlg", "stub cashdesk", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 160, 60, nullptr,
                           nullptr, inst, nullptr);
  if (!w) return 1;
  Log("start");
  MSG m;
  while (GetMessageA(&m, nullptr, 0, 0) > 0) {
    if (m.message == WM_CLOSE && m.hwnd == w) {
      Close(w, "close posted");
      continue;
    }
    DispatchMessageA(&m);
  }
  Log("end");
  return 0;
}
