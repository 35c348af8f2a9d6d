// The DDX/DDV routines and UpdateData.
#include "Ddx.h"

#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>

#include "AfxImpl.h"
#include "AfxMisc.h"
#include "NoteLog.h"

// Moves values between a window's members and its controls in one pass through DoDataExchange.
// UpdateData builds a CDataExchange on the stack and the routines share it: PrepareCtrl or
// PrepareEditCtrl records the current control, and a failure sets m_bFailed, which makes later
// routines return at once. DDV_MaxChars works on the recorded control, so it must directly follow
// that control's DDX_Text. Members exchanged before a failure keep their new values.
BOOL CWnd::UpdateData(BOOL saveAndValidate) {
  if (!m_hWnd) return FALSE;
  CDataExchange dx(this, saveAndValidate);
  DoDataExchange(&dx);
  return dx.m_bFailed ? FALSE : TRUE;
}

CDataExchange::CDataExchange(CWnd* dlg, BOOL saveAndValidate)
    : m_bSaveAndValidate(saveAndValidate),
      m_pDlgWnd(dlg),
      m_hWndLastControl(NULL),
      m_bEditLastControl(false),
      m_bFailed(false) {}

HWND CDataExchange::PrepareCtrl(int id) {
  HWND h = ::GetDlgItem(m_pDlgWnd->m_hWnd, id);
  m_hWndLastControl = h;
  m_bEditLastControl = false;
  if (!h) {
    LOG_ERROR(AfxLogTag(), "data exchange: window %p has no control %d", (void*)m_pDlgWnd->m_hWnd, id);
    m_bFailed = true;
  }
  return h;
}

HWND CDataExchange::PrepareEditCtrl(int id) {
  HWND h = PrepareCtrl(id);
  m_bEditLastControl = h != NULL;
  return h;
}

void CDataExchange::Fail() {
  m_bFailed = true;
  // A message box shown before this call runs a message loop, so the control may be gone by now.
  if (m_hWndLastControl && ::IsWindow(m_hWndLastControl)) {
    ::SetFocus(m_hWndLastControl);
    if (m_bEditLastControl) ::SendMessageA(m_hWndLastControl, EM_SETSEL, 0, -1);
  }
}

namespace {
void ReadText(HWND h, CString& out) {
  CWnd* w = CWnd::FromHandle(h);
  w->GetWindowText(out);
}

void WriteTextIfChanged(HWND h, const char* text) {
  CString now;
  ReadText(h, now);
  if (now != text) ::SetWindowTextA(h, text);
}
}  // namespace

void DDX_Text(CDataExchange* dx, int id, CString& value) {
  if (dx->m_bFailed) return;
  HWND h = dx->PrepareEditCtrl(id);
  if (!h) return;
  if (dx->m_bSaveAndValidate)
    ReadText(h, value);
  else
    WriteTextIfChanged(h, value);
}

void DDX_Text(CDataExchange* dx, int id, int& value) {
  if (dx->m_bFailed) return;
  HWND h = dx->PrepareEditCtrl(id);
  if (!h) return;
  if (!dx->m_bSaveAndValidate) {
    // The longest value, -2147483648, needs 12 bytes with its terminator.
    char text[16];
    snprintf(text, sizeof text, "%d", value);
    WriteTextIfChanged(h, text);
    return;
  }
  CString text;
  ReadText(h, text);
  text.TrimLeft();
  text.TrimRight();
  const char* start = text;
  char* end = nullptr;
  // strtol sets errno on overflow but does not clear it on success.
  errno = 0;
  long v = strtol(start, &end, 10);
  // Empty text leaves *end at the terminator just as a full parse does, so it is tested by itself.
  // "12a" stops at the a, and 2147483648 fails the range tests. value is still untouched here.
  if (text.IsEmpty() || *end != 0 || errno == ERANGE || v < INT_MIN || v > INT_MAX) {
    AfxMessageBox("请输入一个整数。", MB_OK | MB_ICONEXCLAMATION);
    dx->Fail();
    return;
  }
  value = (int)v;
}

void DDX_Check(CDataExchange* dx, int id, int& value) {
  if (dx->m_bFailed) return;
  HWND h = dx->PrepareCtrl(id);
  if (!h) return;
  if (dx->m_bSaveAndValidate) {
    value = (int)::SendMessageA(h, BM_GETCHECK, 0, 0);
  } else {
    // value is a reference, so this resets the caller's member too.
    if (value < 0 || value > 2) value = 0;
    ::SendMessageA(h, BM_SETCHECK, (WPARAM)value, 0);
  }
}

void DDX_Control(CDataExchange* dx, int id, CWnd& control) {
  // An object already bound is skipped, since later UpdateData calls come through here again.
  if (dx->m_bFailed || control.m_hWnd) return;
  HWND h = dx->PrepareCtrl(id);
  if (!h) return;
  if (!control.SubclassWindow(h)) {
    LOG_ERROR(AfxLogTag(), "data exchange: control %d cannot be bound to its object", id);
    dx->m_bFailed = true;
  }
}

void DDV_MaxChars(CDataExchange* dx, const CString& value, int maxChars) {
  if (dx->m_bFailed || !dx->m_hWndLastControl) return;
  if (!dx->m_bSaveAndValidate) {
    if (!dx->m_bEditLastControl) return;
    char cls[16] = "";
    ::GetClassNameA(dx->m_hWndLastControl, cls, sizeof cls);
    UINT limit = lstrcmpiA(cls, "ComboBox") == 0 ? CB_LIMITTEXT : EM_LIMITTEXT;
    ::SendMessageA(dx->m_hWndLastControl, limit, (WPARAM)maxChars, 0);
    return;
  }
  // The limit message restricts typing but not text set by the program, so the length is tested
  // again when saving.
  if (value.GetLength() > maxChars) {
    char text[64];
    snprintf(text, sizeof text, "最多只能输入%d个字符。", maxChars);
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
    dx->Fail();
  }
}
