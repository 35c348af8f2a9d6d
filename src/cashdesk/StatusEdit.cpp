// The status line's own behaviour: the hover flag that gives it its white look.
#include "StatusEdit.h"

#include "CashdeskGlobals.h"

// The first mouse move over the line while the thread has an active window sets gbStatusHover and,
// unless the line has the focus, repaints it. Later moves repaint nothing while the flag stays
// set.
BEGIN_MESSAGE_MAP(CStatusEdit, CEdit)
  ON_WM_MOUSEMOVE()
END_MESSAGE_MAP()

void CStatusEdit::AppendLine(const char* text) {
  if (!m_strText.IsEmpty()) m_strText += "\r\n";
  m_strText += text ? text : "";
  SetWindowText(m_strText);
}

void CStatusEdit::Clear() {
  m_strText.Empty();
  SetWindowText("");
}

void CStatusEdit::OnMouseMove(UINT flags, CPoint pt) {
  if (::GetActiveWindow() && !gbStatusHover) {
    gbStatusHover = 1;
    if (::GetFocus() != m_hWnd) {
      CWnd* parent = GetParent();
      if (parent) {
        CRect r;
        GetWindowRect(&r);
        // GetWindowRect gives screen coordinates, but InvalidateRect expects the parent's client
        // coordinates.
        parent->ScreenToClient(&r);
        parent->InvalidateRect(&r, TRUE);
      }
      Invalidate(TRUE);
    }
  }
  CEdit::OnMouseMove(flags, pt);
}
