// Menu wrappers by handle, and the window's system menu.
#include "CMenu.h"

#include <unordered_map>

#include "CWnd.h"

namespace {
// Keeps one CMenu per menu handle, so repeated lookups of a handle return the same pointer. The
// lock guards the map, whose destructor deletes the wrappers but leaves the menus themselves
// alone.
struct MenuWrappers {
  CRITICAL_SECTION lock;
  std::unordered_map<HMENU, CMenu*> map;
  MenuWrappers() { InitializeCriticalSection(&lock); }
  ~MenuWrappers() {
    for (auto& e : map) delete e.second;
    DeleteCriticalSection(&lock);
  }
};
}  // namespace

CMenu* CMenu::FromHandle(HMENU h) {
  static MenuWrappers wrappers;
  if (!h) return nullptr;
  EnterCriticalSection(&wrappers.lock);
  // Indexing adds a null slot for a new handle, filled on the next line.
  CMenu*& slot = wrappers.map[h];
  if (!slot) slot = new CMenu(h);
  CMenu* menu = slot;
  LeaveCriticalSection(&wrappers.lock);
  return menu;
}

CMenu* CWnd::GetSystemMenu(BOOL revert) const { return CMenu::FromHandle(::GetSystemMenu(m_hWnd, revert)); }
