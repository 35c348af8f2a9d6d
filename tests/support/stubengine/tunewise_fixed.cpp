// A tunewise.dll whose parameter update does nothing and returns the number in stubtunewise.txt
// beside the library (0 when the file is missing), for the front end's start-up tests: the service
// stays as the test left it.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

extern "C" IMAGE_DOS_HEADER __ImageBase;

extern "C" int UpdateParam(void) {
  char path[MAX_PATH + 32];
  DWORD n = GetModuleFileNameA((HMODULE)&__ImageBase, path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return 0;
  char* slash = strrchr(path, '\\');
  if (!slash) return 0;
  strcpy(slash + 1, "stubtunewise.txt");
  FILE* f = fopen(path, "rb");
  if (!f) return 0;
  char text[32] = "";
  size_t got = fread(text, 1, sizeof text - 1, f);
  fclose(f);
  text[got] = '\0';
  return atoi(text);
}
