// CStatusEdit: the main window's status line (edit 1021). It notes the mouse coming over it, so
// the main window can show it on white meanwhile.
#pragma once
#include "Afx.h"

class CStatusEdit : public CEdit {
 public:
  // The text shown so far, a line break and text. Nothing in the front end calls it: the status
  // line is always set whole.
  void AppendLine(const char* text);
  void Clear();

 protected:
  void OnMouseMove(UINT flags, CPoint pt);

  CString m_strText;

  DECLARE_MESSAGE_MAP()
};
