// A front-end-like caller of routegate.dll for tests: loads the library by path, binds the export
// by name with its declared calling convention, runs it on request files and writes what came
// back. One line per finished call goes to standard output and to --out=FILE:
//   call=I export=NAME result=R loaded=<which of dealcore.dll, tunewise.dll, keyshield.dll,
//   tallyroll.dll are still loaded, or none>
// then "end". A call that ends the process leaves neither.
//   rgdriver [--parallel] [--out=FILE] DLL Routegate REQ RESP [REQ RESP ...]   (options anywhere)
//   rgdriver ... DLL SelfCheck OUT [OUT ...]      OUT: the 2-byte code and the 40-byte text
//   rgdriver ... DLL ConstraintSettle [COUNT]
//   rgdriver ... DLL GetTradeInfo BUF             BUF: the 5,389-byte buffer, written back after
// --parallel runs every call on a thread of its own, all started at once; otherwise they run
// one after the other in the same process, the library staying loaded between them.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "TradeRecords.h"

namespace {

typedef int(__stdcall* RoutegateFn)(const TradeRequest*, TradeResponse*);
typedef int(__stdcall* SelfCheckFn)(char*, char*);
typedef int (*ConstraintSettleFn)(void);
typedef int(__stdcall* GetTradeInfoFn)(TradeRequest*);

const char* const kWatched[] = {"dealcore.dll", "tunewise.dll", "keyshield.dll", "tallyroll.dll"};

FILE* g_out = NULL;
CRITICAL_SECTION g_print;
std::string g_export;
FARPROC g_fn = NULL;
HANDLE g_go = NULL;

void Print(const char* line) {
  EnterCriticalSection(&g_print);
  printf("%s\n", line);
  fflush(stdout);
  if (g_out) {
    fprintf(g_out, "%s\n", line);
    fflush(g_out);
  }
  LeaveCriticalSection(&g_print);
}

std::string StillLoaded() {
  std::string list;
  for (const char* name : kWatched)
    if (GetModuleHandleA(name)) list += (list.empty() ? "" : ",") + std::string(name);
  return list.empty() ? "none" : list;
}

bool ReadBytes(const std::string& path, void* data, size_t size) {
  memset(data, 0, size);
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return false;
  size_t n = fread(data, 1, size, f);
  fclose(f);
  return n == size;
}

void WriteBytes(const std::string& path, const void* data, size_t size) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return;
  fwrite(data, 1, size, f);
  fclose(f);
}

struct Call {
  int index;
  std::string in;   // request or buffer file
  std::string out;  // response or result file
  int result;
};

void Run(Call* c) {
  if (g_export == "Routegate") {
    static_assert(sizeof(TradeRequest) == 5389 && sizeof(TradeResponse) == 5655, "records");
    TradeRequest* req = new TradeRequest;
    TradeResponse* rsp = new TradeResponse;
    ReadBytes(c->in, req, sizeof *req);
    memset(rsp, 0xA5, sizeof *rsp);  // every byte must be written by the call
    c->result = ((RoutegateFn)(void*)g_fn)(req, rsp);
    WriteBytes(c->out, rsp, sizeof *rsp);
    delete req;
    delete rsp;
  } else if (g_export == "SelfCheck") {
    char buf[42];
    memset(buf, 0xA5, sizeof buf);
    c->result = ((SelfCheckFn)(void*)g_fn)(buf, buf + 2);
    WriteBytes(c->out, buf, sizeof buf);
  } else if (g_export == "ConstraintSettle") {
    c->result = ((ConstraintSettleFn)(void*)g_fn)();
  } else {
    TradeRequest* buf = new TradeRequest;
    ReadBytes(c->in, buf, sizeof *buf);
    c->result = ((GetTradeInfoFn)(void*)g_fn)(buf);
    WriteBytes(c->in, buf, sizeof *buf);
    delete buf;
  }
  char line[256];
  snprintf(line, sizeof line, "call=%d export=%s result=%d loaded=%s", c->index, g_export.c_str(), c->result,
           StillLoaded().c_str());
  Print(line);
}

DWORD WINAPI Worker(LPVOID p) {
  WaitForSingleObject(g_go, 10000);
  Run((Call*)p);
  return 0;
}

int Usage() {
  fprintf(stderr, "usage: rgdriver [--parallel] [--out=FILE] DLL EXPORT ARGS...\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  InitializeCriticalSection(&g_print);
  bool parallel = false;
  std::vector<char*> args;
  for (int k = 1; k < argc; ++k) {
    if (strcmp(argv[k], "--parallel") == 0) parallel = true;
    else if (strncmp(argv[k], "--out=", 6) == 0) g_out = fopen(argv[k] + 6, "w");
    else if (strncmp(argv[k], "--", 2) == 0) return Usage();
    else args.push_back(argv[k]);
  }
  argc = (int)args.size() + 1;
  args.insert(args.begin(), argv[0]);
  argv = args.data();
  int i = 1;
  if (argc - i < 2) return Usage();
  const char* dll = argv[i++];
  g_export = argv[i++];

  std::vector<Call> calls;
  if (g_export == "Routegate") {
    for (; i + 1 < argc; i += 2) calls.push_back({(int)calls.size() + 1, argv[i], argv[i + 1], 0});
  } else if (g_export == "SelfCheck") {
    for (; i < argc; ++i) calls.push_back({(int)calls.size() + 1, "", argv[i], 0});
  } else if (g_export == "ConstraintSettle") {
    int n = i < argc ? atoi(argv[i]) : 1;
    for (int k = 0; k < n; ++k) calls.push_back({k + 1, "", "", 0});
  } else if (g_export == "GetTradeInfo") {
    if (i < argc) calls.push_back({1, argv[i], "", 0});
  } else {
    return Usage();
  }
  if (calls.empty()) return Usage();

  HMODULE lib = LoadLibraryA(dll);
  if (!lib) {
    fprintf(stderr, "cannot load %s: %lu\n", dll, (unsigned long)GetLastError());
    return 3;
  }
  g_fn = GetProcAddress(lib, g_export.c_str());
  if (!g_fn) {
    fprintf(stderr, "no export %s\n", g_export.c_str());
    return 4;
  }
  Print(("bound " + g_export).c_str());

  if (parallel) {
    g_go = CreateEventA(NULL, TRUE, FALSE, NULL);
    std::vector<HANDLE> threads;
    for (Call& c : calls) threads.push_back(CreateThread(NULL, 0, Worker, &c, 0, NULL));
    SetEvent(g_go);
    WaitForMultipleObjects((DWORD)threads.size(), threads.data(), TRUE, INFINITE);
    for (HANDLE t : threads) CloseHandle(t);
  } else {
    for (Call& c : calls) Run(&c);
  }
  FreeLibrary(lib);
  Print("end");
  if (g_out) fclose(g_out);
  return 0;
}
