// CDialog: a dialog from the module's own template, modal with the layer's own loop (so every
// queued message passes PreTranslateMessage) or modeless.
#pragma once
#include "CWnd.h"

class CDialog : public CWnd {
 public:
  CDialog();
  explicit CDialog(UINT templateId, CWnd* parent = NULL);

  // Creates the dialog from its template, disables the owner (the parent's top-level window,
  // or without a parent the thread's active window, else the main window) and runs the loop
  // until EndDialog. The object can run again. -1 when the dialog cannot be created.
  virtual int DoModal();
  // Modeless; shown by the template's WS_VISIBLE or by ShowWindow. FALSE when it cannot be made.
  BOOL Create(UINT templateId, CWnd* parent = NULL);
  // Modal: ends the loop (nested dialogs unwind in order). Modeless: hides the dialog.
  void EndDialog(int result);

  // The default writes the members into the controls (UpdateData(FALSE)) and returns TRUE
  // (the focus goes to the first control).
  virtual BOOL OnInitDialog();
  // IDOK: UpdateData(TRUE) and, when it succeeds, EndDialog(IDOK). IDCANCEL: EndDialog(IDCANCEL).
  virtual void OnOK();
  virtual void OnCancel();
  // Keyboard and mouse messages of the dialog and its controls go to IsDialogMessage; derived
  // dialogs look at a message first and call this for the rest.
  virtual BOOL PreTranslateMessage(MSG* msg);

  void GotoDlgCtrl(CWnd* control);
  void NextDlgCtrl() const { ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, 0, 0); }
  void PrevDlgCtrl() const { ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, 1, 0); }
  void SetDefID(UINT id) { ::SendMessageA(m_hWnd, DM_SETDEFID, id, 0); }
  DWORD GetDefID() const { return (DWORD)::SendMessageA(m_hWnd, DM_GETDEFID, 0, 0); }

  UINT m_nIDTemplate;
  CWnd* m_pParentWnd;

 protected:
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  bool IsModal() const { return m_bModal; }

 private:
  void RunModalLoop();
  bool m_bModal;
  bool m_bContinueModal;
  int m_nModalResult;

  DECLARE_MESSAGE_MAP()
};
