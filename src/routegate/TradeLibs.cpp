// The dispatcher's run-time binding of the engine and the parameter update (see TradeLibs.h).
#include "TradeLibs.h"

#include <windows.h>

#include <string.h>

#include "AfxMisc.h"
#include "NoteLog.h"
#include "Paths.h"

// Binds the engine and the parameter update at run time and publishes their entry points through
// two global pointers. LoadTradeLibraries fills the pointers and module handles, and
// FreeTradeLibraries clears them again, so a caller must load before calling through a pointer and
// free once afterwards. The globals hold one set of handles, so calls have to run one at a time.
PfnPreDealcore gpPreDealcore = NULL;
PfnUpdateParam gpUpdateParam = NULL;

namespace {

const char kTag[] = "Interface";
HMODULE g_dealcore = NULL;
HMODULE g_tunewise = NULL;

// The end of the process that a missing library or entry point means, in every caller.
void Fail(const char* text) {
  // Logged before the box opens, because the box blocks until it is answered and ExitProcess never
  // returns.
  LOG_FATAL(kTag, "%s: the process ends", text);
  AfxShowMessageBox(NULL, text, "警告", MB_OK | MB_SYSTEMMODAL);
  ExitProcess(0);
}

}  // namespace

// Must directly follow the call it reports on, since another system call in between could replace
// the thread's last error.
void GetLastErrorMsg(void) {
  DWORD error = GetLastError();
  char text[512];
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, NULL, error, 0, text,
                           sizeof text, NULL);
  if (n == 0) return;
  while (n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n')) --n;
  text[n] = '\0';
  LOG_DEBUG(kTag, "GetLastErrorMsg: = [%s]", text);
}

int LoadTradeLibraries(void) {
  // The last error is cleared before each step because a call that succeeds need not reset it, and
  // an old error would then be logged as this step's.
  SetLastError(0);
  g_dealcore = LoadLibraryA(gsDealcoreDllPath);
  GetLastErrorMsg();
  if (!g_dealcore) {
    LOG_ERROR(kTag, "LoadLibrary %s failed", gsDealcoreDllPath);
    FreeTradeLibraries();
    Fail("缺少dealcore.dll文件");
  }
  SetLastError(0);
  gpPreDealcore = (PfnPreDealcore)(void*)GetProcAddress(g_dealcore, "PreDealcore");
  GetLastErrorMsg();
  if (!gpPreDealcore) {
    FreeTradeLibraries();
    Fail("载入dealcore.dll文件中PreDealcore函数失败");
  }
  SetLastError(0);
  g_tunewise = LoadLibraryA(gsTunewiseDllPath);
  GetLastErrorMsg();
  if (!g_tunewise) {
    LOG_ERROR(kTag, "LoadLibrary %s failed", gsTunewiseDllPath);
    FreeTradeLibraries();
    Fail("缺少tunewise.dll文件");
  }
  SetLastError(0);
  gpUpdateParam = (PfnUpdateParam)(void*)GetProcAddress(g_tunewise, "UpdateParam");
  GetLastErrorMsg();
  if (!gpUpdateParam) {
    FreeTradeLibraries();
    Fail("载入tunewise.dll文件中UpdateParam函数失败");
  }
  LOG_DEBUG(kTag, "LoadTradeLibraries: both libraries loaded");
  return 0;
}

void FreeTradeLibraries(void) {
  // The pointers go first, so none is left pointing into an unloaded library. Handles that are
  // null are skipped, which lets a half-finished load be undone here too.
  gpPreDealcore = NULL;
  gpUpdateParam = NULL;
  if (g_dealcore) {
    FreeLibrary(g_dealcore);
    g_dealcore = NULL;
    LOG_DEBUG(kTag, "FreeLibrary dealcore.dll");
  }
  if (g_tunewise) {
    FreeLibrary(g_tunewise);
    g_tunewise = NULL;
    LOG_DEBUG(kTag, "FreeLibrary tunewise.dll");
  }
}

// The engine's handle stands for both, as LoadTradeLibraries does not return with just one loaded.
bool TradeLibrariesLoaded(void) { return g_dealcore != NULL; }
