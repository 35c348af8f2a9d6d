// The UpTrade harness: loads a tradepost.dll by path, calls UpTrade on a record file and writes
// what happened to a result file, one "key=value" line each:
//   result        UpTrade's result (or "load" / "export" when the library or export is missing)
//   elapsed_ms    how long UpTrade took
//   dialog        1 when its "正在上传" dialog opened; then caption, style (hex, as the window had
//                 it), range_low, range_high, pos (the bar as the dialog closed) and closed_ms
//                 (when the dialog was destroyed, from the call's start)
//   uptradeharness.exe <dll> <record file> <result file>
// The dialog is watched from inside this process: a hook on the calling thread sees it open and
// close, whichever way it closes.
#include <windows.h>
#include <commctrl.h>

#include <stdio.h>
#include <string.h>

namespace {

typedef int(__stdcall* UpTradeFn)(const char*);

const int kBarId = 2001;

struct Seen {
  bool dialog = false;
  char caption[128] = "";
  LONG style = 0;
  int low = -1, high = -1, pos = -1;
  DWORD closedMs = 0;
} gSeen;
DWORD gStart = 0;
HHOOK gHook = nullptr;

bool IsDialog(HWND h) {
  char cls[16];
  return GetClassNameA(h, cls, sizeof cls) && strcmp(cls, "#32770") == 0;
}

LRESULT CALLBACK WatchCalls(int code, WPARAM w, LPARAM l) {
  const CWPSTRUCT* m = (const CWPSTRUCT*)l;
  if (code == HC_ACTION && IsDialog(m->hwnd)) {
    if (m->message == WM_INITDIALOG) gSeen.dialog = true;
    if (m->message == WM_DESTROY) {
      GetWindowTextA(m->hwnd, gSeen.caption, sizeof gSeen.caption);
      gSeen.style = GetWindowLongA(m->hwnd, GWL_STYLE);
      HWND bar = GetDlgItem(m->hwnd, kBarId);
      if (bar) {
        gSeen.low = (int)SendMessageA(bar, PBM_GETRANGE, TRUE, 0);
        gSeen.high = (int)SendMessageA(bar, PBM_GETRANGE, FALSE, 0);
        gSeen.pos = (int)SendMessageA(bar, PBM_GETPOS, 0, 0);
      }
      gSeen.closedMs = GetTickCount() - gStart;
    }
  }
  return CallNextHookEx(gHook, code, w, l);
}

int Write(const char* path, const char* result, DWORD elapsed) {
  FILE* f = fopen(path, "wb");
  if (!f) return 1;
  fprintf(f, "result=%s\nelapsed_ms=%lu\ndialog=%d\n", result, (unsigned long)elapsed, gSeen.dialog ? 1 : 0);
  if (gSeen.dialog)
    fprintf(f, "caption=%s\nstyle=%08lX\nrange_low=%d\nrange_high=%d\npos=%d\nclosed_ms=%lu\n", gSeen.caption,
            (unsigned long)gSeen.style, gSeen.low, gSeen.high, gSeen.pos, (unsigned long)gSeen.closedMs);
  return fclose(f) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: uptradeharness <dll> <record file> <result file>\n");
    return 2;
  }
  HMODULE lib = LoadLibraryA(argv[1]);
  if (!lib) return Write(argv[3], "load", 0);
  UpTradeFn upTrade = (UpTradeFn)(void*)GetProcAddress(lib, "UpTrade");
  if (!upTrade) return Write(argv[3], "export", 0);
  gHook = SetWindowsHookExA(WH_CALLWNDPROC, WatchCalls, nullptr, GetCurrentThreadId());
  gStart = GetTickCount();
  int rc = upTrade(argv[2]);
  DWORD elapsed = GetTickCount() - gStart;
  if (gHook) UnhookWindowsHookEx(gHook);
  FreeLibrary(lib);
  char text[16];
  snprintf(text, sizeof text, "%d", rc);
  return Write(argv[3], text, elapsed);
}
