// A hostkeep.exe that does nothing: it registers no service and runs none, so a parameter update
// that relies on it leaves the service Hostkeep missing. Each start appends its command line to
// inerthost.log beside it.
#include <windows.h>

#include <stdio.h>
#include <string.h>

int main() {
  char path[MAX_PATH + 32];
  DWORD n = GetModuleFileNameA(NULL, path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return 0;
  char* slash = strrchr(path, '\\');
  if (!slash) return 0;
  snprintf(slash + 1, sizeof path - (size_t)(slash + 1 - path), "inerthost.log");
  FILE* f = fopen(path, "a");
  if (f) {
    fprintf(f, "%s\n", GetCommandLineA());
    fclose(f);
  }
  return 0;
}
