// A stand-in routegate.dll for the front end's request mode, where the dispatcher of this system
// never hands over a request. GetTradeInfo copies request.bin beside the library (5,389 bytes)
// into the caller's record and returns 0; without that file it writes nothing and returns -2.
// Routegate keeps each request as routegate_N.bin beside the library and answers -1 with an
// all-zero response. Built a second time without GetTradeInfo (reqroutegate_noinfo).
#include <windows.h>

#include <stdio.h>
#include <string.h>

#include "TradeRecords.h"

extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace {

LONG g_calls = 0;

void OwnFile(const char* name, char* out, size_t cap) {
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA((HMODULE)&__ImageBase, path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) path[0] = '\0';
  char* slash = strrchr(path, '\\');
  if (slash) slash[1] = '\0';
  snprintf(out, cap, "%s%s", path, name);
}

}  // namespace

extern "C" int WINAPI GetTradeInfo(TradeRequest* request) {
  char path[MAX_PATH + 32];
  OwnFile("request.bin", path, sizeof path);
  FILE* f = fopen(path, "rb");
  if (!f) return -2;
  TradeRequest r;
  bool whole = fread(&r, 1, sizeof r, f) == sizeof r;
  fclose(f);
  if (!whole) return -2;
  memcpy(request, &r, sizeof r);
  return 0;
}

extern "C" int WINAPI Routegate(const TradeRequest* request, TradeResponse* response) {
  char name[32], path[MAX_PATH + 32];
  snprintf(name, sizeof name, "routegate_%ld.bin", (long)InterlockedIncrement(&g_calls));
  OwnFile(name, path, sizeof path);
  if (FILE* f = fopen(path, "wb")) {
    fwrite(request, 1, sizeof *request, f);
    fclose(f);
  }
  memset(response, 0, sizeof *response);
  return -1;
}
