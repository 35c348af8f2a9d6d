// Process look-up over a Toolhelp snapshot, with the program file read from the process.
#include "ProcessFind.h"

#include <windows.h>
#include <tlhelp32.h>
#include <stdio.h>
#include <string.h>

#include "NoteLog.h"

namespace {
typedef BOOL(WINAPI* QueryImageNameFn)(HANDLE, DWORD, LPSTR, PDWORD);
}  // namespace

// Tries the kernel32 query first, then falls back to a module snapshot when that function is
// absent, the process cannot be opened or the query fails.
int ProcessImagePath(unsigned long pid, char* out, size_t cap) {
  if (!out || cap == 0) return -1;
  // Not in the XP headers the build targets; present wherever it can answer.
  QueryImageNameFn query =
      (QueryImageNameFn)(void*)GetProcAddress(GetModuleHandleA("kernel32.dll"), "QueryFullProcessImageNameA");
  if (query) {
    HANDLE h = OpenProcess(0x1000 /* PROCESS_QUERY_LIMITED_INFORMATION */, FALSE, (DWORD)pid);
    if (h) {
      // In, the capacity of out; the query overwrites it with the length written, so it is set
      // afresh for each call.
      DWORD size = (DWORD)cap;
      BOOL ok = query(h, 0, out, &size);
      CloseHandle(h);
      if (ok) return 0;
    }
  }
  // The first module in a process's snapshot is its own program file, so one Module32First call is
  // enough.
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, (DWORD)pid);
  if (snap == INVALID_HANDLE_VALUE) return -1;
  MODULEENTRY32 me;
  me.dwSize = sizeof me;
  bool ok = Module32First(snap, &me) != FALSE;
  if (ok) snprintf(out, cap, "%s", me.szExePath);
  CloseHandle(snap);
  return ok ? 0 : -1;
}

long FindProcessByName(const char* name, const char* imagePath, const char* logTag) {
  if (!name) return -1;
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snap == INVALID_HANDLE_VALUE) return -1;
  long found = -1;
  PROCESSENTRY32 pe;
  // Process32First fails unless dwSize is set beforehand.
  pe.dwSize = sizeof pe;
  // Testing found before advancing stops the walk at the first match, which keeps snapshot order.
  for (BOOL ok = Process32First(snap, &pe); ok && found < 0; ok = Process32Next(snap, &pe)) {
    if (strcmp(pe.szExeFile, name) != 0) continue;
    if (!imagePath) {
      found = (long)pe.th32ProcessID;
      break;
    }
    char image[MAX_PATH];
    // A process whose path cannot be read is passed over unlogged, so it can never be returned as
    // a match for imagePath.
    if (ProcessImagePath(pe.th32ProcessID, image, sizeof image) != 0) continue;
    if (lstrcmpiA(image, imagePath) == 0)
      found = (long)pe.th32ProcessID;
    else
      LOG_INFO(logTag ? logTag : "", "%s of another folder is left alone: %s", name, image);
  }
  CloseHandle(snap);
  return found;
}
