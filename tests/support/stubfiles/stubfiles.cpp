/*
 * Resolves bare file names against the folder of the module this code is linked into and works on
 * the files there. Each reading or writing function gets its path from StubPath, then opens and
 * closes the file itself, so no handle or position carries over between calls. A file that cannot
 * be opened ends the call quietly.
 */
#include "stubfiles.h"

#include <windows.h>

#include <stdio.h>
#include <string.h>

// The image this code is linked into: the stand-in library, not the program that loaded it.
extern "C" IMAGE_DOS_HEADER __ImageBase;

void StubPath(const char* name, char* out, size_t cap) {
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA((HMODULE)&__ImageBase, path, MAX_PATH);
  // A result of MAX_PATH means the path was cut off; emptying it leaves no backslash to find, so
  // out becomes the bare name.
  if (n == 0 || n >= MAX_PATH) path[0] = '\0';
  char* slash = strrchr(path, '\\');
  if (slash) slash[1] = '\0';
  snprintf(out, cap, "%s%s", path, name);
}

void StubAppendLine(const char* name, const char* text) {
  char path[MAX_PATH * 2];
  StubPath(name, path, sizeof path);
  // FILE_APPEND_DATA without FILE_WRITE_DATA puts each write at the current end of the file, even
  // while another process appends.
  HANDLE h = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, NULL);
  if (h == INVALID_HANDLE_VALUE) return;
  char line[1024];
  DWORD written = 0;
  size_t len = strlen(text);
  // Text of up to 1,021 bytes shares one write with its line end.
  if (len + 2 < sizeof line) {
    memcpy(line, text, len);
    memcpy(line + len, "\r\n", 2);
    WriteFile(h, line, (DWORD)(len + 2), &written, NULL);
  } else {
    WriteFile(h, text, (DWORD)len, &written, NULL);
    WriteFile(h, "\r\n", 2, &written, NULL);
  }
  CloseHandle(h);
}

int StubCountLines(const char* name, const char* prefix) {
  char path[MAX_PATH * 2];
  StubPath(name, path, sizeof path);
  FILE* f = fopen(path, "r");
  if (!f) return 0;
  int count = 0;
  size_t plen = strlen(prefix);
  char line[512];
  while (fgets(line, sizeof line, f))
    if (strncmp(line, prefix, plen) == 0) ++count;
  fclose(f);
  return count;
}

void StubScriptLine(const char* name, int n, char* out, size_t cap) {
  out[0] = '\0';
  char path[MAX_PATH * 2];
  StubPath(name, path, sizeof path);
  FILE* f = fopen(path, "r");
  if (!f) return;
  char line[256];
  for (int i = 1; fgets(line, sizeof line, f); ++i) {
    if (i != n) continue;
    line[strcspn(line, "\r\n")] = '\0';
    snprintf(out, cap, "%s", line);
    break;
  }
  fclose(f);
}

void StubWriteBytes(const char* name, const void* data, size_t size) {
  char path[MAX_PATH * 2];
  StubPath(name, path, sizeof path);
  FILE* f = fopen(path, "wb");
  if (!f) return;
  fwrite(data, 1, size, f);
  fclose(f);
}

bool StubReadBytes(const char* name, void* data, size_t size) {
  char path[MAX_PATH * 2];
  StubPath(name, path, sizeof path);
  FILE* f = fopen(path, "rb");
  if (!f) return false;
  // A shorter file gives false, but the bytes it held are already in data.
  bool whole = fread(data, 1, size, f) == size;
  fclose(f);
  return whole;
}
