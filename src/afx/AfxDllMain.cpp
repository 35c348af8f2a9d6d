// The DLL entry: the library's application object decides whether the library loads.
#include <windows.h>

#include "CWinApp.h"
#include "NoteLog.h"

namespace {
// Passes the DLL's load and unload on to the application object, whose InitInstance result decides
// whether the load succeeds.
bool g_initDone = false;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  CWinApp* app = AfxGetApp();
  if (!app) return TRUE;
  try {
    if (reason == DLL_PROCESS_ATTACH) {
      app->m_hInstance = instance;
      // Set before InitInstance because a FALSE result makes the loader send DLL_PROCESS_DETACH,
      // and ExitInstance then still runs.
      g_initDone = true;
      return app->InitInstance() ? TRUE : FALSE;
    }
    if (reason == DLL_PROCESS_DETACH && g_initDone) {
      g_initDone = false;
      app->ExitInstance();
    }
  } catch (...) {
    LOG_ERROR(app->m_pszLogTag ? app->m_pszLogTag : app->m_pszAppName, "DllMain: the application failed");
    return FALSE;
  }
  return TRUE;
}
