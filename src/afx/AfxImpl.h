// Internals shared by the layer's own sources; deliverables include the public headers only.
#pragma once
#include <windows.h>

class CWnd;

// Routes the next window created on this thread to w from its very first message.
void AfxHookWindowCreate(CWnd* w);
void AfxUnhookWindowCreate();

// One pass of a message loop: wait, pre-translate, dispatch. FALSE at WM_QUIT (a modal loop
// posts it again so the outer loops end too) or when GetMessage fails; quitCode gets its value.
BOOL AfxPumpMessage(bool modal, int* quitCode);
// Marks a running message loop; the outermost one frees dead temporary wrappers when idle.
struct AfxLoopScope {
  AfxLoopScope();
  ~AfxLoopScope();
};
// The application's PreTranslateMessage, or the window walk when the module has no application.
BOOL AfxPreTranslate(MSG* msg);
void AfxPurgeTemporaries();

// The top-level window that owns a dialog or box: the parent's top-level window, else the
// thread's active window, else the application's main window. NULL when there is none.
HWND AfxGetSafeOwner(CWnd* parent);
// The module tag of the layer's own log lines: the application's, else its name.
const char* AfxLogTag();
// Common controls registered once per process.
void AfxInitControls();
// The application's main window has gone.
void AfxMainWindowGone(CWnd* w);
