// CAmountInputDlg: the amount entry. Digits shift in from the right as on a cash register, so
// the last two are always the fen.
#pragma once
#include "SkinDialog.h"

enum { AMOUNT_TEXT_BUF = 13, AMOUNT_SHOWN_MAX = 12 };

extern char gszInputAmount[AMOUNT_TEXT_BUF];  // in: preset in fen, or empty; out: the shown amount
extern char gszAmountKeys[AMOUNT_TEXT_BUF];   // the keys typed so far, in the shown form

// The caller clears gszInputAmount (or puts a preset in fen there), runs DoModal, and on IDOK
// reads gszInputAmount: the amount as shown, in yuan ("12.34"), or "" when nothing was typed.
class CAmountInputDlg : public CSkinDialog {
 public:
  // templateId and editId are the module's: 7000 and 1014 in the engine, 113 and 1035 in the
  // front end.
  CAmountInputDlg(UINT templateId, UINT editId, CWnd* parent = NULL);
  ~CAmountInputDlg() override;

  // In place: the digits of keys (a "." dropped) without leading zeros, with the last two
  // behind a point: "125" -> "1.25", "7" -> "0.07", "" -> "0.00". keys holds AMOUNT_TEXT_BUF bytes.
  static void FormatAmount(char* keys);
  static void StripLeadingZeros(char* text);

  CEdit m_editAmount;
  CString m_strAmount;  // the shown amount, at most AMOUNT_SHOWN_MAX characters
  CFont m_font;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  BOOL OnInitDialog() override;
  void OnOK() override;

  void OnShowWindow(BOOL show, UINT status);
  void OnChangeAmount();
  void OnChangeControl(UINT id);  // EN_CHANGE of any edit: the amount edit's id is the module's
  void OnKeyUp(UINT ch, UINT repeat, UINT flags);
  void OnKeyDown(UINT ch, UINT repeat, UINT flags);
  void OnChar(UINT ch, UINT repeat, UINT flags);

 private:
  void ShowAmount(const char* text);

  UINT m_nEditId;

  DECLARE_MESSAGE_MAP()
};
