// The window procedure, the module's handle maps, creation hooking and message routing.
#include "CWnd.h"

#include <unordered_map>

#include "AfxImpl.h"
#include "AfxMisc.h"
#include "CWinApp.h"
#include "NoteLog.h"

namespace {

// Per module: HWND -> the object that routes it (permanent) and the wrappers FromHandle made
// for other windows (temporary). Guarded, since any thread may look a window up.
struct HandleMaps {
  // Guards both maps. A critical section may be entered again by the thread that holds it, so a
  // nested lookup on one thread does not deadlock.
  CRITICAL_SECTION lock;
  // Does not own its objects. Detach takes an entry out before the object goes away.
  std::unordered_map<HWND, CWnd*> permanent;
  // Owns its wrappers; they are deleted by AfxPurgeTemporaries or by the destructor.
  std::unordered_map<HWND, CWnd*> temporary;
  HandleMaps();
  ~HandleMaps();
};

// Objects with a static lifetime may outlive the maps at module exit; they then skip them.
bool g_mapsGone = false;

HandleMaps::HandleMaps() { InitializeCriticalSection(&lock); }

HandleMaps::~HandleMaps() {
  for (auto& e : temporary) delete e.second;
  temporary.clear();
  // Set before the lock is deleted, so a later lookup or removal returns early instead of entering
  // a dead critical section.
  g_mapsGone = true;
  DeleteCriticalSection(&lock);
}

HandleMaps& Maps() {
  // Built on first use, so a global object in another source file can reach the maps whatever the
  // order of static construction.
  static HandleMaps maps;
  return maps;
}

// Holds the lock for a scope and releases it on every way out, including an exception from an
// allocation inside a map.
struct Locked {
  HandleMaps& m;
  Locked() : m(Maps()) { EnterCriticalSection(&m.lock); }
  ~Locked() { LeaveCriticalSection(&m.lock); }
};

CWnd* FindPermanent(HWND h) {
  if (!h || g_mapsGone) return nullptr;
  Locked l;
  auto it = l.m.permanent.find(h);
  return it == l.m.permanent.end() ? nullptr : it->second;
}

bool AddPermanent(HWND h, CWnd* w) {
  if (g_mapsGone) return false;
  Locked l;
  // emplace never replaces: when h already has an object, that one stays and the result is false.
  return l.m.permanent.emplace(h, w).second;
}

void RemovePermanent(HWND h, CWnd* w) {
  if (g_mapsGone) return;
  Locked l;
  auto it = l.m.permanent.find(h);
  // The object is compared as well as the handle, so one object cannot remove an entry that
  // belongs to another.
  if (it != l.m.permanent.end() && it->second == w) l.m.permanent.erase(it);
}

// The message being handled on this thread, for Default().
struct CurrentMsg {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};
thread_local CurrentMsg t_current = {};

// Creation hook state of this thread.
thread_local CWnd* t_pending = nullptr;
thread_local HHOOK t_hook = nullptr;
// Counts nested creations, such as a window that creates its children in WM_CREATE; one hook
// serves them all.
thread_local int t_hookDepth = 0;
// Number of AfxLoopScope objects alive on this thread; 1 means the outermost loop.
thread_local int t_loopDepth = 0;

const int kMaxWalk = 64;  // parent/owner steps of one pre-translate walk

// Relies on the WM_CTLCOLOR* messages being consecutive numbers.
bool IsCtlColor(UINT m) { return m >= WM_CTLCOLORMSGBOX && m <= WM_CTLCOLORSTATIC; }

// How an entry is matched: commands and notifications by code and id, their reflected forms by
// code alone, every other message by the message alone.
const AfxMsgEntry* FindEntry(const AfxMsgMap* map, UINT message, UINT code, UINT id) {
  bool byCodeAndId = message == WM_COMMAND || message == WM_NOTIFY;
  bool byCode = message == AFX_REFLECT(WM_COMMAND) || message == AFX_REFLECT(WM_NOTIFY);
  // Goes from the most derived map to its bases and takes the first match, so a derived entry
  // hides a base one. The guard ends the walk even if the base links form a circle.
  for (int guard = 0; map && guard < 64; map = map->base ? map->base() : nullptr, ++guard) {
    // An entry with message 0 ends a table.
    for (const AfxMsgEntry* e = map->entries; e && e->message; ++e) {
      if (e->message != message) continue;
      // The id range includes both ends: an entry for 100 to 109 matches id 109 but not 110.
      if (byCodeAndId && (e->code != code || id < e->idFirst || id > e->idLast)) continue;
      if (byCode && e->code != code) continue;
      return e;
    }
  }
  return nullptr;
}

}  // namespace

// The layer's access to CWnd's private state, for the window procedure and the creation hook.
struct AfxWndAccess {
  // Order matters. The map entry comes first, and if it is refused the object stays unchanged,
  // which callers detect through m_hWnd. The handle is set before PreSubclassWindow so that an
  // override can use it. The procedure is replaced last, so messages sent during PreSubclassWindow
  // still reach the old one.
  static void Attach(CWnd* w, HWND h, bool created) {
    if (!AddPermanent(h, w)) return;
    w->m_hWnd = h;
    w->m_bOwnsWindow = created;
    w->PreSubclassWindow();
    w->m_pfnSuper = (WNDPROC)::SetWindowLongPtrA(h, GWLP_WNDPROC, (LONG_PTR)AfxWndProc);
  }
  // Hands the window back to its own procedure and forgets it.
  static void Detach(CWnd* w) {
    HWND h = w->m_hWnd;
    if (!h) return;
    // The old procedure is put back only while AfxWndProc is still the current one. If other code
    // has subclassed the window since, restoring would cut that code out of the chain.
    if (w->m_pfnSuper && (WNDPROC)::GetWindowLongPtrA(h, GWLP_WNDPROC) == AfxWndProc)
      ::SetWindowLongPtrA(h, GWLP_WNDPROC, (LONG_PTR)w->m_pfnSuper);
    RemovePermanent(h, w);
    w->m_pfnSuper = nullptr;
    w->m_hWnd = NULL;
  }
  static WNDPROC Super(CWnd* w) { return w->m_pfnSuper; }
};

namespace {
LRESULT CALLBACK CreationHook(int code, WPARAM wParam, LPARAM lParam) {
  // Windows calls this hook before it sends the new window any message, with the new handle in
  // wParam. Attaching here is what lets the object see WM_NCCREATE.
  if (code == HCBT_CREATEWND && t_pending) {
    CWnd* w = t_pending;
    // Cleared before Attach, so that a window created from within PreSubclassWindow is not taken
    // for this object's window.
    t_pending = nullptr;
    AfxWndAccess::Attach(w, (HWND)wParam, true);
  }
  return ::CallNextHookEx(t_hook, code, wParam, lParam);
}
}  // namespace

void AfxHookWindowCreate(CWnd* w) {
  // The hook covers the current thread alone and is installed by the outermost creation.
  if (t_hookDepth++ == 0) t_hook = ::SetWindowsHookExA(WH_CBT, CreationHook, NULL, ::GetCurrentThreadId());
  t_pending = w;
}

void AfxUnhookWindowCreate() {
  // Still set if creation failed before the hook ran; left in place, it would claim the thread's
  // next window.
  t_pending = nullptr;
  // With a child created inside its parent's creation the depth goes 1, 2, 1, 0, and the hook is
  // removed at 0.
  if (t_hookDepth > 0 && --t_hookDepth == 0 && t_hook) {
    ::UnhookWindowsHookEx(t_hook);
    t_hook = nullptr;
  }
}

void AfxPurgeTemporaries() {
  if (g_mapsGone) return;
  Locked l;
  for (auto it = l.m.temporary.begin(); it != l.m.temporary.end();) {
    if (!::IsWindow(it->first)) {
      // Deleting under the lock is harmless to the window: a wrapper has no m_pfnSuper, so its
      // destructor returns at once.
      delete it->second;
      it = l.m.temporary.erase(it);
    } else {
      ++it;
    }
  }
}

AfxLoopScope::AfxLoopScope() { ++t_loopDepth; }
AfxLoopScope::~AfxLoopScope() { --t_loopDepth; }

BOOL AfxPreTranslate(MSG* msg) {
  CWinApp* app = AfxGetApp();
  return app ? app->PreTranslateMessage(msg) : CWnd::WalkPreTranslateTree(msg);
}

BOOL AfxPumpMessage(bool modal, int* quitCode) {
  MSG msg;
  // Wrappers are purged only in the outermost loop with an empty queue. In a nested loop, handlers
  // further up the stack may still hold pointers from FromHandle.
  if (t_loopDepth == 1 && !::PeekMessageA(&msg, NULL, 0, 0, PM_NOREMOVE)) AfxPurgeTemporaries();
  BOOL got = ::GetMessageA(&msg, NULL, 0, 0);
  // GetMessage has three outcomes: -1 is an error, 0 is WM_QUIT, anything else is a message. The
  // error must be tested first, since -1 would otherwise pass as a message.
  if (got == -1) {
    LOG_ERROR(AfxLogTag(), "GetMessage failed, error %lu", (unsigned long)::GetLastError());
    return FALSE;
  }
  if (!got) {
    if (quitCode) *quitCode = (int)msg.wParam;
    // A modal loop has consumed the WM_QUIT, so it is posted again for the loop outside to end
    // too.
    if (modal) ::PostQuitMessage((int)msg.wParam);
    return FALSE;
  }
  if (!AfxPreTranslate(&msg)) {
    ::TranslateMessage(&msg);
    ::DispatchMessageA(&msg);
  }
  return TRUE;
}

// Tries the given parent, then the thread's active window, then the main window; NULL means no
// owner was found.
HWND AfxGetSafeOwner(CWnd* parent) {
  HWND h = parent ? parent->m_hWnd : NULL;
  if (!h) h = ::GetActiveWindow();
  if (!h) {
    CWnd* main = AfxGetMainWnd();
    h = main ? main->m_hWnd : NULL;
  }
  // An owner has to be a top-level window, so a child is exchanged for its nearest ancestor
  // without WS_CHILD.
  for (int i = 0; h && i < kMaxWalk && (::GetWindowLongA(h, GWL_STYLE) & WS_CHILD); ++i) h = ::GetParent(h);
  return h && ::IsWindow(h) ? h : NULL;
}

LRESULT CALLBACK AfxWndProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
  CWnd* w = FindPermanent(h);
  if (!w) return ::DefWindowProcA(h, message, wParam, lParam);
  // A handler may send further messages and re-enter this procedure. Saving and restoring keeps
  // Default() on the outer message once the inner one returns.
  CurrentMsg saved = t_current;
  t_current = {h, message, wParam, lParam};
  LRESULT r = 0;
  try {
    r = w->WindowProc(message, wParam, lParam);
  } catch (...) {
    // Nothing may unwind through the system's frames: the message counts as handled.
    LOG_ERROR(AfxLogTag(), "message 0x%04X of window %p: a handler failed", message, (void*)h);
    r = 0;
  }
  // WM_NCDESTROY is the last message of a window, so the object is detached after its own handling
  // of it. The handle is compared because a handler may already have detached the object.
  if (message == WM_NCDESTROY && w->m_hWnd == h) {
    AfxWndAccess::Detach(w);
    AfxMainWindowGone(w);
    // Comes last because an override may delete the object; w is not touched after this call.
    w->PostNcDestroy();
  }
  t_current = saved;
  return r;
}

// These four hold the special insert-after values of SetWindowPos, not real windows.
const CWnd CWnd::wndTop(HWND_TOP);
const CWnd CWnd::wndBottom(HWND_BOTTOM);
const CWnd CWnd::wndTopMost(HWND_TOPMOST);
const CWnd CWnd::wndNoTopMost(HWND_NOTOPMOST);

CWnd::CWnd() : m_hWnd(NULL), m_bOwnsWindow(false), m_pfnSuper(nullptr) {}

CWnd::CWnd(HWND special) : m_hWnd(special), m_bOwnsWindow(false), m_pfnSuper(nullptr) {}

CWnd::~CWnd() {
  if (!m_pfnSuper) return;  // temporary wrappers and the constants route nothing
  // Copied first, because Detach clears m_hWnd.
  HWND h = m_hWnd;
  bool destroy = m_bOwnsWindow;
  // Detached before the window is destroyed, so the messages of destruction go to the original
  // procedure and not to a half-destroyed object. OnDestroy and PostNcDestroy of this object
  // therefore do not run from here.
  AfxWndAccess::Detach(this);
  if (destroy && ::IsWindow(h)) ::DestroyWindow(h);
}

CWnd* CWnd::FromHandlePermanent(HWND h) { return FindPermanent(h); }

CWnd* CWnd::FromHandle(HWND h) {
  if (!h) return nullptr;
  if (CWnd* w = FindPermanent(h)) return w;
  if (g_mapsGone) return nullptr;
  Locked l;
  // A missing key gives a null slot, which is filled once; later calls for the same window return
  // the same wrapper. The map owns it, so callers must not delete it.
  CWnd*& slot = l.m.temporary[h];
  if (!slot) {
    slot = new CWnd;
    slot->m_hWnd = h;
  }
  return slot;
}

BOOL CWnd::CreateEx(DWORD exStyle, const char* className, const char* windowName, DWORD style, int x, int y,
                    int cx, int cy, HWND parent, HMENU menuOrId, LPVOID param) {
  // An object stands for one window at a time.
  if (m_hWnd) return FALSE;
  AfxInitControls();
  AfxHookWindowCreate(this);
  HWND h = ::CreateWindowExA(exStyle, className, windowName, style, x, y, cx, cy, parent, menuOrId,
                             AfxGetInstanceHandle(), param);
  AfxUnhookWindowCreate();
  if (!h) {
    LOG_ERROR(AfxLogTag(), "CreateWindowEx [%s] failed, error %lu", className ? className : "",
              (unsigned long)::GetLastError());
    return FALSE;
  }
  // TRUE requires that the hook attached this object to the new window, not merely that a window
  // was made.
  return m_hWnd == h;
}

BOOL CWnd::CreateEx(DWORD exStyle, const char* className, const char* windowName, DWORD style, const RECT& rect,
                    CWnd* parent, UINT id, LPVOID param) {
  // The rectangle becomes a position and a size: left 10 and right 110 give x 10 and width 100.
  // For a child window the menu argument carries the control id.
  return CreateEx(exStyle, className, windowName, style, rect.left, rect.top, rect.right - rect.left,
                  rect.bottom - rect.top, parent ? parent->m_hWnd : NULL, (HMENU)(UINT_PTR)id, param);
}

BOOL CWnd::SubclassWindow(HWND h) {
  if (m_hWnd || !::IsWindow(h) || FindPermanent(h)) return FALSE;
  AfxWndAccess::Attach(this, h, false);
  if (m_hWnd != h) return FALSE;
  // Attach has already entered the object in the map by now, so both the entry and the handle are
  // taken back.
  if (!m_pfnSuper) {  // the window procedure could not be replaced
    RemovePermanent(h, this);
    m_hWnd = NULL;
    return FALSE;
  }
  return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
  return parent && parent->m_hWnd ? SubclassWindow(::GetDlgItem(parent->m_hWnd, (int)id)) : FALSE;
}

HWND CWnd::UnsubclassWindow() {
  HWND h = m_hWnd;
  AfxWndAccess::Detach(this);
  // The caller now has the window, so the destructor must not destroy it.
  m_bOwnsWindow = false;
  return h;
}

BOOL CWnd::DestroyWindow() { return m_hWnd ? ::DestroyWindow(m_hWnd) : FALSE; }

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

void CWnd::PreSubclassWindow() {}

void CWnd::PostNcDestroy() {}

void CWnd::DoDataExchange(CDataExchange*) {}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT r = 0;
  if (!OnWndMsg(message, wParam, lParam, &r)) r = DefWindowProc(message, wParam, lParam);
  return r;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // CallWindowProc is needed because the stored value may be a special handle rather than a plain
  // function address, for instance when the old procedure is a Unicode one.
  if (m_pfnSuper) return ::CallWindowProcA(m_pfnSuper, m_hWnd, message, wParam, lParam);
  return ::DefWindowProcA(m_hWnd, message, wParam, lParam);
}

// Uses the message as it arrived, so a handler that changes its own arguments does not change what
// the default processing sees.
LRESULT CWnd::Default() {
  return DefWindowProc(t_current.message, t_current.wParam, t_current.lParam);
}

namespace {
// The control a parent's message is about, for reflection; NULL when there is none.
HWND ReflectionTarget(UINT message, WPARAM, LPARAM lParam) {
  // Both kinds carry the control's handle in lParam; a command from a menu or an accelerator has 0
  // there and is not reflected.
  if (message == WM_COMMAND || IsCtlColor(message)) return (HWND)lParam;
  if (message == WM_NOTIFY) return lParam ? ((NMHDR*)lParam)->hwndFrom : NULL;
  if (message == WM_DRAWITEM) {
    const DRAWITEMSTRUCT* dis = (const DRAWITEMSTRUCT*)lParam;
    // For an owner-drawn menu hwndItem holds a menu handle, not a window.
    return dis && dis->CtlType != ODT_MENU ? dis->hwndItem : NULL;
  }
  return NULL;
}

// The one place of reflection: the control's own object sees its parent's message first.
BOOL ReflectToChild(CWnd* parent, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  HWND child = ReflectionTarget(message, wParam, lParam);
  if (!child || child == parent->m_hWnd) return FALSE;
  CWnd* c = FindPermanent(child);
  return c ? c->OnChildNotify(message, wParam, lParam, result) : FALSE;
}
}  // namespace

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  *result = 0;
  if (message == WM_COMMAND) return OnCommand(wParam, lParam);
  if (message == WM_NOTIFY) return OnNotify(wParam, lParam, result);
  if ((IsCtlColor(message) || message == WM_DRAWITEM) && ReflectToChild(this, message, wParam, lParam, result))
    return TRUE;
  const AfxMsgEntry* e = FindEntry(GetMessageMap(), message, 0, 0);
  // An entry for the exact colour message wins over the general AFX_MSG_CTLCOLOR one.
  if (!e && IsCtlColor(message)) e = FindEntry(GetMessageMap(), AFX_MSG_CTLCOLOR, 0, 0);
  return e ? e->handler(this, message, wParam, lParam, result) : FALSE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  LRESULT r = 0;
  HWND control = (HWND)lParam;
  if (control && ReflectToChild(this, WM_COMMAND, wParam, lParam, &r)) return TRUE;
  // An accelerator sends 1 in the high word and a menu sends 0. Without a control both become 0,
  // so one entry serves both.
  UINT code = control ? HIWORD(wParam) : 0;
  const AfxMsgEntry* e = FindEntry(GetMessageMap(), WM_COMMAND, code, LOWORD(wParam));
  return e ? e->handler(this, WM_COMMAND, wParam, lParam, &r) : FALSE;
}

BOOL CWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const NMHDR* nm = (const NMHDR*)lParam;
  if (!nm) return FALSE;
  if (ReflectToChild(this, WM_NOTIFY, wParam, lParam, result)) return TRUE;
  const AfxMsgEntry* e = FindEntry(GetMessageMap(), WM_NOTIFY, nm->code, (UINT)nm->idFrom);
  return e ? e->handler(this, WM_NOTIFY, wParam, lParam, result) : FALSE;
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const AfxMsgEntry* e = nullptr;
  if (message == WM_COMMAND) {
    e = FindEntry(GetMessageMap(), AFX_REFLECT(WM_COMMAND), HIWORD(wParam), 0);
  } else if (message == WM_NOTIFY) {
    e = FindEntry(GetMessageMap(), AFX_REFLECT(WM_NOTIFY), ((const NMHDR*)lParam)->code, 0);
  } else {
    e = FindEntry(GetMessageMap(), AFX_REFLECT(message), 0, 0);
    if (!e && IsCtlColor(message)) e = FindEntry(GetMessageMap(), AFX_REFLECT(AFX_MSG_CTLCOLOR), 0, 0);
  }
  if (!e) return FALSE;
  LRESULT r = 0;
  // A reflected handler can decline by returning FALSE, as CtlColorReflect does for a null brush;
  // the parent then handles the message, and *result is left untouched.
  if (!e->handler(this, message, wParam, lParam, &r)) return FALSE;
  if (result) *result = r;
  return TRUE;
}

BOOL CWnd::WalkPreTranslateTree(MSG* msg) {
  CWnd* main = AfxGetMainWnd();
  HWND mainWnd = main ? main->m_hWnd : NULL;
  bool sawMain = false;
  HWND h = msg->hwnd;
  // GetParent gives the parent of a child window and the owner of an owned popup, so the walk also
  // passes from a dialog to its owner.
  for (int i = 0; h && i < kMaxWalk; ++i, h = ::GetParent(h)) {
    if (h == mainWnd) sawMain = true;
    CWnd* w = FindPermanent(h);
    if (w && w->PreTranslateMessage(msg)) return TRUE;
  }
  if (mainWnd && !sawMain) {
    CWnd* w = FindPermanent(mainWnd);
    if (w && w->PreTranslateMessage(msg)) return TRUE;
  }
  return FALSE;
}

const AfxMsgMap* CWnd::GetThisMessageMap() {
  static const AfxMsgEntry entries[] = {{0, 0, 0, 0, nullptr}};
  // The root of every map chain: no base and an empty table.
  static const AfxMsgMap map = {nullptr, entries};
  return &map;
}

const AfxMsgMap* CWnd::GetMessageMap() const { return GetThisMessageMap(); }

CWnd* CWnd::GetTopLevelParent() const {
  HWND h = m_hWnd;
  for (int i = 0; h && i < kMaxWalk; ++i) {
    // Climbs through owners too: from a button to its dialog, then to the frame that owns the
    // dialog.
    HWND up = (::GetWindowLongA(h, GWL_STYLE) & WS_CHILD) ? ::GetParent(h) : ::GetWindow(h, GW_OWNER);
    if (!up) break;
    h = up;
  }
  return FromHandle(h);
}

void CWnd::GetWindowText(CString& out) const {
  int n = ::GetWindowTextLengthA(m_hWnd);
  if (n <= 0) {
    out.Empty();
    return;
  }
  char* p = out.GetBuffer(n);
  // The count passed includes the terminating null, hence n + 1.
  int got = ::GetWindowTextA(m_hWnd, p, n + 1);
  out.ReleaseBuffer(got >= 0 && got <= n ? got : 0);
}

int CWnd::GetDlgItemText(int id, CString& out) const {
  HWND h = ::GetDlgItem(m_hWnd, id);
  out.Empty();
  if (!h) return 0;
  CWnd* w = FromHandle(h);
  w->GetWindowText(out);
  return out.GetLength();
}

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT flags) {
  DWORD style = GetStyle();
  // Removal comes first, so a bit in both masks ends up set: style 5, remove 1, add 3 gives 7.
  DWORD changed = (style & ~remove) | add;
  // FALSE means the style already was as requested, and no repositioning takes place.
  if (changed == style) return FALSE;
  ::SetWindowLongA(m_hWnd, GWL_STYLE, (LONG)changed);
  if (flags)
    ::SetWindowPos(m_hWnd, NULL, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | flags);
  return TRUE;
}

BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT flags) {
  DWORD style = GetExStyle();
  DWORD changed = (style & ~remove) | add;
  if (changed == style) return FALSE;
  ::SetWindowLongA(m_hWnd, GWL_EXSTYLE, (LONG)changed);
  if (flags)
    ::SetWindowPos(m_hWnd, NULL, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | flags);
  return TRUE;
}

// Reads left/top and right/bottom as two POINTs, which works because each pair lies together in
// RECT.
void CWnd::ScreenToClient(RECT* r) const {
  ::ScreenToClient(m_hWnd, (POINT*)&r->left);
  ::ScreenToClient(m_hWnd, (POINT*)&r->right);
}

void CWnd::ClientToScreen(RECT* r) const {
  ::ClientToScreen(m_hWnd, (POINT*)&r->left);
  ::ClientToScreen(m_hWnd, (POINT*)&r->right);
}

void CWnd::CenterWindow(CWnd* alternateOwner) {
  RECT mine, area;
  ::GetWindowRect(m_hWnd, &mine);
  HWND over = alternateOwner ? alternateOwner->m_hWnd
                             : ((GetStyle() & WS_CHILD) ? ::GetParent(m_hWnd) : ::GetWindow(m_hWnd, GW_OWNER));
  // A child is positioned in its parent's client coordinates, so the area is mapped into those. A
  // top-level window uses screen coordinates, and falls back to the work area when its owner is
  // hidden or minimized.
  if (over && (GetStyle() & WS_CHILD)) {
    ::GetClientRect(over, &area);
    ::MapWindowPoints(over, ::GetParent(m_hWnd), (POINT*)&area, 2);
  } else if (over && ::IsWindowVisible(over) && !::IsIconic(over)) {
    ::GetWindowRect(over, &area);
  } else {
    ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
  }
  int w = mine.right - mine.left, h = mine.bottom - mine.top;
  // An area from 100 to 900 and a width of 300 give 100 + (800 - 300) / 2 = 350. A window wider
  // than the area starts left of it.
  int x = area.left + ((area.right - area.left) - w) / 2;
  int y = area.top + ((area.bottom - area.top) - h) / 2;
  ::SetWindowPos(m_hWnd, NULL, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

int CWnd::MessageBox(const char* text, const char* caption, UINT type) {
  return AfxShowMessageBox(m_hWnd, text, caption ? caption : AfxGetAppName(), type);
}

// The base handlers ignore their arguments, since Default() takes the message from t_current. They
// therefore belong inside the handling of their own message.
void CWnd::OnActivate(UINT, CWnd*, BOOL) { Default(); }
void CWnd::OnChar(UINT, UINT, UINT) { Default(); }
void CWnd::OnKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnKeyUp(UINT, UINT, UINT) { Default(); }
void CWnd::OnClose() { Default(); }
void CWnd::OnContextMenu(CWnd*, CPoint) { Default(); }
// A result of -1 makes the creation of the window fail.
int CWnd::OnCreate(LPCREATESTRUCTA) { return (int)Default(); }
HBRUSH CWnd::OnCtlColor(CDC*, CWnd*, UINT) { return (HBRUSH)Default(); }
void CWnd::OnDestroy() { Default(); }
void CWnd::OnDrawItem(int, LPDRAWITEMSTRUCT) { Default(); }
BOOL CWnd::OnEraseBkgnd(CDC*) { return (BOOL)Default(); }
UINT CWnd::OnGetDlgCode() { return (UINT)Default(); }
void CWnd::OnHScroll(UINT, UINT, CWnd*) { Default(); }
void CWnd::OnVScroll(UINT, UINT, CWnd*) { Default(); }
void CWnd::OnKillFocus(CWnd*) { Default(); }
void CWnd::OnSetFocus(CWnd*) { Default(); }
void CWnd::OnLButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnRButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnMouseMove(UINT, CPoint) { Default(); }
void CWnd::OnMove(int, int) { Default(); }
BOOL CWnd::OnNcActivate(BOOL) { return (BOOL)Default(); }
// The result of the default processing is dropped here, and the NcCalcSize thunk answers 0.
void CWnd::OnNcCalcSize(BOOL, NCCALCSIZE_PARAMS*) { Default(); }
LRESULT CWnd::OnNcHitTest(CPoint) { return Default(); }
void CWnd::OnNcLButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnNcLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnNcLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnNcMouseMove(UINT, CPoint) { Default(); }
void CWnd::OnNcPaint() { Default(); }
// An override that does not call this must validate the update region itself, usually with
// BeginPaint, or WM_PAINT keeps coming.
void CWnd::OnPaint() { Default(); }
HCURSOR CWnd::OnQueryDragIcon() { return (HCURSOR)Default(); }
BOOL CWnd::OnSetCursor(CWnd*, UINT, UINT) { return (BOOL)Default(); }
void CWnd::OnShowWindow(BOOL, UINT) { Default(); }
void CWnd::OnSize(UINT, int, int) { Default(); }
// The default processing carries out moving, sizing and closing from the system menu, so an
// override should pass on the commands it does not handle.
void CWnd::OnSysCommand(UINT, LPARAM) { Default(); }
void CWnd::OnTimer(UINT_PTR) { Default(); }
