// Sleep.exe for the tests: the printer library runs it at a "PAUSE" line and waits for it.
// It appends one line to Sleep.log in its own folder, so a test sees each pause that ran.
#include <windows.h>

#include <string.h>

int main() {
  char path[MAX_PATH + 16];
  DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return 1;
  char* slash = strrchr(path, '\\');
  if (!slash) return 1;
  strcpy(slash + 1, "Sleep.log");
  HANDLE h = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 1;
  DWORD written = 0;
  WriteFile(h, "PAUSE\r\n", 7, &written, nullptr);
  CloseHandle(h);
  Sleep(50);
  return 0;
}
