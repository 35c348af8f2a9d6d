// Test helper for common_paths: the program RunAndWait starts. It pauses, then leaves ran.txt in
// its own folder just before it ends, so the caller can tell that the wait lasted to the end.
#include <windows.h>

#include <stdio.h>
#include <string.h>

int main() {
  char path[MAX_PATH + 16];
  DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return 1;
  char* slash = strrchr(path, '\\');
  if (!slash) return 1;
  snprintf(slash + 1, sizeof path - (size_t)(slash + 1 - path), "%s", "ran.txt");
  Sleep(300);
  FILE* f = fopen(path, "wb");
  if (!f) return 1;
  fputs("ran", f);
  fclose(f);
  return 0;
}
