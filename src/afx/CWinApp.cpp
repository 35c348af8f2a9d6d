// The application object and the program entry point; DllMain is in AfxDllMain.cpp.
#include "CWinApp.h"

#include <stdio.h>
#include <string.h>

#include "AfxImpl.h"
#include "CWnd.h"
#include "NoteLog.h"

// Runs the program around one CWinApp object. Its constructor registers it in g_app, so it must
// exist before WinMain looks there, and the first one constructed stays registered. WinMain calls
// InitInstance, then either Run, which pumps messages and ends in ExitInstance, or ExitInstance
// directly. Losing the main window posts the quit message that ends the loop.
extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace {
CWinApp* g_app = nullptr;

// The module's file name without folder and extension.
void ModuleBaseName(char* out, size_t cap) {
  char full[MAX_PATH + 1];
  DWORD n = ::GetModuleFileNameA((HMODULE)&__ImageBase, full, sizeof full);
  // A result equal to the buffer size means the path was cut, so the fixed name is used instead.
  if (n == 0 || n >= sizeof full) {
    snprintf(out, cap, "%s", "kivo");
    return;
  }
  full[n] = 0;
  const char* base = strrchr(full, '\\');
  base = base ? base + 1 : full;
  snprintf(out, cap, "%s", base);
  char* dot = strrchr(out, '.');
  // A name whose last dot is its first character is kept whole, as cutting there would leave
  // nothing.
  if (dot && dot != out) *dot = 0;
}
}  // namespace

CWinApp::CWinApp(const char* appName)
    : m_pszAppName(nullptr),
      m_pszExeName(nullptr),
      m_pszLogTag(nullptr),
      m_hInstance((HINSTANCE)&__ImageBase),
      m_lpCmdLine(nullptr),
      m_nCmdShow(SW_SHOWNORMAL),
      m_pMainWnd(nullptr),
      m_bRunning(false),
      m_nExitCode(0) {
  ModuleBaseName(m_szModuleName, sizeof m_szModuleName);
  m_pszExeName = m_szModuleName;
  m_pszAppName = appName ? appName : m_szModuleName;
  if (!g_app) g_app = this;
}

CWinApp::~CWinApp() {
  if (g_app == this) g_app = nullptr;
}

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::ExitInstance() { return m_nExitCode; }

int CWinApp::Run() {
  // Without a main window AfxMainWindowGone has nothing to react to, so the quit message is posted
  // before the loop starts.
  if (!m_pMainWnd || !m_pMainWnd->m_hWnd) ::PostQuitMessage(0);
  m_bRunning = true;
  {
    AfxLoopScope loop;
    int code = 0;
    while (AfxPumpMessage(false, &code)) {
    }
    m_nExitCode = code;
  }
  m_bRunning = false;
  return ExitInstance();
}

BOOL CWinApp::PreTranslateMessage(MSG* msg) { return CWnd::WalkPreTranslateTree(msg); }

void AfxMainWindowGone(CWnd* w) {
  if (!g_app || g_app->m_pMainWnd != w) return;
  g_app->m_pMainWnd = nullptr;
  // Quit is posted only while Run is active. If the window goes during InitInstance, Run finds
  // m_pMainWnd null and posts it itself.
  if (g_app->m_bRunning) ::PostQuitMessage(0);
}

CWinApp* AfxGetApp() { return g_app; }

CWnd* AfxGetMainWnd() { return g_app ? g_app->m_pMainWnd : nullptr; }

HINSTANCE AfxGetInstanceHandle() { return (HINSTANCE)&__ImageBase; }

HINSTANCE AfxGetResourceHandle() { return (HINSTANCE)&__ImageBase; }

const char* AfxGetAppName() {
  if (g_app && g_app->m_pszAppName) return g_app->m_pszAppName;
  static char name[MAX_PATH];
  // An empty first byte means the name has not been worked out yet; later calls reuse the static
  // buffer.
  if (!name[0]) ModuleBaseName(name, sizeof name);
  return name;
}

const char* AfxLogTag() {
  if (g_app && g_app->m_pszLogTag) return g_app->m_pszLogTag;
  return AfxGetAppName();
}

// The program entry: the one application object runs InitInstance, then Run or ExitInstance.
extern "C" int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR cmdLine, int cmdShow) {
  CWinApp* app = AfxGetApp();
  if (!app) {
    LOG_ERROR(AfxLogTag(), "WinMain: the program has no application object");
    return 1;
  }
  app->m_hInstance = instance;
  app->m_lpCmdLine = cmdLine;
  app->m_nCmdShow = cmdShow;
  try {
    if (app->InitInstance()) return app->Run();
    // m_bRunning is still false here, so destroying the window does not make AfxMainWindowGone
    // post a quit message.
    if (app->m_pMainWnd && app->m_pMainWnd->m_hWnd) app->m_pMainWnd->DestroyWindow();
    return app->ExitInstance();
  } catch (...) {
    LOG_ERROR(AfxLogTag(), "WinMain: the application failed");
    return 1;
  }
}
