// The out-of-line parts of the control wrappers.
#include <string.h>

#include "CButton.h"
#include "CComboBox.h"
#include "CDateTimeCtrl.h"
#include "CListCtrl.h"
#include "CTabCtrl.h"

// Turns calls on button, list, combo box, tab and date picker objects into window messages, so the
// data stays in the control and the wrappers cache none of it. Requests with several values travel
// in a structure zeroed beforehand. Dates pass through SYSTEMTIME between the picker and
// COleDateTime, and DDX_DateTimeCtrl moves them during UpdateData. Drawing runs the other way: a
// button's WM_DRAWITEM reaches DrawItem, whose body here draws nothing.
void CButton::DrawItem(LPDRAWITEMSTRUCT) {}

// Answers WM_DRAWITEM itself and returns TRUE to mark it consumed; other messages go on to CWnd.
// result may be null.
BOOL CButton::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == WM_DRAWITEM) {
    DrawItem((LPDRAWITEMSTRUCT)lParam);
    if (result) *result = TRUE;
    return TRUE;
  }
  return CWnd::OnChildNotify(message, wParam, lParam, result);
}

// A negative width or subItem leaves its mask bit clear, so the control ignores the zeroed field.
// A null heading becomes empty text.
int CListCtrl::InsertColumn(int column, const char* heading, int format, int width, int subItem) {
  LVCOLUMNA c;
  memset(&c, 0, sizeof c);
  c.mask = LVCF_FMT | LVCF_TEXT;
  c.fmt = format;
  c.pszText = (LPSTR)(heading ? heading : "");
  if (width >= 0) {
    c.mask |= LVCF_WIDTH;
    c.cx = width;
  }
  if (subItem >= 0) {
    c.mask |= LVCF_SUBITEM;
    c.iSubItem = subItem;
  }
  return (int)SendMessage(LVM_INSERTCOLUMNA, (WPARAM)column, (LPARAM)&c);
}

int CListCtrl::InsertItem(int item, const char* text) {
  LVITEMA it;
  memset(&it, 0, sizeof it);
  it.mask = LVIF_TEXT;
  it.iItem = item;
  it.pszText = (LPSTR)(text ? text : "");
  return (int)SendMessage(LVM_INSERTITEMA, 0, (LPARAM)&it);
}

BOOL CListCtrl::SetItemText(int item, int subItem, const char* text) {
  LVITEMA it;
  memset(&it, 0, sizeof it);
  it.iSubItem = subItem;
  it.pszText = (LPSTR)(text ? text : "");
  return (BOOL)SendMessage(LVM_SETITEMTEXTA, (WPARAM)item, (LPARAM)&it);
}

int CListCtrl::GetItemText(int item, int subItem, char* out, int cap) const {
  if (!out || cap <= 0) return 0;
  out[0] = 0;
  LVITEMA it;
  memset(&it, 0, sizeof it);
  it.iSubItem = subItem;
  it.pszText = out;
  it.cchTextMax = cap;
  return (int)SendMessage(LVM_GETITEMTEXTA, (WPARAM)item, (LPARAM)&it);
}

CString CListCtrl::GetItemText(int item, int subItem) const {
  CString text;
  // n == cap may mean cut text, so the call is repeated with four times the room: 256, 1024, up to
  // 1048576. A text of 300 characters fills the first pass and fits in the second; text beyond the
  // last size stays cut.
  for (int cap = 256; cap <= (1 << 20); cap *= 4) {
    char* p = text.GetBuffer(cap);
    int n = GetItemText(item, subItem, p, cap + 1);
    text.ReleaseBuffer(n >= 0 && n <= cap ? n : 0);
    if (n < cap) break;  // it fitted
  }
  return text;
}

BOOL CListCtrl::SetItemData(int item, DWORD_PTR data) {
  LVITEMA it;
  memset(&it, 0, sizeof it);
  it.mask = LVIF_PARAM;
  it.iItem = item;
  it.lParam = (LPARAM)data;
  return (BOOL)SendMessage(LVM_SETITEMA, 0, (LPARAM)&it);
}

DWORD_PTR CListCtrl::GetItemData(int item) const {
  LVITEMA it;
  memset(&it, 0, sizeof it);
  it.mask = LVIF_PARAM;
  it.iItem = item;
  // 0 stands for both a failed call and stored data of 0.
  return SendMessage(LVM_GETITEMA, 0, (LPARAM)&it) ? (DWORD_PTR)it.lParam : 0;
}

BOOL CListCtrl::SetItemState(int item, UINT state, UINT mask) {
  LVITEMA it;
  memset(&it, 0, sizeof it);
  it.state = state;
  it.stateMask = mask;
  return (BOOL)SendMessage(LVM_SETITEMSTATE, (WPARAM)item, (LPARAM)&it);
}

BOOL CListCtrl::GetItemRect(int item, RECT* rect, UINT area) const {
  if (!rect) return FALSE;
  // The message reads the wanted area from rect->left, so the caller's left is changed even when
  // the call fails.
  rect->left = (LONG)area;
  return (BOOL)SendMessage(LVM_GETITEMRECT, (WPARAM)item, (LPARAM)rect);
}

BOOL CListCtrl::GetSubItemRect(int item, int subItem, int area, CRect& rect) const {
  RECT r;
  // On input top holds the subitem and left the area code; the reply overwrites both.
  r.top = subItem;
  r.left = area;
  if (!SendMessage(LVM_GETSUBITEMRECT, (WPARAM)item, (LPARAM)&r)) return FALSE;
  if (subItem == 0) r.right = r.left + GetColumnWidth(0);  // column 0 reports the whole row
  rect = r;
  return TRUE;
}

int CListCtrl::HitTest(CPoint pt, UINT* flags) const {
  LVHITTESTINFO info;
  memset(&info, 0, sizeof info);
  info.pt = pt;
  int item = (int)SendMessage(LVM_HITTEST, 0, (LPARAM)&info);
  if (flags) *flags = info.flags;
  return item;
}

void CComboBox::GetLBText(int index, CString& out) const {
  out.Empty();
  int n = GetLBTextLen(index);
  if (n <= 0) return;
  char* p = out.GetBuffer(n);
  int got = (int)SendMessage(CB_GETLBTEXT, (WPARAM)index, (LPARAM)p);
  out.ReleaseBuffer(got >= 0 && got <= n ? got : 0);
}

int CTabCtrl::InsertItem(int index, const char* text) {
  TCITEMA it;
  memset(&it, 0, sizeof it);
  it.mask = TCIF_TEXT;
  it.pszText = (LPSTR)(text ? text : "");
  return (int)SendMessage(TCM_INSERTITEMA, (WPARAM)index, (LPARAM)&it);
}

bool AfxSystemTimeToDateTime(const SYSTEMTIME& in, COleDateTime& out) {
  // SetDateTime returns 0 for a valid date; milliseconds are dropped.
  return out.SetDateTime(in.wYear, in.wMonth, in.wDay, in.wHour, in.wMinute, in.wSecond) == 0;
}

bool AfxDateTimeToSystemTime(const COleDateTime& in, SYSTEMTIME& out) {
  memset(&out, 0, sizeof out);
  if (in.GetStatus() != COleDateTime::valid) return false;
  out.wYear = (WORD)in.GetYear();
  out.wMonth = (WORD)in.GetMonth();
  out.wDay = (WORD)in.GetDay();
  // COleDateTime counts Sunday as 1, SYSTEMTIME as 0, so Saturday goes from 7 to 6.
  out.wDayOfWeek = (WORD)(in.GetDayOfWeek() - 1);
  out.wHour = (WORD)in.GetHour();
  out.wMinute = (WORD)in.GetMinute();
  out.wSecond = (WORD)in.GetSecond();
  return true;
}

// An unchecked picker or a failed conversion leaves out invalid. The return value is the control's
// own answer, so GDT_VALID alone does not prove that out is usable.
DWORD CDateTimeCtrl::GetTime(COleDateTime& out) const {
  SYSTEMTIME st;
  memset(&st, 0, sizeof st);
  DWORD r = GetTime(&st);
  if (r != GDT_VALID || !AfxSystemTimeToDateTime(st, out)) {
    out.m_dt = 0;
    out.m_status = COleDateTime::invalid;
  }
  return r;
}

BOOL CDateTimeCtrl::SetTime(const COleDateTime& value) {
  SYSTEMTIME st;
  // An invalid date is refused before anything is sent, so the picker keeps what it shows.
  if (!AfxDateTimeToSystemTime(value, st)) return FALSE;
  return SetTime(&st);
}

void DDX_DateTimeCtrl(CDataExchange* dx, int id, COleDateTime& value) {
  if (dx->m_bFailed) return;
  HWND h = dx->PrepareCtrl(id);
  if (!h) return;
  CDateTimeCtrl* picker = (CDateTimeCtrl*)CWnd::FromHandle(h);
  if (dx->m_bSaveAndValidate)
    picker->GetTime(value);
  else
    picker->SetTime(value);
}
