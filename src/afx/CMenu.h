// Menu wrapper over an HMENU it does not own (the system menu, a resource menu's popup).
#pragma once
#include <windows.h>

class CMenu {
 public:
  HMENU m_hMenu;

  CMenu() : m_hMenu(NULL) {}
  explicit CMenu(HMENU h) : m_hMenu(h) {}
  operator HMENU() const { return m_hMenu; }
  HMENU GetSafeHmenu() const { return m_hMenu; }

  // A wrapper of h that lives until the module unloads; NULL for NULL.
  static CMenu* FromHandle(HMENU h);

  BOOL AppendMenu(UINT flags, UINT_PTR idOrPopup = 0, const char* text = NULL) {
    return ::AppendMenuA(m_hMenu, flags, idOrPopup, text);
  }
  BOOL DeleteMenu(UINT position, UINT flags) { return ::DeleteMenu(m_hMenu, position, flags); }
  BOOL RemoveMenu(UINT position, UINT flags) { return ::RemoveMenu(m_hMenu, position, flags); }
  UINT EnableMenuItem(UINT id, UINT enable) { return ::EnableMenuItem(m_hMenu, id, enable); }
  int GetMenuItemCount() const { return ::GetMenuItemCount(m_hMenu); }
  CMenu* GetSubMenu(int position) const { return FromHandle(::GetSubMenu(m_hMenu, position)); }
  BOOL TrackPopupMenu(UINT flags, int x, int y, HWND owner) {
    return ::TrackPopupMenu(m_hMenu, flags, x, y, 0, owner, NULL);
  }
};
