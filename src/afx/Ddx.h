// Dialog data exchange between a window's members and its controls, driven by UpdateData.
// A failed validation shows its box, puts the focus on the control and makes UpdateData return
// FALSE; the exchanges after it in the same DoDataExchange do nothing.
#pragma once
#include "CWnd.h"

class CDataExchange {
 public:
  CDataExchange(CWnd* dlg, BOOL saveAndValidate);

  // The control's window; NULL (and the exchange failed, logged) when the dialog has none.
  HWND PrepareCtrl(int id);
  HWND PrepareEditCtrl(int id);
  void Fail();

  BOOL m_bSaveAndValidate;  // TRUE: controls to members
  CWnd* m_pDlgWnd;
  HWND m_hWndLastControl;
  bool m_bEditLastControl;
  bool m_bFailed;
};

// Writing sets the control's text only when it differs from what the control holds, so an
// EN_CHANGE handler that writes back does not run again. Reading an int accepts optional blanks
// around a decimal number in the int range; anything else fails with a box.
void DDX_Text(CDataExchange* dx, int id, CString& value);
void DDX_Text(CDataExchange* dx, int id, int& value);
// 0 unchecked, 1 checked, 2 indeterminate; other values are written as 0.
void DDX_Check(CDataExchange* dx, int id, int& value);
// Subclasses the control onto the object the first time (the control's window keeps its
// object until it is destroyed).
void DDX_Control(CDataExchange* dx, int id, CWnd& control);
// After the DDX_Text of an edit or combo box: writing limits the control (EM_LIMITTEXT,
// CB_LIMITTEXT); reading fails for a longer text.
void DDV_MaxChars(CDataExchange* dx, const CString& value, int maxChars);
