// File checks and appends of the common library, and the engine's progress-text display hook.
#include "FileUtil.h"

#include <stdio.h>
#include <windows.h>

// Checks a path by its attributes without opening the file, and appends text lines by opening and
// closing the file in each call.
int FileExists(const char* path) {
  if (path == nullptr || path[0] == '\0') return -1;
  DWORD attributes = GetFileAttributesA(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return -1;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return -1;
  return 0;
}

int AppendPairLine(const char* path, const char* a, const char* b) {
  if (b == nullptr) return 0;
  if (path == nullptr || path[0] == '\0') return -1;
  FILE* file = fopen(path, "a");
  if (file == nullptr) return -1;
  int written = fprintf(file, "%s %s\n", a != nullptr ? a : "", b);
  // Closing flushes buffered text, so a failed disk write may show only here.
  int closed = fclose(file);
  return (written < 0 || closed != 0) ? -1 : 0;
}

int ShowStatusText(const char* text) { return 0; }
