// The common library's file check for the native fuzz builds (its own is written on Win32).
#include <sys/stat.h>

#include "FileUtil.h"

int FileExists(const char* path) {
  struct stat st;
  return path && stat(path, &st) == 0 && S_ISREG(st.st_mode) ? 0 : -1;
}
