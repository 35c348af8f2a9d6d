// Test-only program with a report list view (Chinese headings and cells, an empty cell, a long cell,
// two selected rows) and a date picker, for the UI driver's list reading and date setting across
// processes. Exit code: the dialog result.
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <string>

#include "listsample.h"

namespace {

void AddColumn(HWND list, int index, const char* heading, int width, int format) {
  LVCOLUMNA c = {};
  c.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
  c.pszText = const_cast<char*>(heading);
  c.cx = width;
  c.fmt = format;
  SendMessageA(list, LVM_INSERTCOLUMNA, index, reinterpret_cast<LPARAM>(&c));
}

// An insert can only carry the text of column 0, so b and c follow as sub-items 1 and 2 of the row
// just made.
void AddRow(HWND list, int row, const char* a, const char* b, const char* c) {
  LVITEMA it = {};
  it.mask = LVIF_TEXT;
  it.iItem = row;
  it.pszText = const_cast<char*>(a);
  SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&it));
  const char* rest[] = {b, c};
  for (int i = 0; i < 2; ++i) {
    it.iSubItem = i + 1;
    it.pszText = const_cast<char*>(rest[i]);
    SendMessageA(list, LVM_SETITEMTEXTA, row, reinterpret_cast<LPARAM>(&it));
  }
}

void Select(HWND list, int row) {
  LVITEMA it = {};
  // The mask limits the change to the selection bit, leaving the row's other states as they are.
  it.state = it.stateMask = LVIS_SELECTED;
  SendMessageA(list, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&it));
}

INT_PTR CALLBACK DlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_INITDIALOG) {
    const char* caption = reinterpret_cast<const char*>(lp);
    // With no caption given, the template's own title stays.
    if (caption && *caption) SetWindowTextA(dlg, caption);
    HWND list = GetDlgItem(dlg, IDC_LISTSAMPLE_LIST);
    SendMessageA(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    AddColumn(list, 0, "品类", 100, LVCFMT_LEFT);
    AddColumn(list, 1, "名称", 200, LVCFMT_CENTER);
    AddColumn(list, 2, "金额", 90, LVCFMT_RIGHT);
    std::string longName;
    for (int i = 0; i < LISTSAMPLE_LONG_CHARS; ++i) longName += "长";
    AddRow(list, 0, "药品", "维C", "7.50");
    AddRow(list, 1, "保健品", longName.c_str(), "12.00");
    AddRow(list, 2, "体检服务", "", "0.05");
    Select(list, 0);
    Select(list, 2);
    // The time fields stay zero, so the picker starts at midnight on a fixed day, whatever the
    // clock says.
    SYSTEMTIME start = {};
    start.wYear = 2026;
    start.wMonth = 3;
    start.wDay = 15;
    SendDlgItemMessageA(dlg, IDC_LISTSAMPLE_DATE, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&start));
    return TRUE;
  }
  if (msg == WM_COMMAND && (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL)) {
    // The button's id ends the modal loop and becomes the exit code: 1 for OK, 2 for Cancel, which
    // Esc also sends.
    EndDialog(dlg, LOWORD(wp));
    return TRUE;
  }
  return FALSE;
}

}  // namespace

// Usage: uidriver_listsample.exe [caption]
int WINAPI WinMain(HINSTANCE inst, HINSTANCE, LPSTR, int) {
  // The control classes must be registered before the dialog is created, or creating it fails.
  INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_LISTVIEW_CLASSES | ICC_DATE_CLASSES};
  InitCommonControlsEx(&icc);
  // The caption after the program's name (MinGW's own command-line split drops GBK lead bytes).
  const char* p = GetCommandLineA();
  // A quoted program name may hold spaces, so it ends at the next quote; an unquoted one ends at
  // the first space. Going byte by byte works for GBK because its trail bytes start at 0x40, above
  // both the space and the quote.
  if (*p == '"') {
    for (++p; *p && *p != '"'; ++p) {
    }
    if (*p) ++p;
  } else {
    while ((unsigned char)*p > ' ') ++p;
  }
  while (*p == ' ') ++p;
  std::string caption = p;
  // Takes off one surrounding pair of quotes, so "a b" in quotes becomes a b. The size check keeps
  // a lone quote from counting as both ends.
  if (caption.size() >= 2 && caption.front() == '"' && caption.back() == '"') caption = caption.substr(1, caption.size() - 2);
  // The dialog is modal, so caption outlives the pointer that DlgProc gets in WM_INITDIALOG. If
  // the dialog can't be created, the exit code is -1.
  return (int)DialogBoxParamA(inst, MAKEINTRESOURCEA(IDD_LISTSAMPLE), nullptr, DlgProc,
                              reinterpret_cast<LPARAM>(caption.c_str()));
}
