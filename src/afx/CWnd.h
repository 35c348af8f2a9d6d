// CWnd: a window object over an HWND (m_hWnd), with the layer's one window procedure that finds
// the object and walks its message map. Objects are per module: a window has at most one object
// in each module's handle map, and only this module's window procedure routes to it.
#pragma once
#include <windows.h>

#include "CRect.h"
#include "CString.h"
#include "Gdi.h"
#include "MessageMap.h"

class CDataExchange;
class CMenu;

class CWnd {
 public:
  HWND m_hWnd;

  CWnd();
  // A window this object created (CreateEx, a dialog) is destroyed; a subclassed one is handed
  // back to its own window procedure. Either way no message reaches the object afterwards.
  virtual ~CWnd();
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  operator HWND() const { return m_hWnd; }
  HWND GetSafeHwnd() const { return m_hWnd; }

  // The module's object of h, or a temporary wrapper that lives until the window is gone and the
  // outermost message loop next goes idle. NULL for NULL.
  static CWnd* FromHandle(HWND h);
  // NULL when this module has no object of its own for h.
  static CWnd* FromHandlePermanent(HWND h);

  // Creation routes every message, WM_NCCREATE included, to this object.
  BOOL CreateEx(DWORD exStyle, const char* className, const char* windowName, DWORD style, int x, int y,
                int cx, int cy, HWND parent, HMENU menuOrId, LPVOID param = NULL);
  BOOL CreateEx(DWORD exStyle, const char* className, const char* windowName, DWORD style, const RECT& rect,
                CWnd* parent, UINT id, LPVOID param = NULL);
  // FALSE when h is not a window or already has an object in this module.
  BOOL SubclassWindow(HWND h);
  BOOL SubclassDlgItem(UINT id, CWnd* parent);
  HWND UnsubclassWindow();
  virtual BOOL DestroyWindow();

  // Dialog data exchange: TRUE reads the controls into the members (with validation), FALSE
  // writes the members into the controls. FALSE when a validation failed.
  BOOL UpdateData(BOOL saveAndValidate = TRUE);
  virtual void DoDataExchange(CDataExchange* dx);

  // Routing. PreTranslateMessage runs for queued messages before they are dispatched (see
  // WalkPreTranslateTree); TRUE swallows the message.
  virtual BOOL PreTranslateMessage(MSG* msg);
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // The processing the window had before the object took it (its class or dialog procedure).
  virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
  virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result);
  // A parent's message about this control, offered to the control first; TRUE consumes it.
  virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  virtual void PreSubclassWindow();
  virtual void PostNcDestroy();
  // DefWindowProc with the message being handled.
  LRESULT Default();
  // The map walk with reflection first; FALSE when no entry handled the message.
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  // From the message's window up through parents and owners, every window with an object in
  // this module gets PreTranslateMessage until one returns TRUE; then the application's main
  // window when it was not on the way.
  static BOOL WalkPreTranslateTree(MSG* msg);

  // Thin calls; each returns what the API returns.
  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
    return ::SendMessageA(m_hWnd, message, wParam, lParam);
  }
  BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
    return ::PostMessageA(m_hWnd, message, wParam, lParam);
  }
  LRESULT SendDlgItemMessage(int id, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
    return ::SendDlgItemMessageA(m_hWnd, id, message, wParam, lParam);
  }
  CWnd* GetDlgItem(int id) const { return FromHandle(::GetDlgItem(m_hWnd, id)); }
  int GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
  CWnd* GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
  CWnd* GetOwner() const { return FromHandle(::GetWindow(m_hWnd, GW_OWNER)); }
  CWnd* GetTopLevelParent() const;
  CWnd* GetWindow(UINT cmd) const { return FromHandle(::GetWindow(m_hWnd, cmd)); }
  CWnd* GetNextDlgTabItem(CWnd* ctl, BOOL previous = FALSE) const {
    return FromHandle(::GetNextDlgTabItem(m_hWnd, ctl ? ctl->m_hWnd : NULL, previous));
  }

  void SetWindowText(const char* text) { ::SetWindowTextA(m_hWnd, text); }
  int GetWindowText(char* out, int cap) const { return ::GetWindowTextA(m_hWnd, out, cap); }
  void GetWindowText(CString& out) const;
  int GetWindowTextLength() const { return ::GetWindowTextLengthA(m_hWnd); }
  void SetDlgItemText(int id, const char* text) { ::SetDlgItemTextA(m_hWnd, id, text); }
  int GetDlgItemText(int id, CString& out) const;
  void SetDlgItemInt(int id, UINT value, BOOL isSigned = TRUE) { ::SetDlgItemInt(m_hWnd, id, value, isSigned); }
  UINT GetDlgItemInt(int id, BOOL* translated = NULL, BOOL isSigned = TRUE) const {
    return ::GetDlgItemInt(m_hWnd, id, translated, isSigned);
  }
  void CheckDlgButton(int id, UINT check) { ::CheckDlgButton(m_hWnd, id, check); }
  UINT IsDlgButtonChecked(int id) const { return ::IsDlgButtonChecked(m_hWnd, id); }
  void SetFont(CFont* font, BOOL redraw = TRUE) {
    SendMessage(WM_SETFONT, (WPARAM)(font ? font->m_hObject : NULL), redraw);
  }
  HFONT GetFont() const { return (HFONT)SendMessage(WM_GETFONT); }
  HICON SetIcon(HICON icon, BOOL big) { return (HICON)SendMessage(WM_SETICON, big ? ICON_BIG : ICON_SMALL, (LPARAM)icon); }

  DWORD GetStyle() const { return (DWORD)::GetWindowLongA(m_hWnd, GWL_STYLE); }
  DWORD GetExStyle() const { return (DWORD)::GetWindowLongA(m_hWnd, GWL_EXSTYLE); }
  // flags non-zero: also SetWindowPos with them (and SWP_NOSIZE|SWP_NOMOVE|SWP_NOZORDER|SWP_NOACTIVATE).
  BOOL ModifyStyle(DWORD remove, DWORD add, UINT flags = 0);
  BOOL ModifyStyleEx(DWORD remove, DWORD add, UINT flags = 0);

  BOOL ShowWindow(int cmd) { return ::ShowWindow(m_hWnd, cmd); }
  BOOL EnableWindow(BOOL enable = TRUE) { return ::EnableWindow(m_hWnd, enable); }
  BOOL IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
  BOOL IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
  BOOL IsIconic() const { return ::IsIconic(m_hWnd); }
  void MoveWindow(int x, int y, int cx, int cy, BOOL repaint = TRUE) { ::MoveWindow(m_hWnd, x, y, cx, cy, repaint); }
  void MoveWindow(const RECT* r, BOOL repaint = TRUE) {
    ::MoveWindow(m_hWnd, r->left, r->top, r->right - r->left, r->bottom - r->top, repaint);
  }
  // insertAfter: NULL, a window, or &wndTop, &wndBottom, &wndTopMost, &wndNoTopMost.
  BOOL SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags) {
    return ::SetWindowPos(m_hWnd, insertAfter ? insertAfter->m_hWnd : NULL, x, y, cx, cy, flags);
  }
  void GetWindowRect(RECT* r) const { ::GetWindowRect(m_hWnd, r); }
  void GetClientRect(RECT* r) const { ::GetClientRect(m_hWnd, r); }
  void ScreenToClient(POINT* p) const { ::ScreenToClient(m_hWnd, p); }
  void ScreenToClient(RECT* r) const;
  void ClientToScreen(POINT* p) const { ::ClientToScreen(m_hWnd, p); }
  void ClientToScreen(RECT* r) const;
  void CenterWindow(CWnd* alternateOwner = NULL);
  void Invalidate(BOOL erase = TRUE) { ::InvalidateRect(m_hWnd, NULL, erase); }
  void InvalidateRect(const RECT* r, BOOL erase = TRUE) { ::InvalidateRect(m_hWnd, r, erase); }
  void UpdateWindow() { ::UpdateWindow(m_hWnd); }
  BOOL RedrawWindow(const RECT* r = NULL, HRGN rgn = NULL, UINT flags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE) {
    return ::RedrawWindow(m_hWnd, r, rgn, flags);
  }
  void SetRedraw(BOOL redraw = TRUE) { SendMessage(WM_SETREDRAW, redraw); }

  CWnd* SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
  static CWnd* GetFocus() { return FromHandle(::GetFocus()); }
  static CWnd* GetActiveWindow() { return FromHandle(::GetActiveWindow()); }
  static CWnd* GetForegroundWindow() { return FromHandle(::GetForegroundWindow()); }
  static CWnd* FindWindow(const char* className, const char* windowName) {
    return FromHandle(::FindWindowA(className, windowName));
  }
  CWnd* SetActiveWindow() { return FromHandle(::SetActiveWindow(m_hWnd)); }
  BOOL SetForegroundWindow() { return ::SetForegroundWindow(m_hWnd); }
  void BringWindowToTop() { ::BringWindowToTop(m_hWnd); }
  CWnd* SetCapture() { return FromHandle(::SetCapture(m_hWnd)); }

  UINT_PTR SetTimer(UINT_PTR id, UINT elapse, TIMERPROC proc = NULL) { return ::SetTimer(m_hWnd, id, elapse, proc); }
  BOOL KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }

  CMenu* GetSystemMenu(BOOL revert) const;

  // A box owned by this window; caption NULL gives the module's application name. Without an
  // interactive desktop the text is logged and the default button's id returned (see AfxMessageBox).
  int MessageBox(const char* text, const char* caption = NULL, UINT type = MB_OK);

  static const CWnd wndTop;
  static const CWnd wndBottom;
  static const CWnd wndTopMost;
  static const CWnd wndNoTopMost;

 protected:
  // Base handlers: the default processing of their message (Default()).
  void OnActivate(UINT state, CWnd* other, BOOL minimized);
  void OnChar(UINT ch, UINT repeat, UINT flags);
  void OnKeyDown(UINT ch, UINT repeat, UINT flags);
  void OnKeyUp(UINT ch, UINT repeat, UINT flags);
  void OnClose();
  void OnContextMenu(CWnd* wnd, CPoint pos);
  int OnCreate(LPCREATESTRUCTA cs);
  HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor);
  void OnDestroy();
  void OnDrawItem(int idCtl, LPDRAWITEMSTRUCT dis);
  BOOL OnEraseBkgnd(CDC* dc);
  UINT OnGetDlgCode();
  void OnHScroll(UINT code, UINT pos, CWnd* scrollBar);
  void OnVScroll(UINT code, UINT pos, CWnd* scrollBar);
  void OnKillFocus(CWnd* newWnd);
  void OnSetFocus(CWnd* oldWnd);
  void OnLButtonDblClk(UINT flags, CPoint pt);
  void OnLButtonDown(UINT flags, CPoint pt);
  void OnLButtonUp(UINT flags, CPoint pt);
  void OnRButtonDown(UINT flags, CPoint pt);
  void OnRButtonUp(UINT flags, CPoint pt);
  void OnMouseMove(UINT flags, CPoint pt);
  void OnMove(int x, int y);
  BOOL OnNcActivate(BOOL active);
  void OnNcCalcSize(BOOL calcValidRects, NCCALCSIZE_PARAMS* params);
  LRESULT OnNcHitTest(CPoint pt);
  void OnNcLButtonDblClk(UINT hitTest, CPoint pt);
  void OnNcLButtonDown(UINT hitTest, CPoint pt);
  void OnNcLButtonUp(UINT hitTest, CPoint pt);
  void OnNcMouseMove(UINT hitTest, CPoint pt);
  void OnNcPaint();
  void OnPaint();
  HCURSOR OnQueryDragIcon();
  BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
  void OnShowWindow(BOOL show, UINT status);
  void OnSize(UINT type, int cx, int cy);
  void OnSysCommand(UINT id, LPARAM lParam);
  void OnTimer(UINT_PTR id);

  static const AfxMsgMap* GetThisMessageMap();
  virtual const AfxMsgMap* GetMessageMap() const;

  // Set when this object made the window (CreateEx, dialogs) and so destroys it.
  bool m_bOwnsWindow;

 private:
  friend LRESULT CALLBACK AfxWndProc(HWND, UINT, WPARAM, LPARAM);
  friend struct AfxWndAccess;
  explicit CWnd(HWND special);  // the wndTop... constants

  WNDPROC m_pfnSuper;
};

LRESULT CALLBACK AfxWndProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam);

// The handler thunks the message-map macros name.
namespace afxmsg {
template <class T>
struct ClassOf;
template <class C, class R, class... A>
struct ClassOf<R (C::*)(A...)> {
  typedef C type;
};
template <auto F>
inline typename ClassOf<decltype(F)>::type* Self(CWnd* w) {
  return static_cast<typename ClassOf<decltype(F)>::type*>(w);
}

template <auto F>
BOOL Void(CWnd* w, UINT, WPARAM, LPARAM, LRESULT* r) {
  (Self<F>(w)->*F)();
  *r = 0;
  return TRUE;
}
template <auto F>
BOOL WithId(CWnd* w, UINT, WPARAM wp, LPARAM, LRESULT* r) {
  (Self<F>(w)->*F)((UINT)LOWORD(wp));
  *r = 0;
  return TRUE;
}
template <auto F>
BOOL Result(CWnd* w, UINT, WPARAM, LPARAM, LRESULT* r) {
  *r = (LRESULT)(Self<F>(w)->*F)();
  return TRUE;
}
template <auto F>
BOOL Message(CWnd* w, UINT, WPARAM wp, LPARAM lp, LRESULT* r) {
  *r = (Self<F>(w)->*F)(wp, lp);
  return TRUE;
}
template <auto F>
BOOL Notify(CWnd* w, UINT, WPARAM, LPARAM lp, LRESULT* r) {
  *r = 0;
  (Self<F>(w)->*F)((NMHDR*)lp, r);
  return TRUE;
}
template <auto F>
BOOL Key(CWnd* w, UINT, WPARAM wp, LPARAM lp, LRESULT* r) {
  (Self<F>(w)->*F)((UINT)wp, (UINT)LOWORD(lp), (UINT)HIWORD(lp));
  *r = 0;
  return TRUE;
}
template <auto F>
BOOL Mouse(CWnd* w, UINT, WPARAM wp, LPARAM lp, LRESULT* r) {
  (Self<F>(w)->*F)((UINT)wp, CPoint(lp));
  *r = 0;
  return TRUE;
}
template <auto F>
BOOL NcMouse(CWnd* w, UINT, WPARAM wp, LPARAM lp, LRESULT* r) {
  (Self<F>(w)->*F)((UINT)wp, CPoint(lp));  // screen coordinates
  *r = 0;
  return TRUE;
}
template <auto F>
BOOL HitTest(CWnd* w, UINT, WPARAM, LPARAM lp, LRESULT* r) {
  *r = (Self<F>(w)->*F)(CPoint(lp));
  return TRUE;
}
template <auto F>
BOOL CtlColor(CWnd* w, UINT m, WPARAM wp, LPARAM lp, LRESULT* r) {
  CDC dc;
  dc.Attach((HDC)wp);
  *r = (LRESULT)(Self<F>(w)->*F)(&dc, CWnd::FromHandle((HWND)lp), m - WM_CTLCOLORMSGBOX);
  dc.Detach();
  return TRUE;
}
template <auto F>
BOOL CtlColorReflect(CWnd* w, UINT m, WPARAM wp, LPARAM, LRESULT* r) {
  CDC dc;
  dc.Attach((HDC)wp);
  HBRUSH b = (Self<F>(w)->*F)(&dc, m - WM_CTLCOLORMSGBOX);
  dc.Detach();
  if (!b) return FALSE;
  *r = (LRESULT)b;
  return TRUE;
}
template <auto F>
BOOL EraseBkgnd(CWnd* w, UINT, WPARAM wp, LPARAM, LRESULT* r) {
  CDC dc;
  dc.Attach((HDC)wp);
  *r = (Self<F>(w)->*F)(&dc);
  dc.Detach();
  return TRUE;
}
template <auto F>
BOOL NcCalcSize(CWnd* w, UINT, WPARAM wp, LPARAM lp, LRESULT* r) {
  (Self<F>(w)->*F)((BOOL)wp, (NCCALCSIZE_PARAMS*)lp);
  *r = 0;
  return TRUE;
}
template <auto F>
BOOL NcActivate(CWnd* w, UINT, WPARAM wp, LPARAM, LRESULT* r) {
  *r = (Self<F>(w)->*F)((BOOL)wp);
  return TRUE;
}
template <auto F>
BOOL ShowWindow(CWnd* w, UINT, WPARAM wp, LPARAM lp, LRESULT* r) {
  (Self<F>(w)->*F)((BOOL)wp, (UINT)lp);
  *r = 0;
  return TRUE;
}
template <auto F>
BOOL Timer(CWnd* w, UINT, WPARAM wp, LPARAM, LRESULT* r) {
  (Self<F>(w)->*F)((UINT_PTR)wp);
  *r = 0;
  return TRUE;
}
template <auto F>
BOOL Size(CWnd* w, UINT, WPARAM wp, LPARAM lp, LRESULT* r) {
  (Self<F>(w)->*F)((UINT)wp, (short)LOWORD(lp), (short)HIWORD(lp));
  *r = 0;
  return TRUE;
}
template <auto F>
BOOL Move(CWnd* w, UINT, WPARAM, LPARAM lp, LRESULT* r) {
  (Self<F>(w)->*F)((short)LOWORD(lp), (short)HIWORD(lp));
  *r = 0;
  return TRUE;
}
template <auto F>
BOOL Scroll(CWnd* w, UINT, WPARAM wp, LPARAM lp, LRESULT* r) {
  (Self<F>(w)->*F)((UINT)LOWORD(wp), (UINT)HIWORD(wp), CWnd::FromHandle((HWND)lp));
  *r = 0;
  return TRUE;
}
template <auto F>
BOOL SysCommand(CWnd* w, UINT, WPARAM wp, LPARAM lp, LRESULT* r) {
  (Self<F>(w)->*F)((UINT)wp, lp);
  *r = 0;
  return TRUE;
}
template <auto F>
BOOL Create(CWnd* w, UINT, WPARAM, LPARAM lp, LRESULT* r) {
  *r = (Self<F>(w)->*F)((LPCREATESTRUCTA)lp);
  return TRUE;
}
template <auto F>
BOOL Focus(CWnd* w, UINT, WPARAM wp, LPARAM, LRESULT* r) {
  (Self<F>(w)->*F)(CWnd::FromHandle((HWND)wp));
  *r = 0;
  return TRUE;
}
template <auto F>
BOOL ContextMenu(CWnd* w, UINT, WPARAM wp, LPARAM lp, LRESULT* r) {
  (Self<F>(w)->*F)(CWnd::FromHandle((HWND)wp), CPoint(lp));
  *r = 0;
  return TRUE;
}
template <auto F>
BOOL DrawItem(CWnd* w, UINT, WPARAM wp, LPARAM lp, LRESULT* r) {
  (Self<F>(w)->*F)((int)wp, (LPDRAWITEMSTRUCT)lp);
  *r = TRUE;
  return TRUE;
}
template <auto F>
BOOL Activate(CWnd* w, UINT, WPARAM wp, LPARAM lp, LRESULT* r) {
  (Self<F>(w)->*F)((UINT)LOWORD(wp), CWnd::FromHandle((HWND)lp), (BOOL)HIWORD(wp));
  *r = 0;
  return TRUE;
}
template <auto F>
BOOL SetCursor(CWnd* w, UINT, WPARAM wp, LPARAM lp, LRESULT* r) {
  *r = (Self<F>(w)->*F)(CWnd::FromHandle((HWND)wp), (UINT)LOWORD(lp), (UINT)HIWORD(lp));
  return TRUE;
}
}  // namespace afxmsg
