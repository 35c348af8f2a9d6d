// Message maps: a static table per class (message, notification code, control ids, handler)
// chained to the base class's table. CWnd's window procedure walks the chain; handlers are
// type-checked thunks, so a handler of the wrong signature does not compile.
#pragma once
#include <windows.h>
#include <commctrl.h>

class CWnd;

// Runs one handler; FALSE when it declines (a reflected colour handler that returned NULL).
typedef BOOL (*AfxMsgHandler)(CWnd* self, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

struct AfxMsgEntry {
  UINT message;  // the window message, AFX_REFLECT(message) for a child's reflected entry; 0 ends
  UINT code;     // notification code (WM_COMMAND, WM_NOTIFY)
  UINT idFirst;  // control id range (WM_COMMAND, WM_NOTIFY)
  UINT idLast;
  AfxMsgHandler handler;
};

struct AfxMsgMap {
  const AfxMsgMap* (*base)();  // NULL at CWnd
  const AfxMsgEntry* entries;
};

// Every WM_CTLCOLOR* message meets the entries of this message (the old combined value).
enum { AFX_MSG_CTLCOLOR = 0x0019 };
#define AFX_REFLECT(message) ((UINT)(message) | 0x80000000u)

// At the end of the class declaration; leaves the access at protected.
#define DECLARE_MESSAGE_MAP()                    \
 protected:                                      \
  static const AfxMsgMap* GetThisMessageMap();   \
  virtual const AfxMsgMap* GetMessageMap() const;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                       \
  const AfxMsgMap* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
  const AfxMsgMap* theClass::GetThisMessageMap() {                                 \
    typedef theClass ThisClass;                                                    \
    typedef baseClass TheBaseClass;                                                \
    static const AfxMsgEntry s_entries[] = {
#define END_MESSAGE_MAP()                                                  \
      {0, 0, 0, 0, nullptr}};                                              \
    static const AfxMsgMap s_map = {&TheBaseClass::GetThisMessageMap, s_entries}; \
    (void)sizeof(ThisClass);                                               \
    return &s_map;                                                         \
  }

#define AFX_ENTRY(message, code, id1, id2, thunk, fn) \
  {(UINT)(message), (UINT)(code), (UINT)(id1), (UINT)(id2), &afxmsg::thunk<&ThisClass::fn>},

// Commands and control notifications (WM_COMMAND): handler void fn(); the range forms void fn(UINT id).
// A command without a control window (menu, accelerator, posted) counts as code 0, BN_CLICKED's.
#define ON_COMMAND(id, fn) AFX_ENTRY(WM_COMMAND, 0, id, id, Void, fn)
#define ON_COMMAND_RANGE(id1, id2, fn) AFX_ENTRY(WM_COMMAND, 0, id1, id2, WithId, fn)
#define ON_CONTROL(code, id, fn) AFX_ENTRY(WM_COMMAND, code, id, id, Void, fn)
#define ON_CONTROL_RANGE(code, id1, id2, fn) AFX_ENTRY(WM_COMMAND, code, id1, id2, WithId, fn)
#define ON_BN_CLICKED(id, fn) ON_CONTROL(BN_CLICKED, id, fn)
#define ON_BN_DOUBLECLICKED(id, fn) ON_CONTROL(BN_DOUBLECLICKED, id, fn)
#define ON_EN_CHANGE(id, fn) ON_CONTROL(EN_CHANGE, id, fn)
#define ON_EN_UPDATE(id, fn) ON_CONTROL(EN_UPDATE, id, fn)
#define ON_EN_SETFOCUS(id, fn) ON_CONTROL(EN_SETFOCUS, id, fn)
#define ON_EN_KILLFOCUS(id, fn) ON_CONTROL(EN_KILLFOCUS, id, fn)
#define ON_CBN_SELCHANGE(id, fn) ON_CONTROL(CBN_SELCHANGE, id, fn)
#define ON_CBN_SELENDOK(id, fn) ON_CONTROL(CBN_SELENDOK, id, fn)
#define ON_CBN_SETFOCUS(id, fn) ON_CONTROL(CBN_SETFOCUS, id, fn)
#define ON_CBN_KILLFOCUS(id, fn) ON_CONTROL(CBN_KILLFOCUS, id, fn)
#define ON_CBN_DROPDOWN(id, fn) ON_CONTROL(CBN_DROPDOWN, id, fn)
#define ON_CBN_EDITCHANGE(id, fn) ON_CONTROL(CBN_EDITCHANGE, id, fn)

// WM_NOTIFY: handler void fn(NMHDR* nm, LRESULT* result).
#define ON_NOTIFY(code, id, fn) AFX_ENTRY(WM_NOTIFY, code, id, id, Notify, fn)

// Entries of a child control for what its parent receives from it; a matching entry consumes it.
#define ON_CONTROL_REFLECT(code, fn) AFX_ENTRY(AFX_REFLECT(WM_COMMAND), code, 0, 0, Void, fn)
#define ON_NOTIFY_REFLECT(code, fn) AFX_ENTRY(AFX_REFLECT(WM_NOTIFY), code, 0, 0, Notify, fn)
// HBRUSH CtlColor(CDC* dc, UINT ctlColor); NULL lets the parent answer.
#define ON_WM_CTLCOLOR_REFLECT() AFX_ENTRY(AFX_REFLECT(AFX_MSG_CTLCOLOR), 0, 0, 0, CtlColorReflect, CtlColor)

// Any message: LRESULT fn(WPARAM, LPARAM).
#define ON_MESSAGE(message, fn) AFX_ENTRY(message, 0, 0, 0, Message, fn)

// Window messages with their usual handler names and signatures (see CWnd).
#define ON_WM_ACTIVATE() AFX_ENTRY(WM_ACTIVATE, 0, 0, 0, Activate, OnActivate)
#define ON_WM_CHAR() AFX_ENTRY(WM_CHAR, 0, 0, 0, Key, OnChar)
#define ON_WM_CLOSE() AFX_ENTRY(WM_CLOSE, 0, 0, 0, Void, OnClose)
#define ON_WM_CONTEXTMENU() AFX_ENTRY(WM_CONTEXTMENU, 0, 0, 0, ContextMenu, OnContextMenu)
#define ON_WM_CREATE() AFX_ENTRY(WM_CREATE, 0, 0, 0, Create, OnCreate)
#define ON_WM_CTLCOLOR() AFX_ENTRY(AFX_MSG_CTLCOLOR, 0, 0, 0, CtlColor, OnCtlColor)
#define ON_WM_DESTROY() AFX_ENTRY(WM_DESTROY, 0, 0, 0, Void, OnDestroy)
#define ON_WM_DRAWITEM() AFX_ENTRY(WM_DRAWITEM, 0, 0, 0, DrawItem, OnDrawItem)
#define ON_WM_ERASEBKGND() AFX_ENTRY(WM_ERASEBKGND, 0, 0, 0, EraseBkgnd, OnEraseBkgnd)
#define ON_WM_GETDLGCODE() AFX_ENTRY(WM_GETDLGCODE, 0, 0, 0, Result, OnGetDlgCode)
#define ON_WM_HSCROLL() AFX_ENTRY(WM_HSCROLL, 0, 0, 0, Scroll, OnHScroll)
#define ON_WM_VSCROLL() AFX_ENTRY(WM_VSCROLL, 0, 0, 0, Scroll, OnVScroll)
#define ON_WM_KEYDOWN() AFX_ENTRY(WM_KEYDOWN, 0, 0, 0, Key, OnKeyDown)
#define ON_WM_KEYUP() AFX_ENTRY(WM_KEYUP, 0, 0, 0, Key, OnKeyUp)
#define ON_WM_KILLFOCUS() AFX_ENTRY(WM_KILLFOCUS, 0, 0, 0, Focus, OnKillFocus)
#define ON_WM_SETFOCUS() AFX_ENTRY(WM_SETFOCUS, 0, 0, 0, Focus, OnSetFocus)
#define ON_WM_LBUTTONDBLCLK() AFX_ENTRY(WM_LBUTTONDBLCLK, 0, 0, 0, Mouse, OnLButtonDblClk)
#define ON_WM_LBUTTONDOWN() AFX_ENTRY(WM_LBUTTONDOWN, 0, 0, 0, Mouse, OnLButtonDown)
#define ON_WM_LBUTTONUP() AFX_ENTRY(WM_LBUTTONUP, 0, 0, 0, Mouse, OnLButtonUp)
#define ON_WM_RBUTTONDOWN() AFX_ENTRY(WM_RBUTTONDOWN, 0, 0, 0, Mouse, OnRButtonDown)
#define ON_WM_RBUTTONUP() AFX_ENTRY(WM_RBUTTONUP, 0, 0, 0, Mouse, OnRButtonUp)
#define ON_WM_MOUSEMOVE() AFX_ENTRY(WM_MOUSEMOVE, 0, 0, 0, Mouse, OnMouseMove)
#define ON_WM_MOVE() AFX_ENTRY(WM_MOVE, 0, 0, 0, Move, OnMove)
#define ON_WM_NCACTIVATE() AFX_ENTRY(WM_NCACTIVATE, 0, 0, 0, NcActivate, OnNcActivate)
#define ON_WM_NCCALCSIZE() AFX_ENTRY(WM_NCCALCSIZE, 0, 0, 0, NcCalcSize, OnNcCalcSize)
#define ON_WM_NCHITTEST() AFX_ENTRY(WM_NCHITTEST, 0, 0, 0, HitTest, OnNcHitTest)
#define ON_WM_NCLBUTTONDOWN() AFX_ENTRY(WM_NCLBUTTONDOWN, 0, 0, 0, NcMouse, OnNcLButtonDown)
#define ON_WM_NCLBUTTONUP() AFX_ENTRY(WM_NCLBUTTONUP, 0, 0, 0, NcMouse, OnNcLButtonUp)
#define ON_WM_NCLBUTTONDBLCLK() AFX_ENTRY(WM_NCLBUTTONDBLCLK, 0, 0, 0, NcMouse, OnNcLButtonDblClk)
#define ON_WM_NCMOUSEMOVE() AFX_ENTRY(WM_NCMOUSEMOVE, 0, 0, 0, NcMouse, OnNcMouseMove)
#define ON_WM_NCPAINT() AFX_ENTRY(WM_NCPAINT, 0, 0, 0, Void, OnNcPaint)
#define ON_WM_PAINT() AFX_ENTRY(WM_PAINT, 0, 0, 0, Void, OnPaint)
#define ON_WM_QUERYDRAGICON() AFX_ENTRY(WM_QUERYDRAGICON, 0, 0, 0, Result, OnQueryDragIcon)
#define ON_WM_SETCURSOR() AFX_ENTRY(WM_SETCURSOR, 0, 0, 0, SetCursor, OnSetCursor)
#define ON_WM_SHOWWINDOW() AFX_ENTRY(WM_SHOWWINDOW, 0, 0, 0, ShowWindow, OnShowWindow)
#define ON_WM_SIZE() AFX_ENTRY(WM_SIZE, 0, 0, 0, Size, OnSize)
#define ON_WM_SYSCOMMAND() AFX_ENTRY(WM_SYSCOMMAND, 0, 0, 0, SysCommand, OnSysCommand)
#define ON_WM_TIMER() AFX_ENTRY(WM_TIMER, 0, 0, 0, Timer, OnTimer)
