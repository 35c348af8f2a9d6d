#include "pidcheck.h"

#include <string.h>

#include "ProcessFind.h"

namespace {

const char* BaseName(const char* path) {
  const char* slash = strrchr(path, '\\');
  const char* other = strrchr(path, '/');
  if (other > slash) slash = other;
  return slash ? slash + 1 : path;
}

// Both paths in their long form (as given when a file is missing), compared without case.
bool SamePath(const char* a, const char* b) {
  char la[MAX_PATH * 2], lb[MAX_PATH * 2];
  DWORD na = GetLongPathNameA(a, la, sizeof la);
  DWORD nb = GetLongPathNameA(b, lb, sizeof lb);
  return _stricmp(na && na < sizeof la ? la : a, nb && nb < sizeof lb ? lb : b) == 0;
}

// process is held open, so the id names it alone while its program file is read by id.
bool Runs(HANDLE process, DWORD pid, const char* image) {
  char path[MAX_PATH * 2];
  if (WaitForSingleObject(process, 0) != WAIT_TIMEOUT || ProcessImagePath(pid, path, sizeof path) != 0) return false;
  if (BaseName(image) == image) return _stricmp(BaseName(path), image) == 0;
  return SamePath(path, image);
}

}  // namespace

HANDLE OpenProcessRunning(DWORD pid, const char* image, DWORD access) {
  if (pid == 0 || !image || !*image) return NULL;
  HANDLE p = OpenProcess(access | SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, pid);
  if (!p) return NULL;
  if (Runs(p, pid, image)) return p;
  CloseHandle(p);
  return NULL;
}

bool EndProcessRunning(DWORD pid, const char* image, DWORD waitMs) {
  HANDLE p = OpenProcessRunning(pid, image, PROCESS_TERMINATE);
  if (!p) return false;
  bool ended = TerminateProcess(p, 1) != 0;
  WaitForSingleObject(p, waitMs);
  CloseHandle(p);
  return ended;
}
