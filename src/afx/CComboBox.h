// Combo box wrapper; does not own its window. Indices are 0-based; CB_ERR (-1) on failure.
#pragma once
#include "CWnd.h"

// Turns each call into one combo box message sent to the wrapped window, so the items, the
// selection and the edit text live in the control and nothing is cached here. Create makes the
// window from the system's COMBOBOX class.
class CComboBox : public CWnd {
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CreateEx(0, "COMBOBOX", "", style, rect, parent, id);
  }
  int AddString(const char* text) { return (int)SendMessage(CB_ADDSTRING, 0, (LPARAM)text); }
  // Index -1 appends. Unlike AddString, this does not sort a CBS_SORT list.
  int InsertString(int index, const char* text) { return (int)SendMessage(CB_INSERTSTRING, (WPARAM)index, (LPARAM)text); }
  int DeleteString(int index) { return (int)SendMessage(CB_DELETESTRING, (WPARAM)index); }
  void ResetContent() { SendMessage(CB_RESETCONTENT); }
  int GetCount() const { return (int)SendMessage(CB_GETCOUNT); }
  int GetCurSel() const { return (int)SendMessage(CB_GETCURSEL); }
  // Index -1 clears the selection and also returns CB_ERR, so that result is no failure. The
  // parent gets no CBN_SELCHANGE.
  int SetCurSel(int index) { return (int)SendMessage(CB_SETCURSEL, (WPARAM)index); }
  void GetLBText(int index, CString& out) const;
  int GetLBTextLen(int index) const { return (int)SendMessage(CB_GETLBTEXTLEN, (WPARAM)index); }
  // start -1 searches from the top. FindString matches a prefix, any case.
  int FindString(int start, const char* text) const { return (int)SendMessage(CB_FINDSTRING, (WPARAM)start, (LPARAM)text); }
  // Matches the whole string, any case.
  int FindStringExact(int start, const char* text) const {
    return (int)SendMessage(CB_FINDSTRINGEXACT, (WPARAM)start, (LPARAM)text);
  }
  int SelectString(int start, const char* text) { return (int)SendMessage(CB_SELECTSTRING, (WPARAM)start, (LPARAM)text); }
  int SetItemData(int index, DWORD_PTR data) { return (int)SendMessage(CB_SETITEMDATA, (WPARAM)index, (LPARAM)data); }
  // A stored value of -1 looks the same as CB_ERR.
  DWORD_PTR GetItemData(int index) const { return (DWORD_PTR)SendMessage(CB_GETITEMDATA, (WPARAM)index); }
  void ShowDropDown(BOOL show = TRUE) { SendMessage(CB_SHOWDROPDOWN, show); }
  BOOL GetDroppedState() const { return (BOOL)SendMessage(CB_GETDROPPEDSTATE); }
  BOOL LimitText(int max) { return (BOOL)SendMessage(CB_LIMITTEXT, (WPARAM)max); }
  // Both positions are packed into 16 bits each; end -1 selects through to the end of the text.
  BOOL SetEditSel(int start, int end) { return (BOOL)SendMessage(CB_SETEDITSEL, 0, MAKELPARAM(start, end)); }
};
