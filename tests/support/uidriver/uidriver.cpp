// UI test driver: window lookup, posted keys and mouse input, reads of texts, states and screen pixels,
// PNG screenshots. Works on windows of other processes; every cross-process send has a time-out.
#include "uidriver.h"

#include <commctrl.h>
#include <zlib.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace uidriver {
namespace {

// Milliseconds allowed for one cross-process send. The limit holds for a single message, so a
// helper that sends several can take longer: ListItems sends two for each entry.
const UINT kSendTimeoutMs = 2000;
// 1048576 characters. Text clamps a longer reported length to this and returns the cut text, while
// ListItems gives up on the whole list.
const size_t kMaxText = 1 << 20;

// A null window would post to the calling thread: every post checks its window first.
bool Post(HWND w, UINT msg, WPARAM wp, LPARAM lp) { return IsWindow(w) && PostMessageW(w, msg, wp, lp) != FALSE; }

// Sends through the ANSI entry point, so texts travel in the process's ANSI code page. False means
// the window did not answer in time or the send failed, and *result is then left as it was;
// callers preset it and test the return value first. SMTO_BLOCK keeps this thread from handling
// other sends while it waits.
bool SendTimeout(HWND w, UINT msg, WPARAM wp, LPARAM lp, DWORD_PTR* result) {
  DWORD_PTR r = 0;
  if (!SendMessageTimeoutA(w, msg, wp, lp, SMTO_ABORTIFHUNG | SMTO_BLOCK, kSendTimeoutMs, &r)) return false;
  if (result) *result = r;
  return true;
}

// ---- finding

struct FindArgs {
  const char* className;
  const char* caption;
  HWND found;
  DWORD pid;  // 0: any process
};

// EnumWindows callback: TRUE goes on to the next window, FALSE ends the search with the first
// match in found. A null or empty class or caption is no filter, so an empty caption does not mean
// a window without a title. Both comparisons are exact and case-sensitive.
BOOL CALLBACK MatchTopLevel(HWND w, LPARAM lp) {
  FindArgs* a = reinterpret_cast<FindArgs*>(lp);
  if (!IsWindowVisible(w)) return TRUE;
  if (a->pid) {
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    if (pid != a->pid) return TRUE;
  }
  char buf[512];
  if (a->className && *a->className) {
    if (!GetClassNameA(w, buf, sizeof(buf)) || strcmp(buf, a->className) != 0) return TRUE;
  }
  if (a->caption && *a->caption) {
    buf[0] = 0;
    // For a window of another process this reads the caption the system keeps and sends no
    // message, so a hung program cannot block the search.
    GetWindowTextA(w, buf, sizeof(buf));
    if (strcmp(buf, a->caption) != 0) return TRUE;
  }
  a->found = w;
  return FALSE;
}

struct IdArgs {
  int id;
  HWND found;
};

// EnumChildWindows callback with the same TRUE and FALSE protocol. It does not look at visibility,
// so a hidden control is found too.
BOOL CALLBACK MatchId(HWND w, LPARAM lp) {
  IdArgs* a = reinterpret_cast<IdArgs*>(lp);
  if (GetDlgCtrlID(w) != a->id) return TRUE;
  a->found = w;
  return FALSE;
}

// ---- memory of another process

// A buffer in the process that owns a window, for the messages whose lParam points at memory:
// the list view reads and writes it in its own address space.
class RemoteBuffer {
 public:
  // Each failure leaves base_ null and throws nothing, so callers test ok() before they read or
  // write. The structures put here are laid out as in this process, so the other process must have
  // the same pointer size wherever a structure holds pointers.
  RemoteBuffer(HWND w, size_t size) {
    DWORD pid = 0;
    if (!IsWindow(w) || !GetWindowThreadProcessId(w, &pid)) return;
    process_ = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
    if (process_) base_ = VirtualAllocEx(process_, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  }
  // The memory goes first because freeing it needs the process handle. MEM_RELEASE demands a size
  // of 0 and gives back the whole reservation. A failed allocation still leaves a handle to close.
  ~RemoteBuffer() {
    if (base_) VirtualFreeEx(process_, base_, 0, MEM_RELEASE);
    if (process_) CloseHandle(process_);
  }
  // A copy would free the same remote memory and close the same handle twice.
  RemoteBuffer(const RemoteBuffer&) = delete;
  RemoteBuffer& operator=(const RemoteBuffer&) = delete;

  bool ok() const { return base_ != nullptr; }
  // The address of offset as the other process sees it.
  char* At(size_t offset) const { return static_cast<char*>(base_) + offset; }
  // A partial transfer counts as failure, so true means that all n bytes arrived. Read keeps the
  // same rule.
  bool Write(size_t offset, const void* data, size_t n) const {
    SIZE_T done = 0;
    return WriteProcessMemory(process_, At(offset), data, n, &done) && done == n;
  }
  bool Read(size_t offset, void* data, size_t n) const {
    SIZE_T done = 0;
    return ReadProcessMemory(process_, At(offset), data, n, &done) && done == n;
  }

 private:
  HANDLE process_ = nullptr;
  void* base_ = nullptr;
};

// ---- keys

bool IsExtendedKey(UINT vk) {
  switch (vk) {
    case VK_LEFT: case VK_RIGHT: case VK_UP: case VK_DOWN: case VK_INSERT: case VK_DELETE:
    case VK_HOME: case VK_END: case VK_PRIOR: case VK_NEXT: case VK_DIVIDE: case VK_NUMLOCK:
    case VK_RCONTROL: case VK_RMENU: case VK_LWIN: case VK_RWIN: case VK_APPS:
      return true;
    default:
      return false;
  }
}

// Builds the lParam of a key message: repeat count 1 in the low word, scan code in bits 16 to 23,
// extended flag in bit 24. A release also sets bits 30 and 31, key was down and key is going up.
// VK_LEFT has scan code 0x4B, which gives 0x014B0001 for the press and 0xC14B0001 for the release.
LPARAM KeyLParam(UINT vk, bool up) {
  LPARAM lp = 1 | (LPARAM)((MapVirtualKeyA(vk, MAPVK_VK_TO_VSC) & 0xFF) << 16);
  if (IsExtendedKey(vk)) lp |= 1 << 24;
  if (up) lp |= (LPARAM)0xC0000000u;
  return lp;
}

struct KeyName {
  const char* name;
  UINT vk;
};

// KeyByName compares these with an upper-cased name whose VK_ prefix is gone, so new entries must
// be in capitals and without that prefix. Letters, digits, function keys and NUMPAD digits are
// worked out there and need no entry.
const KeyName kKeyNames[] = {
    {"ENTER", VK_RETURN},      {"RETURN", VK_RETURN},   {"ESC", VK_ESCAPE},      {"ESCAPE", VK_ESCAPE},
    {"BACKSPACE", VK_BACK},    {"BACK", VK_BACK},       {"TAB", VK_TAB},         {"SPACE", VK_SPACE},
    {"DELETE", VK_DELETE},     {"DEL", VK_DELETE},      {"INSERT", VK_INSERT},   {"HOME", VK_HOME},
    {"END", VK_END},           {"PAGEUP", VK_PRIOR},    {"PRIOR", VK_PRIOR},     {"PAGEDOWN", VK_NEXT},
    {"NEXT", VK_NEXT},         {"LEFT", VK_LEFT},       {"RIGHT", VK_RIGHT},     {"UP", VK_UP},
    {"DOWN", VK_DOWN},         {"SHIFT", VK_SHIFT},     {"CONTROL", VK_CONTROL}, {"CTRL", VK_CONTROL},
    {"MENU", VK_MENU},         {"ALT", VK_MENU},        {"ADD", VK_ADD},         {"SUBTRACT", VK_SUBTRACT},
    {"MULTIPLY", VK_MULTIPLY}, {"DIVIDE", VK_DIVIDE},   {"DECIMAL", VK_DECIMAL},
};

// Converts from the ANSI code page. The first call returns the length with the terminating null,
// so "ab" gives 3 and the string is cut back to 2 at the end. An empty text gives 1 and succeeds
// with an empty string.
bool Wide(const char* text, std::wstring* out) {
  int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (n <= 0) return false;
  out->assign((size_t)n, L'\0');
  MultiByteToWideChar(CP_ACP, 0, text, -1, &(*out)[0], n);
  out->resize((size_t)n - 1);
  return true;
}

// GA_PARENT follows parents and not owners, so a dialog does not count as lying inside the window
// that owns it. The climb ends at the desktop, which has no parent; a null w gives false at once.
bool IsSelfOrAncestor(HWND ancestor, HWND w) {
  for (; w; w = GetAncestor(w, GA_PARENT))
    if (w == ancestor) return true;
  return false;
}

// Real keys reach the focus of the foreground window: target must hold that focus, or contain it.
bool InputReady(HWND target) {
  HWND root = GetAncestor(target, GA_ROOT);
  if (!root) return false;
  // The system may refuse to change the foreground window, so the next line asks again instead of
  // relying on this call.
  if (GetForegroundWindow() != root) SetForegroundWindow(root);
  return GetForegroundWindow() == root && IsSelfOrAncestor(target, FocusOf(root));
}

// The press and the release are separate calls, so a caller can hold a key such as Shift around
// another one.
bool InputKey(UINT vk, bool up) {
  INPUT in;
  memset(&in, 0, sizeof(in));
  in.type = INPUT_KEYBOARD;
  in.ki.wVk = (WORD)vk;
  in.ki.wScan = (WORD)MapVirtualKeyA(vk, MAPVK_VK_TO_VSC);
  in.ki.dwFlags = (up ? KEYEVENTF_KEYUP : 0) | (IsExtendedKey(vk) ? KEYEVENTF_EXTENDEDKEY : 0);
  return SendInput(1, &in, sizeof(in)) == 1;
}

// KEYEVENTF_UNICODE carries the UTF-16 unit in the scan code field and needs wVk to be 0, which
// the memset provides. The character then does not depend on the keyboard layout.
bool InputChar(wchar_t ch) {
  INPUT in[2];
  memset(in, 0, sizeof(in));
  in[0].type = in[1].type = INPUT_KEYBOARD;
  in[0].ki.wScan = in[1].ki.wScan = (WORD)ch;
  in[0].ki.dwFlags = KEYEVENTF_UNICODE;
  in[1].ki.dwFlags = KEYEVENTF_UNICODE | KEYEVENTF_KEYUP;
  return SendInput(2, in, sizeof(INPUT)) == 2;
}

// ---- mouse

bool ToScreen(HWND window, int x, int y, Origin origin, POINT* out) {
  POINT p = {x, y};
  if (origin == Origin::kWindow) {
    RECT r;
    if (!GetWindowRect(window, &r)) return false;
    p.x += r.left;
    p.y += r.top;
  } else if (origin == Origin::kClient) {
    if (!IsWindow(window) || !ClientToScreen(window, &p)) return false;
  }
  *out = p;
  return true;
}

// The result is signed, since HTTRANSPARENT is -1. After a time-out it stays HTNOWHERE, which a
// window can also answer itself, so callers must look at *answered.
LRESULT HitTest(HWND w, POINT s, bool* answered) {
  DWORD_PTR h = HTNOWHERE;
  *answered = SendTimeout(w, WM_NCHITTEST, 0, MAKELPARAM(s.x, s.y), &h);
  return (LRESULT)(LONG_PTR)h;
}

// The window a mouse at screen point s reaches, routed as the system routes it: the topmost visible child
// under the point, passing over children that answer HTTRANSPARENT (group boxes, statics) to the ones
// beneath, and stopping at the parent of a disabled child. Searched inside window when the point is on it.
bool TargetAt(HWND window, POINT s, HWND* target, LRESULT* hit) {
  RECT r;
  HWND w = window;
  bool answered = false;
  // When the point lies outside the given window, for example on a drop-down list that reaches
  // beyond it, the search starts from whatever window the system finds at that point.
  if (!window || !GetWindowRect(window, &r) || !PtInRect(&r, s)) {
    w = WindowFromPoint(s);
    if (!w) return false;
  }
  LRESULT code = HitTest(w, s, &answered);
  if (!answered) return false;
  // Goes one level deeper on each pass and goes on only while the current window calls the point
  // client area. A child that answers with a border or caption code ends the descent and becomes
  // the target.
  while (code == HTCLIENT) {
    HWND next = nullptr;
    LRESULT nextCode = HTCLIENT;
    // GW_CHILD gives the top child and GW_HWNDNEXT the one below it, so the first match is the one
    // in front.
    for (HWND c = GetWindow(w, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
      LONG style = GetWindowLongA(c, GWL_STYLE);
      if (!(style & WS_VISIBLE) || !GetWindowRect(c, &r) || !PtInRect(&r, s)) continue;
      // Leaving the loop with next still null keeps w, the parent, as the target; siblings beneath
      // the disabled child are not tried.
      if (style & WS_DISABLED) break;
      nextCode = HitTest(c, s, &answered);
      if (!answered) return false;
      if (nextCode == HTTRANSPARENT) continue;
      next = c;
      break;
    }
    if (!next) break;
    w = next;
    code = nextCode;
  }
  *target = w;
  *hit = code == HTTRANSPARENT ? HTCLIENT : code;
  return true;
}

// The window a click or move over control reaches: a disabled control leaves it to its parent; null
// when the whole window is disabled (then nothing is delivered).
HWND Receiver(HWND control) {
  HWND w = control;
  while (w && !IsWindowEnabled(w)) {
    HWND parent = GetAncestor(w, GA_PARENT);
    if (!parent || parent == GetDesktopWindow()) return nullptr;
    w = parent;
  }
  return w;
}

// Client coordinates, 16 bits each with x in the low word: the point (10, 20) becomes 0x0014000A.
LPARAM ClientLParam(HWND w, POINT s) {
  POINT c = s;
  ScreenToClient(w, &c);
  return MAKELPARAM(c.x, c.y);
}

// The two message families differ in both parameters. Client messages take key flags and client
// coordinates, non-client messages take the hit code and screen coordinates, so the hit code from
// TargetAt decides which pair is built.
bool PostMouse(HWND w, LRESULT hit, POINT s, UINT clientMsg, UINT ncMsg, WPARAM keys) {
  if (hit == HTCLIENT) return Post(w, clientMsg, keys, ClientLParam(w, s));
  return Post(w, ncMsg, (WPARAM)hit, MAKELPARAM(s.x, s.y));
}

// Takes the middle of the client area, so borders and captions do not shift it. Edges at 100 and
// 181 give 140, because the division drops the remainder.
POINT CentreOnScreen(HWND control) {
  RECT r = ClientRectOnScreen(control);
  POINT p = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  return p;
}

// Real input: the server moves the cursor and queues the messages for the window under it, which then
// hit-tests, activates and captures as with a physical mouse.
bool InputMove(POINT s) {
  int w = GetSystemMetrics(SM_CXSCREEN);
  int h = GetSystemMetrics(SM_CYSCREEN);
  if (w <= 0 || h <= 0) return false;
  INPUT in;
  memset(&in, 0, sizeof(in));
  in.type = INPUT_MOUSE;
  // Absolute mouse input runs from 0 to 65535 over the primary screen. Rounding up keeps the way
  // back from landing one pixel short: on a width of 1920, x = 100 gives 3414, and 3414 * 1920 /
  // 65536 is 100 again, where 3413 would give 99.
  in.mi.dx = (LONG)(((LONGLONG)s.x * 65536 + w - 1) / w);
  in.mi.dy = (LONG)(((LONGLONG)s.y * 65536 + h - 1) / h);
  in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  if (SendInput(1, &in, sizeof(in)) != 1) return false;
  POINT now;
  // Covers what the scaling can miss, such as a point outside the primary screen. A failure here
  // does not change the result.
  if (GetCursorPos(&now) && (now.x != s.x || now.y != s.y)) SetCursorPos(s.x, s.y);
  return true;
}

// Press and release go in one SendInput call, so no other input can get between them. They act
// wherever the cursor is, so InputMove has to come first.
bool InputButtons() {
  INPUT in[2];
  memset(in, 0, sizeof(in));
  in[0].type = in[1].type = INPUT_MOUSE;
  in[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  in[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  return SendInput(2, in, sizeof(INPUT)) == 2;
}

bool PostMoveAt(HWND window, POINT s, HWND* target, LRESULT* hit) {
  // The real cursor moves too, so a target that asks for the cursor position while handling the
  // posted message finds the same point.
  SetCursorPos(s.x, s.y);
  if (!TargetAt(window, s, target, hit)) return false;
  return PostMouse(*target, *hit, s, WM_MOUSEMOVE, WM_NCMOUSEMOVE, 0);
}

// ---- pixels and PNG

void PutBE32(std::string* out, uint32_t v) {
  char b[4] = {(char)(v >> 24), (char)(v >> 16), (char)(v >> 8), (char)v};
  out->append(b, 4);
}

// Writes length, type, data and checksum. The length counts the data alone, while the CRC covers
// type and data, which is why those two are joined in body first. type must have at least 4
// characters.
void PutChunk(std::string* out, const char* type, const std::string& data) {
  PutBE32(out, (uint32_t)data.size());
  std::string body(type, 4);
  body += data;
  out->append(body);
  PutBE32(out, (uint32_t)crc32(0, reinterpret_cast<const Bytef*>(body.data()), (uInt)body.size()));
}

// A path that starts with a slash is placed on drive Z:, which Wine maps to the Unix root by
// default: "/tmp/a" becomes "Z:\tmp\a". Other paths come back unchanged, forward slashes included,
// and null becomes an empty string.
std::string WindowsPath(const char* unixOrWindows) {
  std::string p = unixOrWindows ? unixOrWindows : "";
  if (!p.empty() && p[0] == '/') {
    std::string w = "Z:";
    for (char c : p) w += (c == '/') ? '\\' : c;
    return w;
  }
  return p;
}

}  // namespace

// ---- finding

HWND WaitWindow(const char* className, const char* caption, DWORD timeoutMs) {
  return WaitWindowOf(nullptr, className, caption, timeoutMs);
}

HWND WaitWindowOf(HANDLE process, const char* className, const char* caption, DWORD timeoutMs) {
  FindArgs a = {className, caption, nullptr, process ? GetProcessId(process) : 0};
  // A pid of 0 would switch the filter off and match windows of any process, so a handle without
  // an id must stop here.
  if (process && !a.pid) return nullptr;
  WaitUntil(
      [&] {
        // Cleared on each try, so the value returned at the end belongs to the last enumeration.
        a.found = nullptr;
        EnumWindows(MatchTopLevel, reinterpret_cast<LPARAM>(&a));
        return a.found != nullptr;
      },
      timeoutMs);
  return a.found;
}

// Looks among the direct children first and then through all descendants, so a direct child wins
// when an id occurs again inside a nested dialog.
HWND Control(HWND window, int id) {
  if (!IsWindow(window)) return nullptr;
  HWND direct = GetDlgItem(window, id);
  if (direct) return direct;
  IdArgs a = {id, nullptr};
  EnumChildWindows(window, MatchId, reinterpret_cast<LPARAM>(&a));
  return a.found;
}

bool WaitGone(HWND window, DWORD timeoutMs) {
  return WaitUntil([&] { return !IsWindow(window); }, timeoutMs);
}

// GetFocus sees only the calling thread's own input state, so the focus is read from the thread
// that owns the window. The result can be any window of that thread, not just window or its
// children.
HWND FocusOf(HWND window) {
  DWORD thread = GetWindowThreadProcessId(window, nullptr);
  if (!thread) return nullptr;
  GUITHREADINFO info;
  memset(&info, 0, sizeof(info));
  // GetGUIThreadInfo fails unless the structure states its own size.
  info.cbSize = sizeof(info);
  if (!GetGUIThreadInfo(thread, &info)) return nullptr;
  return info.hwndFocus;
}

// ---- keys

bool KeyDown(HWND target, UINT vk) { return Post(target, WM_KEYDOWN, vk, KeyLParam(vk, false)); }

bool KeyUp(HWND target, UINT vk) { return Post(target, WM_KEYUP, vk, KeyLParam(vk, true)); }

// Posts the finished character without a key press, so the target gets no WM_KEYDOWN. The lParam
// carries the key's scan code where the layout has a key for an ASCII character, and otherwise
// just the repeat count 1.
bool Char(HWND target, wchar_t ch) {
  UINT vk = 0;
  SHORT scan = ch < 0x80 ? VkKeyScanW(ch) : -1;
  if (scan != -1) vk = scan & 0xFF;
  LPARAM lp = vk ? KeyLParam(vk, false) : 1;
  return Post(target, WM_CHAR, ch, lp);
}

// Posted keys go straight to target, whichever window holds the focus; real keys need InputReady
// first. A posted press becomes a WM_CHAR only if the target's message loop calls
// TranslateMessage.
bool Key(HWND target, UINT vk, Via via) {
  if (via == Via::kInput) return InputReady(target) && InputKey(vk, false) && InputKey(vk, true);
  return KeyDown(target, vk) && KeyUp(target, vk);
}

bool Type(HWND target, const char* text, Via via) {
  std::wstring w;
  if (!text || !Wide(text, &w)) return false;
  // Checked once before the first character, so the focus must stay where it is until the whole
  // text has been sent.
  if (via == Via::kInput && !InputReady(target)) return false;
  for (wchar_t ch : w) {
    // The low byte is the virtual key and the high byte the modifiers: on a US layout 'a' gives
    // 0x41 and 'A' gives 0x141. The value -1 means no key, and non-ASCII characters are given it
    // without asking.
    SHORT scan = ch < 0x80 ? VkKeyScanW(ch) : -1;
    UINT vk = (UINT)(scan & 0xFF);
    bool ok;
    if (via == Via::kInput) {
      bool shift = scan != -1 && (scan & 0x100);
      ok = scan == -1 ? InputChar(ch)
                      : (!shift || InputKey(VK_SHIFT, false)) && InputKey(vk, false) && InputKey(vk, true) &&
                            (!shift || InputKey(VK_SHIFT, true));
    } else if (scan != -1 && (scan & 0xFF00) == 0) {
      ok = Key(target, vk, via);
    } else {
      // A posted Shift does not change the target's key state; like injected Unicode input, the
      // character rides on a VK_PACKET press, so that TranslateMessage turns it out in its turn.
      LPARAM lp = ((LPARAM)ch << 16) | 1;
      ok = Post(target, WM_KEYDOWN, VK_PACKET, lp) &&
           Post(target, WM_KEYUP, VK_PACKET, lp | (LPARAM)0xC0000000u);
    }
    if (!ok) return false;
  }
  return true;
}

// Turns a name into a virtual key code, 0 meaning unknown. Case does not matter and a VK_ prefix
// is optional, so "vk_return" and "Enter" give the same key.
UINT KeyByName(const char* name) {
  if (!name || !*name) return 0;
  char up[32];
  size_t n = 0;
  const char* s = name;
  if (_strnicmp(s, "VK_", 3) == 0) s += 3;
  for (; s[n] && n + 1 < sizeof(up); ++n) up[n] = (char)toupper((unsigned char)s[n]);
  up[n] = 0;
  // Characters left over mean that the name did not fit the 31 that up can hold. It is refused,
  // since a cut name could match a different key.
  if (s[n]) return 0;
  // Reads the original name, since a hexadecimal code is no key name: "0x0D" gives 13. The whole
  // text must be a number from 1 to 0xFE. A plain "0" has no x and goes on to the digit rule at
  // the end.
  if (name[0] == '0' && (name[1] == 'x' || name[1] == 'X')) {
    char* end = nullptr;
    unsigned long v = strtoul(name, &end, 16);
    return (*end == 0 && v > 0 && v < 0xFF) ? (UINT)v : 0;
  }
  for (const KeyName& k : kKeyNames)
    if (strcmp(up, k.name) == 0) return k.vk;
  // "F5" gives VK_F1 + 4. The test of the second character leaves a lone "F" to the letter rule.
  if (up[0] == 'F' && up[1]) {
    int f = atoi(up + 1);
    if (f >= 1 && f <= 24) return VK_F1 + (UINT)(f - 1);
  }
  if (strncmp(up, "NUMPAD", 6) == 0 && up[6] >= '0' && up[6] <= '9' && !up[7]) return VK_NUMPAD0 + (UINT)(up[6] - '0');
  // The virtual key codes of letters and digits equal their ASCII capitals and digits, so the
  // character itself is the answer.
  if (!up[1] && ((up[0] >= 'A' && up[0] <= 'Z') || (up[0] >= '0' && up[0] <= '9'))) return (UINT)up[0];
  return 0;
}

// ---- mouse

bool MoveTo(HWND window, int x, int y, Origin origin, Via via) {
  POINT s;
  HWND target;
  LRESULT hit;
  if (!ToScreen(window, x, y, origin, &s)) return false;
  if (via == Via::kInput) return InputMove(s);
  return PostMoveAt(window, s, &target, &hit);
}

bool ClickAt(HWND window, int x, int y, Origin origin, Via via) {
  POINT s;
  HWND target;
  LRESULT hit;
  if (!ToScreen(window, x, y, origin, &s)) return false;
  if (via == Via::kInput) return InputMove(s) && InputButtons();
  // The window found for the move also gets the press and the release. Searching again could pick
  // another window and split the click.
  if (!PostMoveAt(window, s, &target, &hit)) return false;
  if (hit == HTCLIENT)
    return Post(target, WM_LBUTTONDOWN, MK_LBUTTON, ClientLParam(target, s)) &&
           Post(target, WM_LBUTTONUP, 0, ClientLParam(target, s));
  // DefWindowProc answers a button-down on the caption, the close box or a border with a loop that holds
  // the capture and ends only at a WM_LBUTTONUP (it drops the NC up); windows without that loop get the
  // NC up a real mouse would give them.
  return Post(target, WM_NCLBUTTONDOWN, (WPARAM)hit, MAKELPARAM(s.x, s.y)) &&
         Post(target, WM_NCLBUTTONUP, (WPARAM)hit, MAKELPARAM(s.x, s.y)) &&
         Post(target, WM_LBUTTONUP, 0, ClientLParam(target, s));
}

// Aims at the control itself, without the hit test of MoveTo, so with posted messages another
// window lying over the centre does not matter. With real input it does.
bool Hover(HWND control, Via via) {
  if (!IsWindow(control)) return false;
  POINT s = CentreOnScreen(control);
  if (via == Via::kInput) return InputMove(s);
  SetCursorPos(s.x, s.y);
  HWND to = Receiver(control);
  if (!to) return true;
  return Post(to, WM_MOUSEMOVE, 0, ClientLParam(to, s));
}

bool Click(HWND control, Via via) {
  if (!Hover(control, via)) return false;
  if (via == Via::kInput) return InputButtons();
  HWND to = Receiver(control);
  if (!to) return true;
  LPARAM at = ClientLParam(to, CentreOnScreen(control));
  return Post(to, WM_LBUTTONDOWN, MK_LBUTTON, at) && Post(to, WM_LBUTTONUP, 0, at);
}

// Posted, so the call returns before the button's handler runs, even when that handler opens a
// modal dialog. The button then sends its own notification to its parent.
bool PressButton(HWND button) { return Post(button, BM_CLICK, 0, 0); }

// ---- reading

std::string Text(HWND window) {
  DWORD_PTR len = 0;
  if (!IsWindow(window) || !SendTimeout(window, WM_GETTEXTLENGTH, 0, 0, &len)) return std::string();
  if (len > kMaxText) len = kMaxText;
  std::string buf(len + 2, '\0');
  DWORD_PTR got = 0;
  if (!SendTimeout(window, WM_GETTEXT, (WPARAM)buf.size(), reinterpret_cast<LPARAM>(&buf[0]), &got))
    return std::string();
  // The buffer starts out as zeros and is larger than the reported length, so the text ends at the
  // first null even when it got shorter between the two messages.
  buf.resize(strnlen(buf.data(), buf.size()));
  return buf;
}

bool WaitText(HWND window, const char* text, DWORD timeoutMs) {
  return WaitUntil([&] { return Text(window) == (text ? text : ""); }, timeoutMs);
}

// Looks at this window's own state only: a control can count as enabled inside a disabled parent.
// IsVisible differs, as a hidden parent makes its children invisible too.
bool IsEnabled(HWND window) { return IsWindow(window) && IsWindowEnabled(window); }

bool IsVisible(HWND window) { return IsWindow(window) && IsWindowVisible(window); }

// The null test matters: FocusOf(nullptr) returns null, and the comparison would then call a null
// window focused.
bool HasFocus(HWND window) { return window && FocusOf(window) == window; }

bool WaitFocus(HWND window, DWORD timeoutMs) {
  return WaitUntil([&] { return HasFocus(window); }, timeoutMs);
}

HWND WaitFocusWithin(HWND window, DWORD timeoutMs) {
  HWND focus = nullptr;
  bool within = WaitUntil(
      [&] {
        focus = FocusOf(window);
        return focus && (focus == window || IsChild(window, focus));
      },
      timeoutMs);
  return within ? focus : nullptr;
}

// BST_UNCHECKED is 0, BST_CHECKED 1 and BST_INDETERMINATE 2; -1 stands for a window that is gone
// or did not answer.
int CheckState(HWND button) {
  DWORD_PTR r = 0;
  if (!IsWindow(button) || !SendTimeout(button, BM_GETCHECK, 0, 0, &r)) return -1;
  return (int)r;
}

bool Selection(HWND edit, DWORD* start, DWORD* end) {
  DWORD_PTR r = 0;
  // With null arguments EM_GETSEL answers both ends in its result, which needs no cross-process buffer.
  if (!IsWindow(edit) || !SendTimeout(edit, EM_GETSEL, 0, 0, &r)) return false;
  if (start) *start = LOWORD(r);
  if (end) *end = HIWORD(r);
  return true;
}

namespace {

// The messages of one kind of list.
struct ListMessages {
  UINT count, textLen, text, getSel, setSel, selChange;
};

// Compares the window class name without regard to case. Any other class gives false, because
// these numbers could mean something else to another control.
bool ListKind(HWND list, ListMessages* m) {
  char cls[32] = "";
  if (!IsWindow(list) || !GetClassNameA(list, cls, sizeof cls)) return false;
  if (lstrcmpiA(cls, "ComboBox") == 0) {
    *m = {CB_GETCOUNT, CB_GETLBTEXTLEN, CB_GETLBTEXT, CB_GETCURSEL, CB_SETCURSEL, CBN_SELCHANGE};
    return true;
  }
  if (lstrcmpiA(cls, "ListBox") == 0) {
    *m = {LB_GETCOUNT, LB_GETTEXTLEN, LB_GETTEXT, LB_GETCURSEL, LB_SETCURSEL, LBN_SELCHANGE};
    return true;
  }
  return false;
}

}  // namespace

bool SelectItem(HWND list, int index) {
  ListMessages m;
  if (!ListKind(list, &m) || !SendTimeout(list, m.setSel, (WPARAM)index, 0, nullptr)) return false;
  // Setting the selection by message does not make the control notify its parent, as a user's
  // choice would. This builds that notification: control id in the low word, code in the high
  // word, list handle in lParam.
  WPARAM wp = MAKEWPARAM(GetDlgCtrlID(list), m.selChange);
  return Post(GetParent(list), WM_COMMAND, wp, reinterpret_cast<LPARAM>(list));
}

std::vector<std::string> ListItems(HWND list) {
  std::vector<std::string> items;
  ListMessages m;
  DWORD_PTR count = 0;
  // The list boxes report errors as negative numbers, which look huge in an unsigned result; hence
  // the signed test.
  if (!ListKind(list, &m) || !SendTimeout(list, m.count, 0, 0, &count) || (LONG_PTR)count < 0) return items;
  // Across processes Wine hands the entry back in UTF-16 whatever the call's character set:
  // ask for UTF-16 and convert it to GBK here.
  for (DWORD_PTR i = 0; i < count; ++i) {
    DWORD_PTR len = 0, got = 0;
    // Sent directly because SendTimeout uses the ANSI call. One failed entry drops the whole list,
    // so a caller does not get a partial one with shifted indexes.
    if (!SendMessageTimeoutW(list, m.textLen, i, 0, SMTO_ABORTIFHUNG | SMTO_BLOCK, kSendTimeoutMs, &len) ||
        (LONG_PTR)len < 0 || len > kMaxText)
      return {};
    std::wstring wide(len + 1, L'\0');
    if (!SendMessageTimeoutW(list, m.text, i, reinterpret_cast<LPARAM>(&wide[0]), SMTO_ABORTIFHUNG | SMTO_BLOCK,
                             kSendTimeoutMs, &got))
      return {};
    wide.resize(wcsnlen(wide.data(), wide.size()));
    // The first call measures and the second converts. An empty entry measures 0 and stays an
    // empty string, which keeps its place in the result.
    int n = WideCharToMultiByte(936, 0, wide.data(), (int)wide.size(), nullptr, 0, nullptr, nullptr);
    std::string text(n > 0 ? n : 0, '\0');
    if (n > 0) WideCharToMultiByte(936, 0, wide.data(), (int)wide.size(), &text[0], n, nullptr, nullptr);
    items.push_back(text);
  }
  return items;
}

// -1 covers both a failed query and a list without a selection, since LB_ERR and CB_ERR are -1 as
// well.
int SelectedItem(HWND list) {
  ListMessages m;
  DWORD_PTR sel = 0;
  if (!ListKind(list, &m) || !SendTimeout(list, m.getSel, 0, 0, &sel)) return -1;
  return (int)(LONG_PTR)sel;
}

RECT WindowRect(HWND window) {
  RECT r = {0, 0, 0, 0};
  GetWindowRect(window, &r);
  return r;
}

RECT ClientRectOnScreen(HWND window) {
  RECT r = {0, 0, 0, 0};
  if (!GetClientRect(window, &r)) return r;
  // Maps the rectangle as two points, its top left and bottom right corners; a null target window
  // means the screen.
  MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// ---- list views

int ListRowCount(HWND list) {
  DWORD_PTR n = 0;
  if (!IsWindow(list) || !SendTimeout(list, LVM_GETITEMCOUNT, 0, 0, &n)) return -1;
  return (int)n;
}

// The header is a window of its own, and its handle is valid in this process too, so it can be
// asked directly. A list without a header gives -1.
int ListColumnCount(HWND list) {
  DWORD_PTR header = 0, n = 0;
  if (!IsWindow(list) || !SendTimeout(list, LVM_GETHEADER, 0, 0, &header) || !header) return -1;
  if (!SendTimeout(reinterpret_cast<HWND>(header), HDM_GETITEMCOUNT, 0, 0, &n)) return -1;
  return (int)(LONG_PTR)n;
}

std::string ListCell(HWND list, int row, int column) {
  // The text grows into a larger buffer while it fills the one given.
  for (size_t cap = 1024; cap <= 65536; cap *= 4) {
    RemoteBuffer mem(list, sizeof(LVITEMA) + cap);
    if (!mem.ok()) return std::string();
    LVITEMA item = {};
    item.iSubItem = column;
    // The text area follows the structure in the same remote block. The pointer must be an address
    // of the other process, as the list view is the one that uses it.
    item.pszText = mem.At(sizeof item);
    item.cchTextMax = (int)cap;
    DWORD_PTR got = 0;
    if (!mem.Write(0, &item, sizeof item) ||
        !SendTimeout(list, LVM_GETITEMTEXTA, (WPARAM)row, reinterpret_cast<LPARAM>(mem.At(0)), &got))
      return std::string();
    if (got + 1 < cap || cap == 65536) {
      std::string text(got, '\0');
      if (got && !mem.Read(sizeof item, &text[0], got)) return std::string();
      return text;
    }
  }
  return std::string();
}

std::vector<int> ListSelection(HWND list) {
  std::vector<int> rows;
  int count = ListRowCount(list);
  // LVM_GETNEXTITEM searches after the given row, so -1 starts at the top and each answer feeds
  // the next call. A result of -1 ends the loop. The row count bounds it as well, and a failed
  // count of -1 yields an empty result.
  DWORD_PTR at = (DWORD_PTR)-1;
  while ((int)rows.size() < count &&
         SendTimeout(list, LVM_GETNEXTITEM, (WPARAM)(int)at, MAKELPARAM(LVNI_SELECTED, 0), &at) && (int)at >= 0)
    rows.push_back((int)at);
  return rows;
}

bool ListCellRect(HWND list, int row, int column, RECT* out) {
  RemoteBuffer mem(list, sizeof(RECT));
  // LVM_GETSUBITEMRECT takes its input in the rectangle: the wanted part in left and the column in
  // top. The answer overwrites both.
  RECT r = {LVIR_BOUNDS, column, 0, 0};
  DWORD_PTR ok = 0, width = 0;
  if (!out || !mem.ok() || !mem.Write(0, &r, sizeof r) ||
      !SendTimeout(list, LVM_GETSUBITEMRECT, (WPARAM)row, reinterpret_cast<LPARAM>(mem.At(0)), &ok) || !ok ||
      !mem.Read(0, &r, sizeof r))
    return false;
  // Column 0 answers the whole row.
  if (column == 0 && SendTimeout(list, LVM_GETCOLUMNWIDTH, 0, 0, &width)) r.right = r.left + (LONG)width;
  *out = r;
  return true;
}

bool ListColumn(HWND list, int column, ListColumnInfo* out) {
  const int cap = 512;
  RemoteBuffer mem(list, sizeof(LVCOLUMNA) + cap);
  LVCOLUMNA c = {};
  c.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT;
  c.pszText = mem.At(sizeof c);
  c.cchTextMax = cap;
  char text[cap] = "";
  DWORD_PTR ok = 0;
  if (!out || !mem.ok() || !mem.Write(0, &c, sizeof c) ||
      !SendTimeout(list, LVM_GETCOLUMNA, (WPARAM)column, reinterpret_cast<LPARAM>(mem.At(0)), &ok) || !ok ||
      !mem.Read(0, &c, sizeof c) || !mem.Read(sizeof c, text, cap))
    return false;
  text[cap - 1] = '\0';
  out->heading = text;
  out->width = c.cx;
  // The format field carries other flags as well; the mask keeps left, right or centre alignment.
  // The heading comes from the local copy of the buffer, because pszText still holds an address of
  // the other process.
  out->format = c.fmt & LVCFMT_JUSTIFYMASK;
  return true;
}

// The system makes double clicks out of real input and not out of posted messages, so the whole
// sequence is posted with the WM_LBUTTONDBLCLK spelled out. x and y are client coordinates of
// window, and no child is looked up.
bool DoubleClickAt(HWND window, int x, int y) {
  LPARAM at = MAKELPARAM(x, y);
  return PostMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, at) && PostMessageA(window, WM_LBUTTONUP, 0, at) &&
         PostMessageA(window, WM_LBUTTONDBLCLK, MK_LBUTTON, at) && PostMessageA(window, WM_LBUTTONUP, 0, at);
}

// ---- date-time pickers

// DTM_ messages share their numbers with other controls' (DTM_GETSYSTEMTIME is LVM_SETBKCOLOR):
// only a picker gets them.
static bool IsPicker(HWND w) {
  char name[64] = "";
  return IsWindow(w) && GetClassNameA(w, name, sizeof name) && lstrcmpiA(name, DATETIMEPICK_CLASSA) == 0;
}

bool SetDate(HWND picker, const SYSTEMTIME& value) {
  if (!IsPicker(picker)) return false;
  RemoteBuffer mem(picker, sizeof value);
  DWORD_PTR ok = 0;
  return mem.ok() && mem.Write(0, &value, sizeof value) &&
         SendTimeout(picker, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(mem.At(0)), &ok) && ok;
}

bool GetDate(HWND picker, SYSTEMTIME* out) {
  if (!IsPicker(picker)) return false;
  RemoteBuffer mem(picker, sizeof(SYSTEMTIME));
  DWORD_PTR got = 0;
  // GDT_VALID is 0, the same as the initial value of got, so a failed send has to be caught
  // separately. A picker whose check box is cleared answers GDT_NONE and gives false.
  if (!out || !mem.ok() || !SendTimeout(picker, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(mem.At(0)), &got) ||
      got != GDT_VALID)
    return false;
  return mem.Read(0, out, sizeof *out);
}

// ---- pixels

COLORREF Image::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return CLR_INVALID;
  return pixels[(size_t)y * (size_t)width + (size_t)x];
}

bool CaptureRect(const RECT& screenRect, Image* out) {
  int w = screenRect.right - screenRect.left;
  int h = screenRect.bottom - screenRect.top;
  // At most 16384 pixels a side, which bounds the 4-byte bitmap at 1 GiB and keeps the sizes
  // within range.
  if (!out || w <= 0 || h <= 0 || w > 16384 || h > 16384) return false;
  HDC screen = GetDC(nullptr);
  if (!screen) return false;
  bool ok = false;
  HDC mem = CreateCompatibleDC(screen);
  BITMAPINFO bi;
  memset(&bi, 0, sizeof(bi));
  bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
  bi.bmiHeader.biWidth = w;
  // A negative height makes the bitmap top-down, so row 0 is the top row as Image::At expects. At
  // 32 bits a pixel the rows have no padding and can be read as one array.
  bi.bmiHeader.biHeight = -h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bmp = mem ? CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
  if (bmp) {
    HGDIOBJ old = SelectObject(mem, bmp);
    if (BitBlt(mem, 0, 0, w, h, screen, screenRect.left, screenRect.top, SRCCOPY | CAPTUREBLT)) {
      // GDI may batch drawing calls; the flush makes sure the copy has reached the bits before
      // they are read directly.
      GdiFlush();
      const uint32_t* src = static_cast<const uint32_t*>(bits);
      out->width = w;
      out->height = h;
      out->pixels.resize((size_t)w * (size_t)h);
      for (size_t i = 0; i < out->pixels.size(); ++i) {
        uint32_t v = src[i];  // 0x00RRGGBB in a 32-bit DIB
        // COLORREF holds red in the low byte, the reverse of the bitmap: 0x00FF8000 becomes
        // 0x000080FF.
        out->pixels[i] = RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
      }
      ok = true;
    }
    // A bitmap cannot be deleted while a device context has it selected, so the old one goes back
    // first.
    SelectObject(mem, old);
    DeleteObject(bmp);
  }
  if (mem) DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  return ok;
}

bool CaptureScreen(Image* out) {
  // The virtual screen spans all monitors and its corner can be negative. With a monitor 1920
  // pixels wide to the left of the primary one, screen x = 0 is column 1920 of the image.
  RECT r = {GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN), 0, 0};
  r.right = r.left + GetSystemMetrics(SM_CXVIRTUALSCREEN);
  r.bottom = r.top + GetSystemMetrics(SM_CYVIRTUALSCREEN);
  return CaptureRect(r, out);
}

bool CaptureWindow(HWND window, Image* out) {
  RECT r;
  return IsWindow(window) && GetWindowRect(window, &r) && CaptureRect(r, out);
}

// Reads what the screen shows at that point, so a window lying on top supplies the colour.
COLORREF Pixel(HWND window, int x, int y, Origin origin) {
  POINT s;
  Image one;
  if (!ToScreen(window, x, y, origin, &s)) return CLR_INVALID;
  RECT r = {s.x, s.y, s.x + 1, s.y + 1};
  if (!CaptureRect(r, &one)) return CLR_INVALID;
  return one.At(0, 0);
}

bool WaitPixel(HWND window, int x, int y, Origin origin, COLORREF colour, DWORD timeoutMs) {
  return WaitUntil([&] { return Pixel(window, x, y, origin) == colour; }, timeoutMs);
}

bool SavePng(const Image& image, const char* path) {
  if (!path || image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != (size_t)image.width * (size_t)image.height)
    return false;
  std::string raw;
  // Three bytes a pixel and one filter byte a row: a 2 by 2 image takes 14 bytes.
  raw.reserve((size_t)image.height * ((size_t)image.width * 3 + 1));
  for (int y = 0; y < image.height; ++y) {
    raw += '\0';  // filter: none
    for (int x = 0; x < image.width; ++x) {
      COLORREF c = image.pixels[(size_t)y * (size_t)image.width + (size_t)x];
      raw += (char)GetRValue(c);
      raw += (char)GetGValue(c);
      raw += (char)GetBValue(c);
    }
  }
  // Holds the worst-case size going in; compress2 replaces it with the real one, to which the
  // buffer is then cut.
  uLongf packedSize = compressBound((uLong)raw.size());
  std::string packed(packedSize, '\0');
  if (compress2(reinterpret_cast<Bytef*>(&packed[0]), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
                (uLong)raw.size(), 6) != Z_OK)
    return false;
  packed.resize(packedSize);
  std::string ihdr;
  PutBE32(&ihdr, (uint32_t)image.width);
  PutBE32(&ihdr, (uint32_t)image.height);
  ihdr += "\x08\x02\x00\x00\x00";  // 8 bits, RGB, deflate, no filter choice, no interlace
  // The literal ends at its first zero byte, so only 08 and 02 were appended. The resize adds the
  // three zeros and brings the header to the 13 bytes PNG requires.
  ihdr.resize(13);
  std::string png("\x89PNG\r\n\x1a\n", 8);
  PutChunk(&png, "IHDR", ihdr);
  PutChunk(&png, "IDAT", packed);
  PutChunk(&png, "IEND", std::string());
  FILE* f = fopen(path, "wb");
  if (!f) return false;
  bool ok = fwrite(png.data(), 1, png.size(), f) == png.size();
  // Buffered data may reach the disk only at the close, so a failure there counts too. The close
  // comes first in the expression so that it also runs after a failed write.
  ok = (fclose(f) == 0) && ok;
  return ok;
}

bool SaveScreenshot(const char* path) {
  Image shot;
  return CaptureScreen(&shot) && SavePng(shot, path);
}

std::string ShotPath(const char* name) {
  const char* root = getenv("KIVO_TEST_DATA");
  std::string dir = WindowsPath(root && *root ? root : "/tmp/kivo-testdata");
  if (!dir.empty() && dir.back() != '\\') dir += '\\';
  // Creates one level only, so the parent must exist. The result is ignored because the directory
  // is usually there already; a real failure shows up when the file is opened.
  CreateDirectoryA(dir.c_str(), nullptr);
  dir += "shots\\";
  CreateDirectoryA(dir.c_str(), nullptr);
  // Characters that a Windows file name cannot hold become underscores, so a name cannot lead into
  // another directory: "a:b/c" becomes "a_b_c.png". An existing .png ending is kept in any case.
  std::string file = name && *name ? name : "shot";
  for (char& c : file)
    if (c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' || c == '|')
      c = '_';
  if (file.size() < 4 || _stricmp(file.c_str() + file.size() - 4, ".png") != 0) file += ".png";
  return dir + file;
}

// ---- processes

HANDLE Start(const char* commandLine) {
  if (!commandLine) return nullptr;
  // CreateProcess takes a writable command line, so it gets a copy of its own.
  std::string line = commandLine;
  STARTUPINFOA si;
  memset(&si, 0, sizeof(si));
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi;
  memset(&pi, 0, sizeof(pi));
  if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return nullptr;
  // The thread handle is not needed. The process handle goes to the caller, who owns it until Stop
  // closes it; WaitExit leaves it open.
  CloseHandle(pi.hThread);
  return pi.hProcess;
}

bool WaitExit(HANDLE process, DWORD timeoutMs, DWORD* exitCode) {
  // The exit code is read only after the process has ended, so a code equal to STILL_ACTIVE cannot
  // be mistaken for a running process.
  if (!process || WaitForSingleObject(process, timeoutMs) != WAIT_OBJECT_0) return false;
  DWORD code = 0;
  if (!GetExitCodeProcess(process, &code)) return false;
  if (exitCode) *exitCode = code;
  return true;
}

// Ends the process if it still runs and closes the handle in either case, so the handle must not
// be used afterwards.
void Stop(HANDLE process) {
  if (!process) return;
  if (WaitForSingleObject(process, 0) == WAIT_TIMEOUT) {
    TerminateProcess(process, 1);
    // TerminateProcess returns before the process is gone. The wait, at most 5 seconds, gives its
    // windows and files time to be released.
    WaitForSingleObject(process, 5000);
  }
  CloseHandle(process);
}

}  // namespace uidriver
