// The module's application object. A program or DLL defines exactly one (`CMyApp theApp;`); the
// layer's WinMain or DllMain finds it and runs InitInstance / Run / ExitInstance.
#pragma once
#include <windows.h>

class CWnd;

class CWinApp {
 public:
  // appName NULL: the module's file name without folder and extension.
  explicit CWinApp(const char* appName = NULL);
  virtual ~CWinApp();
  CWinApp(const CWinApp&) = delete;
  CWinApp& operator=(const CWinApp&) = delete;

  // Program: TRUE runs the message loop (Run), FALSE goes straight to ExitInstance (a dialog-based
  // program returns FALSE after its DoModal). DLL: the result is DllMain's for the process attach.
  virtual BOOL InitInstance();
  // The program's exit code: the WM_QUIT value when Run ended, else 0. A DLL's runs at detach.
  virtual int ExitInstance();
  // The message loop until WM_QUIT; ends at once when there is no main window. Returns ExitInstance().
  virtual int Run();
  // Called for every queued message of the layer's loops; the default walks the windows
  // (CWnd::WalkPreTranslateTree).
  virtual BOOL PreTranslateMessage(MSG* msg);

  const char* m_pszAppName;  // the title of the module's message boxes
  const char* m_pszExeName;  // the module's file name without folder and extension
  const char* m_pszLogTag;   // module tag of the layer's log lines; NULL uses m_pszAppName
  HINSTANCE m_hInstance;     // the module's own instance
  LPSTR m_lpCmdLine;
  int m_nCmdShow;
  CWnd* m_pMainWnd;  // cleared when its window is destroyed; Run then ends

 private:
  friend void AfxMainWindowGone(CWnd* w);
  char m_szModuleName[MAX_PATH];
  bool m_bRunning;
  int m_nExitCode;
};

CWinApp* AfxGetApp();                // NULL when the module has no application object
CWnd* AfxGetMainWnd();               // the application's main window, or NULL
// The module that contains the calling code (a DLL's own handle inside a DLL); its dialogs,
// strings and bitmaps come from there.
HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle();
const char* AfxGetAppName();
