// Profile writes of settings files, serialised with SetCfgItem's rewrites.
#include "CfgProfile.h"

#include <windows.h>

#include "KivoPlatform.h"

int WriteCfgProfileString(const char* path, const char* section, const char* key, const char* value) {
  if (!path || !section || !key) return -1;
  if (PlatCfgLock() != 0) return -1;
  BOOL ok = WritePrivateProfileStringA(section, key, value, path);
  PlatCfgUnlock();
  return ok ? 0 : -1;
}
