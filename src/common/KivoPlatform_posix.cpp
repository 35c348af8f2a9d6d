// POSIX side of the platform services, for native builds of the portable code (fuzzing, sanitizers).
#include "KivoPlatform.h"

#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

int PlatAppendBytes(const char* path, const void* data, size_t count) {
  int fd = open(path, O_WRONLY | O_APPEND | O_CREAT, 0644);
  if (fd < 0) return -1;
  ssize_t n = write(fd, data, count);
  close(fd);
  return n == (ssize_t)count ? 0 : -1;
}

int PlatReplaceFile(const char* tmpPath, const char* path) { return rename(tmpPath, path) == 0 ? 0 : -1; }

int PlatCfgLock(void) { return 0; }
void PlatCfgUnlock(void) {}

int PlatModuleDir(char* out, size_t cap) {
  if (cap < 3) return -1;
  strcpy(out, ".\\");
  return 0;
}
