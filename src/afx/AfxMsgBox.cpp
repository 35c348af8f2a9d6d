// Message boxes (never shown without an interactive desktop), class registration, controls.
#include <windows.h>
#include <commctrl.h>

#include <string.h>

#include "AfxImpl.h"
#include "AfxMisc.h"
#include "CString.h"
#include "CWinApp.h"
#include "NoteLog.h"

// Both forms of AfxMessageBox lead to AfxShowMessageBox, which checks the window station and then
// either shows the box or logs its text and returns the default button, so a service does not hang
// on a box nobody can see. A missing string resource is also logged and answered with the default
// button. Class registration and control set-up may be called repeatedly.
bool AfxIsInteractiveStationName(const char* name) { return name && lstrcmpiA(name, "WinSta0") == 0; }

bool AfxHasInteractiveDesktop() {
  HWINSTA station = ::GetProcessWindowStation();
  if (!station) return false;
  char name[64] = "";
  DWORD need = 0;
  // A failed query, as for a name too long for the buffer, counts as not interactive.
  if (!::GetUserObjectInformationA(station, UOI_NAME, name, sizeof name - 1, &need)) return false;
  name[sizeof name - 1] = 0;
  return AfxIsInteractiveStationName(name);
}

int AfxDefaultButtonId(UINT type) {
  static const int kButtons[][3] = {
      {IDOK, 0, 0},                      // MB_OK
      {IDOK, IDCANCEL, 0},               // MB_OKCANCEL
      {IDABORT, IDRETRY, IDIGNORE},      // MB_ABORTRETRYIGNORE
      {IDYES, IDNO, IDCANCEL},           // MB_YESNOCANCEL
      {IDYES, IDNO, 0},                  // MB_YESNO
      {IDRETRY, IDCANCEL, 0},            // MB_RETRYCANCEL
      {IDCANCEL, IDTRYAGAIN, IDCONTINUE}  // MB_CANCELTRYCONTINUE
  };
  // The low bits of the type pick the row, so the rows must stay in the order of the MB_ values 0
  // to 6.
  UINT kind = type & MB_TYPEMASK;
  if (kind >= sizeof kButtons / sizeof kButtons[0]) return IDOK;
  // MB_DEFBUTTON2 is 0x100 and gives index 1, so MB_YESNO with it answers IDNO. A button the box
  // does not have falls back to the first.
  UINT index = (type & MB_DEFMASK) >> 8;
  if (index > 2 || kButtons[kind][index] == 0) index = 0;
  return kButtons[kind][index];
}

int AfxShowMessageBox(HWND owner, const char* text, const char* caption, UINT type) {
  if (!text) text = "";
  if (!caption) caption = AfxGetAppName();
  if (!AfxHasInteractiveDesktop()) {
    LOG_ERROR(AfxLogTag(), "message box not shown (no interactive desktop) [%s]: %s", caption, text);
    return AfxDefaultButtonId(type);
  }
  return ::MessageBoxA(owner, text, caption, type);
}

int AfxMessageBox(const char* text, UINT type, UINT) {
  return AfxShowMessageBox(AfxGetSafeOwner(NULL), text, AfxGetAppName(), type);
}

int AfxMessageBox(UINT promptId, UINT type, UINT) {
  CString text;
  if (!text.LoadString(promptId)) {
    LOG_ERROR(AfxLogTag(), "AfxMessageBox: string %u is missing", promptId);
    return AfxDefaultButtonId(type);
  }
  return AfxMessageBox(text, type, 0);
}

BOOL AfxRegisterClass(WNDCLASSA* wc) {
  if (!wc || !wc->lpszClassName) return FALSE;
  WNDCLASSA existing;
  // Compares only name and instance; a class already registered keeps its own settings, whatever
  // wc holds.
  if (::GetClassInfoA(wc->hInstance, wc->lpszClassName, &existing)) return TRUE;
  if (::RegisterClassA(wc)) return TRUE;
  LOG_ERROR(AfxLogTag(), "RegisterClass [%s] failed, error %lu", wc->lpszClassName,
            (unsigned long)::GetLastError());
  return FALSE;
}

void AfxInitControls() {
  static LONG done = 0;
  // The exchange returns the old value, so only the first caller goes on, even when threads race.
  if (::InterlockedExchange(&done, 1)) return;
  INITCOMMONCONTROLSEX icc;
  icc.dwSize = sizeof icc;
  icc.dwICC = ICC_WIN95_CLASSES | ICC_DATE_CLASSES | ICC_TAB_CLASSES | ICC_PROGRESS_CLASS | ICC_LISTVIEW_CLASSES;
  ::InitCommonControlsEx(&icc);
}
