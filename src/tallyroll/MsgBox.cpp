// Message boxes of the printer library, shown only where a user can answer them.
#include "MsgBox.h"

#include <windows.h>

#include <string.h>

#include "NoteLog.h"

// Shows a message box only when the process's window station is WinSta0, and otherwise logs the
// text and answers with the box's first button, so that callers get a usable button id either way.
// ModuleTitle derives the library's title from the file path of this very module, found through
// the address of __ImageBase, which the linker places at the module's start.
extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace {

// A service runs on a non-interactive window station; a box there would wait for nobody.
bool OnInteractiveDesktop() {
  HWINSTA station = GetProcessWindowStation();
  if (!station) return false;
  char name[64] = {0};
  DWORD needed = 0;
  if (!GetUserObjectInformationA(station, UOI_NAME, name, sizeof name - 1, &needed)) return false;
  return lstrcmpiA(name, "WinSta0") == 0;
}

int FirstButton(unsigned int type) {
  // The mask removes icon and default-button flags, so MB_YESNO with an icon still gives IDYES.
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return IDOK;
    case MB_ABORTRETRYIGNORE: return IDABORT;
    case MB_YESNOCANCEL:
    case MB_YESNO: return IDYES;
    case MB_RETRYCANCEL: return IDRETRY;
    default: return IDOK;
  }
}

}  // namespace

int ShowBox(const char* text, const char* caption, unsigned int type) {
  if (!text) text = "";
  if (!caption) caption = "";
  if (!OnInteractiveDesktop()) {
    LOG_WARN("PRITEER", "message box not shown (no interactive desktop): [%s] %s", caption, text);
    return FirstButton(type);
  }
  return MessageBoxA(nullptr, text, caption, type);
}

const char* ModuleTitle(void) {
  static char title[MAX_PATH + 1];
  char full[MAX_PATH + 1];
  DWORD n = GetModuleFileNameA((HMODULE)&__ImageBase, full, sizeof full);
  // A result equal to the buffer size means a truncated path, so the fixed title is used.
  if (n == 0 || n >= sizeof full) return "tallyroll";
  full[n] = '\0';
  const char* base = full;
  for (const char* p = full; *p; ++p)
    if (*p == '\\' || *p == '/') base = p + 1;
  size_t len = strlen(base);
  const char* dot = strrchr(base, '.');
  // Only the last extension goes: "a.b.dll" gives "a.b".
  if (dot) len = (size_t)(dot - base);
  if (len == 0 || len >= sizeof title) return "tallyroll";
  memcpy(title, base, len);
  title[len] = '\0';
  return title;
}
