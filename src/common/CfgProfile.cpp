// Profile writes of settings files, serialised with SetCfgItem's rewrites.
#include "CfgProfile.h"

#include <windows.h>
#include <stdio.h>

#include "KivoPlatform.h"
#include "Paths.h"

namespace {

// A byte copy of the file, so the copy's time is now and the profile call cannot take it for an
// older copy it still holds. A missing file copies as none (the profile call creates it).
bool CopyForWrite(const char* path, const char* tmp) {
  FILE* from = fopen(path, "rb");
  if (!from) return GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES;
  FILE* to = fopen(tmp, "wb");
  bool ok = to != nullptr;
  char buf[4096];
  size_t got;
  while (ok && (got = fread(buf, 1, sizeof buf, from)) > 0) ok = fwrite(buf, 1, got, to) == got;
  ok = ok && !ferror(from);
  if (to && fclose(to) != 0) ok = false;
  fclose(from);
  return ok;
}

}  // namespace

// The system call rewrites its file in place from empty, and every process reads the settings
// without the lock; so the write goes to a copy beside the file, which then replaces it at once.
int WriteCfgProfileString(const char* path, const char* section, const char* key, const char* value) {
  if (!path || !section || !key) return -1;
  char tmp[KIVO_PATH_MAX + 16];
  int n = snprintf(tmp, sizeof tmp, "%s.kvtmp", path);
  if (n <= 0 || n >= (int)sizeof tmp) return -1;
  if (PlatCfgLock() != 0) return -1;
  int rc = -1;
  if (CopyForWrite(path, tmp) && WritePrivateProfileStringA(section, key, value, tmp)) {
    // Removing a key from a file that does not exist writes nothing, and succeeds.
    bool written = GetFileAttributesA(tmp) != INVALID_FILE_ATTRIBUTES;
    rc = !written || PlatReplaceFile(tmp, path) == 0 ? 0 : -1;
  }
  if (rc != 0) DeleteFileA(tmp);
  PlatCfgUnlock();
  return rc;
}
