// Holds libraries loaded for the agent's tests, so that the task list shows them:
//   holdlib.exe [--window] DLL...   loads each DLL (full path), writes <program>.ready beside
//                                   itself ("holdlib.ready"), and waits until <program>.quit
//                                   appears there (two minutes at most), then frees them and ends.
// With --window (always in the build named cashdesk.exe) it also makes a hidden window of the
// front end's class "CRudIriDlg", for the agent's "front end runs" check.
#include <windows.h>

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

const DWORD kHoldMs = 120000;

// The program's own path without its extension: "C:\\x\\holdlib".
std::string OwnStem() {
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA(NULL, path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return "";
  char* dot = strrchr(path, '.');
  if (dot) *dot = '\0';
  return path;
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

HWND MakeFrontEndWindow() {
  WNDCLASSA wc;
  memset(&wc, 0, sizeof wc);
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(NULL);
  wc.lpszClassName = "CRudIriDlg";
  RegisterClassA(&wc);
  return CreateWindowA("CRudIriDlg", "holdlib", WS_POPUP, 0, 0, 10, 10, NULL, NULL, wc.hInstance, NULL);
}

}  // namespace

int main(int argc, char** argv) {
#ifdef HOLDLIB_FRONT_END
  bool window = true;
#else
  bool window = false;
#endif
  std::vector<HMODULE> held;
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--window") == 0) {
      window = true;
      continue;
    }
    HMODULE m = LoadLibraryA(argv[i]);
    if (!m) {
      fprintf(stderr, "holdlib: %s not loaded, error %lu\n", argv[i], (unsigned long)GetLastError());
      return 2;
    }
    held.push_back(m);
  }
  HWND wnd = window ? MakeFrontEndWindow() : NULL;
  if (window && !wnd) {
    fprintf(stderr, "holdlib: no window, error %lu\n", (unsigned long)GetLastError());
    return 3;
  }
  std::string stem = OwnStem();
  std::string quit = stem + ".quit";
  HANDLE ready = CreateFileA((stem + ".ready").c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
  if (ready != INVALID_HANDLE_VALUE) CloseHandle(ready);
  DWORD start = GetTickCount();
  while (!Exists(quit) && GetTickCount() - start < kHoldMs) {
    MSG msg;
    while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    Sleep(50);
  }
  if (wnd) DestroyWindow(wnd);
  for (HMODULE m : held) FreeLibrary(m);
  DeleteFileA((stem + ".ready").c_str());
  return 0;
}
