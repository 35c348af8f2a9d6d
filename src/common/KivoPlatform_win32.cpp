// Windows side of the platform services the portable common code uses.
#include "KivoPlatform.h"

#include <windows.h>
#include <sddl.h>

#include <string.h>

extern "C" IMAGE_DOS_HEADER __ImageBase;

int PlatAppendBytes(const char* path, const void* data, size_t count) {
  HANDLE h = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return -1;
  // Wine appends by finding the end and then writing, so another process can see the size
  // half way through a write; a lock far past any data orders the appends without blocking readers.
  OVERLAPPED at = {};
  at.OffsetHigh = 0x40000000;
  BOOL locked = LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &at);
  DWORD written = 0;
  BOOL ok = WriteFile(h, data, (DWORD)count, &written, nullptr);
  if (locked) UnlockFileEx(h, 0, 1, 0, &at);
  CloseHandle(h);
  return ok && written == count ? 0 : -1;
}

int PlatReplaceFile(const char* tmpPath, const char* path) {
  // A reader that has the file open for a moment blocks the replace: retry for up to a second.
  for (int attempt = 0; attempt < 50; ++attempt) {
    if (MoveFileExA(tmpPath, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return 0;
    DWORD err = GetLastError();
    if (err != ERROR_SHARING_VIOLATION && err != ERROR_ACCESS_DENIED && err != ERROR_LOCK_VIOLATION) break;
    Sleep(20);
  }
  return -1;
}

namespace {

const char kCfgMutexName[] = "Global\\KivoSettingsWrite";
// The service (LocalSystem) and the cashier's account share the lock. The creator's default DACL
// would shut the other account out, so every signed-in account may wait on and release it
// (0x00100001: SYNCHRONIZE | MUTEX_MODIFY_STATE).
const char kCfgMutexDacl[] = "D:(A;;GA;;;SY)(A;;GA;;;BA)(A;;0x00100001;;;AU)";

HANDLE OpenOrCreateCfgMutex() {
  for (int attempt = 0; attempt < 2; ++attempt) {
    // Opened with just the rights a wait needs: creating an existing one asks for all of them.
    HANDLE m = OpenMutexA(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, kCfgMutexName);
    if (m) return m;
    SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, FALSE};
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (ConvertStringSecurityDescriptorToSecurityDescriptorA(kCfgMutexDacl, SDDL_REVISION_1, &sd, nullptr))
      sa.lpSecurityDescriptor = sd;
    m = CreateMutexA(&sa, FALSE, kCfgMutexName);
    if (sd) LocalFree(sd);
    if (m) return m;
    // Another process made it between the two calls: open it again.
  }
  return nullptr;
}

// Held per thread around one rewrite; the handle is kept for the process's life.
HANDLE CfgMutex() {
  static HANDLE m = OpenOrCreateCfgMutex();
  return m;
}

}  // namespace

int PlatCfgLock(void) {
  HANDLE m = CfgMutex();
  if (!m) return -1;
  DWORD r = WaitForSingleObject(m, 30000);
  return (r == WAIT_OBJECT_0 || r == WAIT_ABANDONED) ? 0 : -1;
}

void PlatCfgUnlock(void) {
  HANDLE m = CfgMutex();
  if (m) ReleaseMutex(m);
}

int PlatModuleDir(char* out, size_t cap) {
  char full[MAX_PATH + 1];
  DWORD n = GetModuleFileNameA((HMODULE)&__ImageBase, full, sizeof full);
  if (n == 0 || n >= sizeof full) return -1;
  char* slash = strrchr(full, '\\');
  if (!slash) return -1;
  size_t len = (size_t)(slash - full) + 1;
  if (len + 1 > cap) return -1;
  memcpy(out, full, len);
  out[len] = '\0';
  return 0;
}
