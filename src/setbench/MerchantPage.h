// The merchant page (template 105): merchant number, terminal number, merchant name and the
// English name in a hidden field, so a save writes it back unchanged.
#pragma once
#include "Afx.h"

class CMerchantPage : public CDialog {
 public:
  CMerchantPage();

  CString m_strMchtId;
  CString m_strTermId;
  CString m_strMchtName;
  CString m_strMchtEName;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* msg) override;
  void OnPaint();
  void OnKillfocusEnglishName();

  COLORREF m_crBackground;  // the button face, taken at construction

  DECLARE_MESSAGE_MAP()
};
