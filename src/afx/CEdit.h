// Edit control wrapper; does not own its window.
#pragma once
#include "CWnd.h"

// Maps each call to an edit control message, so the text, selection, limit and modified flag are
// kept by the control alone. Create makes the window from the system's EDIT class.
class CEdit : public CWnd {
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CreateEx(0, "EDIT", "", style, rect, parent, id);
  }
  // SetSel(0, -1) selects all the text and a start of -1 removes the selection. The caret is
  // scrolled into view unless noScroll is set.
  void SetSel(int start, int end, BOOL noScroll = FALSE) {
    SendMessage(EM_SETSEL, (WPARAM)start, (LPARAM)end);
    if (!noScroll) SendMessage(EM_SCROLLCARET);
  }
  // LOWORD start, HIWORD end.
  DWORD GetSel() const { return (DWORD)SendMessage(EM_GETSEL); }
  // Receives full 32-bit positions through pointers, where the packed overload has only 16 bits
  // for each.
  void GetSel(int& start, int& end) const {
    DWORD s = 0, e = 0;
    SendMessage(EM_GETSEL, (WPARAM)&s, (LPARAM)&e);
    start = (int)s;
    end = (int)e;
  }
  void ReplaceSel(const char* text, BOOL canUndo = FALSE) { SendMessage(EM_REPLACESEL, canUndo, (LPARAM)text); }
  // 0: the system's maximum.
  void LimitText(int max = 0) { SendMessage(EM_LIMITTEXT, (WPARAM)max); }
  // Limits what the user can enter; text set by the program may be longer.
  void SetLimitText(UINT max) { SendMessage(EM_SETLIMITTEXT, max); }
  UINT GetLimitText() const { return (UINT)SendMessage(EM_GETLIMITTEXT); }
  // 0 shows the typed characters.
  void SetPasswordChar(char ch) { SendMessage(EM_SETPASSWORDCHAR, (WPARAM)(unsigned char)ch); }
  char GetPasswordChar() const { return (char)SendMessage(EM_GETPASSWORDCHAR); }
  BOOL SetReadOnly(BOOL readOnly = TRUE) { return (BOOL)SendMessage(EM_SETREADONLY, readOnly); }
  int GetLineCount() const { return (int)SendMessage(EM_GETLINECOUNT); }
  // The message takes the characters in wParam and the lines in lParam, the reverse of the
  // parameter order here.
  void LineScroll(int lines, int chars = 0) { SendMessage(EM_LINESCROLL, (WPARAM)chars, (LPARAM)lines); }
  BOOL GetModify() const { return (BOOL)SendMessage(EM_GETMODIFY); }
  void SetModify(BOOL modified = TRUE) { SendMessage(EM_SETMODIFY, modified); }
  void Clear() { SendMessage(WM_CLEAR); }
  void Copy() { SendMessage(WM_COPY); }
  void Cut() { SendMessage(WM_CUT); }
  void Paste() { SendMessage(WM_PASTE); }
  BOOL Undo() { return (BOOL)SendMessage(EM_UNDO); }
};
