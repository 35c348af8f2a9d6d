// CSwipeCardDlg (template 7004): the card entry from a keyboard-emulating card reader, a barcode
// scanner or the keyboard. No key reaches the edit directly: every character goes through the
// entry's own rules and the edit only shows the result; clipboard, context menu and pasting do
// nothing. On Enter the entry goes to gszSwipeTrack2.
#pragma once
#include "CardEntry.h"
#include "SkinDialog.h"

// The edit of the card dialog: hands each character to its dialog and refuses every other way of
// changing its text (paste, cut, clear, undo, Delete, the context menu).
class CSwipeEdit : public CEdit {
 public:
  class CSwipeCardDlg* m_pOwner = nullptr;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

class CSwipeCardDlg : public CSkinDialog {
 public:
  explicit CSwipeCardDlg(CWnd* parent = NULL);
  ~CSwipeCardDlg() override;

  // One character message from the edit: the entry's rules, then the shown text and caret.
  void OnEntryChar(unsigned int ch);

  SwipeEntry m_entry;
  CSwipeEdit m_editCard;
  CFont m_font;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* msg) override;
  void OnOK() override;

  void OnShowWindow(BOOL show, UINT status);

 private:
  // The caption by SWIPE_VIEW_DLG; a missing key is added as "0".
  void ApplyCaptionSetting();
  void ShowEntry();

  DECLARE_MESSAGE_MAP()
};
