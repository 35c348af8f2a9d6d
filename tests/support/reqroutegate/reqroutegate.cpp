// A stand-in routegate.dll for the front end's request mode, where the dispatcher of this system
// never hands over a request. GetTradeInfo copies request.bin beside the library (5,389 bytes)
// into the caller's record and returns 0; without that file it writes nothing and returns -2.
// Routegate keeps each request as routegate_N.bin beside the library and answers -1 with an
// all-zero response. Built a second time without GetTradeInfo (reqroutegate_noinfo).
#include <windows.h>

#include <stdio.h>
#include <string.h>

#include "TradeRecords.h"
#include "stubfiles.h"

namespace {

LONG g_calls = 0;

}  // namespace

extern "C" int WINAPI GetTradeInfo(TradeRequest* request) {
  TradeRequest r;
  if (!StubReadBytes("request.bin", &r, sizeof r)) return -2;
  memcpy(request, &r, sizeof r);
  return 0;
}

extern "C" int WINAPI Routegate(const TradeRequest* request, TradeResponse* response) {
  char name[32];
  snprintf(name, sizeof name, "routegate_%ld.bin", (long)InterlockedIncrement(&g_calls));
  StubWriteBytes(name, request, sizeof *request);
  memset(response, 0, sizeof *response);
  return -1;
}
