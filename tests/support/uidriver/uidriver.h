// UI test driver: finds the windows of any process on the display and operates them the way a person would
// (posted keys and mouse messages), reads their texts, states and pixels, and saves PNG screenshots.
//
// Use from a GoogleTest program (link kivo_uidriver):
//   HWND dlg = uidriver::WaitWindow("#32770", "输入金额", 5000);      // null after the time-out
//   HWND amount = uidriver::Control(dlg, 1014);
//   uidriver::Type(amount, "0.12");                                      // one key press per character
//   uidriver::Key(amount, VK_BACK);
//   ASSERT_TRUE(uidriver::WaitText(amount, "0.1", 5000));
//   uidriver::Click(uidriver::Control(dlg, IDOK));                       // mouse down/up at the centre
//   ASSERT_TRUE(uidriver::WaitGone(dlg, 5000));
//   uidriver::SaveScreenshot(uidriver::ShotPath("after_ok").c_str());
//
// Everything is posted or sent with a time-out, so a hung target never hangs the test; whatever a posted
// input changes shows up a little later: read it back with a Wait... function, never right after posting.
// Texts are ANSI (GBK, code page 936). Colours are COLORREF (0x00BBGGRR), CLR_INVALID when unreadable.
// Keys go to the window given; pass FocusOf(dialog) to type where a person's keys would land.
// Mouse input also moves the real cursor there, so that hover tracking (TrackMouseEvent) sees the mouse
// stay over the window; tests that use the mouse share the display's one cursor and take a resource lock.
// With no window manager, Wine leaves a window's frame and caption to the manager unless the prefix sets
// HKCU\Software\Wine\X11 Driver "Decorated"="N": they are then neither drawn nor reached by real mouse
// input (posted input still reaches them).
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace uidriver {

// Points given to the mouse and pixel functions are relative to the window's outer rectangle, to its
// client area, or to the screen (the window is then ignored).
enum class Origin { kWindow, kClient, kScreen };

// Finding windows. className and caption may be null or "" to match any; the caption must match whole.
// Only visible top-level windows count. Returns null when none appeared within timeoutMs.
HWND WaitWindow(const char* className, const char* caption, DWORD timeoutMs);
// The same among the windows of one process (from Start): a window of an earlier run that is
// still going away never matches.
HWND WaitWindowOf(HANDLE process, const char* className, const char* caption, DWORD timeoutMs);
// The descendant of window with this control id (direct children first), or null.
HWND Control(HWND window, int id);
// True once window no longer exists (within timeoutMs).
bool WaitGone(HWND window, DWORD timeoutMs);
// The keyboard focus of the GUI thread that owns window, or null.
HWND FocusOf(HWND window);
// The focus of window's thread once it is window or one of its descendants (a dialog over window
// that just ended gives it back a moment later); null when it does not come back in time.
HWND WaitFocusWithin(HWND window, DWORD timeoutMs);

// Keys, posted to target with the lParam a keyboard gives (repeat 1, scan code, extended bit, and the
// previous-state and transition bits on key-up).
bool KeyDown(HWND target, UINT vk);
bool KeyUp(HWND target, UINT vk);
bool Char(HWND target, wchar_t ch);
// How input reaches a window. kPost posts the messages to it; kInput sends real input (SendInput), which
// the system routes and the target hit-tests, activates, captures and translates for itself, as for a
// physical keyboard and mouse. Real keys go to the focus of the foreground window only.
enum class Via { kPost, kInput };
// One press: key-down and key-up. The character (WM_CHAR) comes from the target's own TranslateMessage,
// which every dialog loop calls (IsDialogMessage does), as it does for a real keyboard: posting it too
// would type it twice. Windows whose loop does not translate get no character, as from a keyboard; post
// Char for them. kInput: target must hold, or contain, the focus of the foreground window (else false).
bool Key(HWND target, UINT vk, Via via = Via::kPost);
// A GBK text, one press per character. Posted, a character of an unshifted key is that key (Key); any
// other (capitals, Chinese) rides on a VK_PACKET press as injected Unicode input does, since a posted
// Shift does not change the target's key state. The target translates each press when it takes it, so
// a posted key that follows (Enter) is handled before the characters: WaitText before pressing it.
// kInput presses Shift for real and keeps every character ahead of later keys.
bool Type(HWND target, const char* text, Via via = Via::kPost);
// "Enter", "Esc", "Backspace", "Tab", "VK_RETURN", "VK_F5", "A", "0x0D" ... to a virtual key; 0 if unknown.
UINT KeyByName(const char* name);

// Mouse. MoveTo moves the cursor to the point; kPost also posts WM_MOUSEMOVE to the window under it
// (routed as the system routes a real mouse), or WM_NCMOUSEMOVE with the hit-test its WM_NCHITTEST
// answers when the point is outside its client area.
bool MoveTo(HWND window, int x, int y, Origin origin, Via via = Via::kPost);
// MoveTo, then left button down and up at the point: WM_LBUTTONDOWN/UP, or outside the client area
// WM_NCLBUTTONDOWN/UP followed by a WM_LBUTTONUP, which ends DefWindowProc's tracking loop (caption
// drag, close box) the way the captured button-up of a real mouse does.
bool ClickAt(HWND window, int x, int y, Origin origin, Via via = Via::kPost);
// Hover and click at the centre of a control. kPost posts to the control itself even when another
// window covers it, except that, as the system does, a disabled control leaves the mouse to its parent
// and a disabled window gets nothing.
bool Hover(HWND control, Via via = Via::kPost);
bool Click(HWND control, Via via = Via::kPost);
// BM_CLICK, for buttons that are not visible or not on screen.
bool PressButton(HWND button);

// Reading. Text uses WM_GETTEXT with a time-out (edits, statics, buttons, captions of any process).
std::string Text(HWND window);
bool WaitText(HWND window, const char* text, DWORD timeoutMs);
bool IsEnabled(HWND window);
bool IsVisible(HWND window);
bool HasFocus(HWND window);
bool WaitFocus(HWND window, DWORD timeoutMs);
// BST_UNCHECKED, BST_CHECKED or BST_INDETERMINATE; -1 when the window does not answer.
int CheckState(HWND button);
// The selection of an edit; false when it does not answer.
bool Selection(HWND edit, DWORD* start, DWORD* end);
// Lists: combo boxes and list boxes. SelectItem selects the entry (-1: none) and posts the
// selection-change notification (CBN_SELCHANGE, LBN_SELCHANGE) to the list's parent, as a pick
// in the drop-down does. ListItems gives the entries in order (empty when the window does not
// answer); SelectedItem the selected one, -1 for none or no answer.
bool SelectItem(HWND list, int index);
std::vector<std::string> ListItems(HWND list);
int SelectedItem(HWND list);
// The outer rectangle and the client area, in screen coordinates.
RECT WindowRect(HWND window);
RECT ClientRectOnScreen(HWND window);

// Polls pred (every 20 ms) until it holds or timeoutMs has passed; returns its last answer.
template <class Pred>
bool WaitUntil(Pred pred, DWORD timeoutMs) {
  DWORD start = GetTickCount();
  for (;;) {
    if (pred()) return true;
    if (GetTickCount() - start >= timeoutMs) return pred();
    Sleep(20);
  }
}

// List views (report view) of any process; rows and columns count from 0. The list's memory is
// read through a buffer placed in its process, so every call also works across processes.
// Rows: -1 when the list does not answer.
int ListRowCount(HWND list);
int ListColumnCount(HWND list);
// The text of one cell ("" when there is none).
std::string ListCell(HWND list, int row, int column);
// The selected rows, in order.
std::vector<int> ListSelection(HWND list);
// One cell's rectangle in the list's client coordinates (column 0: that column only, not the row).
bool ListCellRect(HWND list, int row, int column, RECT* out);
struct ListColumnInfo {
  std::string heading;
  int width = 0;
  int format = 0;  // LVCFMT_LEFT, LVCFMT_RIGHT or LVCFMT_CENTER
};
bool ListColumn(HWND list, int column, ListColumnInfo* out);
// Posted button-down, up, double-click and up at a point of the window's client area, as a
// double click of a real mouse arrives.
bool DoubleClickAt(HWND window, int x, int y);

// Date-time pickers (SysDateTimePick32) of any process. SetDate sets the picker's value
// (DTM_SETSYSTEMTIME); false when the picker refuses it. Its parent hears nothing: Wine sends no
// WM_NOTIFY across processes, so a dialog that reads its pickers when it needs them is driven this
// way. GetDate reads the value; false for none (an unchecked picker).
bool SetDate(HWND picker, const SYSTEMTIME& value);
bool GetDate(HWND picker, SYSTEMTIME* out);

// Pixels, read from the screen as it is shown (what a person sees, other windows included).
struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // COLORREF per pixel, rows from the top
  COLORREF At(int x, int y) const;
};
bool CaptureScreen(Image* out);
bool CaptureRect(const RECT& screenRect, Image* out);
bool CaptureWindow(HWND window, Image* out);
COLORREF Pixel(HWND window, int x, int y, Origin origin);
// A window counts as visible a moment before the display shows it: wait for a known colour first.
bool WaitPixel(HWND window, int x, int y, Origin origin, COLORREF colour, DWORD timeoutMs);
// 8-bit RGB PNG.
bool SavePng(const Image& image, const char* path);
bool SaveScreenshot(const char* path);
// A Windows path for a test artefact: <KIVO_TEST_DATA>\shots\<name>.png (folder made when missing).
std::string ShotPath(const char* name);

// Processes under test. Start returns the process handle (null on failure); WaitExit gives its exit code.
HANDLE Start(const char* commandLine);
bool WaitExit(HANDLE process, DWORD timeoutMs, DWORD* exitCode);
// Ends the process if it still runs, and closes the handle.
void Stop(HANDLE process);

}  // namespace uidriver
