// CSkinButton: an owner-drawn push button painted from three 125 x 63 bitmap resources of the
// module (normal, pressed, hover). In its normal look the function code at the head of the
// caption stands apart in its own colour; under the mouse the caption is centred.
#pragma once
#include "Afx.h"

// The module's own resource ids of the three pictures; every module that uses CSkinButton
// defines this once, e.g. `const SkinButtonBitmapIds gSkinButtonBitmaps = {133, 134, 135};`.
struct SkinButtonBitmapIds {
  UINT normal;
  UINT pressed;
  UINT hover;
};
extern const SkinButtonBitmapIds gSkinButtonBitmaps;

// The bytes of a caption that are its function code: its leading decimal digits, at most two
// ("9印结算单" gives 1, "10撤销" 2, "消费" 0), so the title never starts with half a character.
int SkinCaptionCodeLength(const char* caption);

class CSkinButton : public CButton {
 public:
  CSkinButton();
  ~CSkinButton() override;

  enum { STATE_NORMAL = 0, STATE_PRESSED = 1, STATE_HOVER = 2 };

  void SetCaption(const char* text);
  void SetButtonFont(CFont* font);
  void SetTextColor(COLORREF color);
  void EnableButton(BOOL enable);
  // The picture and caption of the current state; the pictures are loaded for this paint only.
  void DrawSkin(CDC* dc);

  void PreSubclassWindow() override;
  BOOL PreTranslateMessage(MSG* msg) override;
  void DrawItem(LPDRAWITEMSTRUCT dis) override;

 protected:
  HBRUSH CtlColor(CDC* dc, UINT ctlColor);
  void OnMouseMove(UINT flags, CPoint pt);
  LRESULT OnMouseLeave(WPARAM, LPARAM);
  LRESULT OnMouseHover(WPARAM, LPARAM);

  int m_nState;
  CRect m_rcItem;
  COLORREF m_clrText;
  CString m_strCaption;
  int m_bSelected;
  int m_bTracking;
  int m_bHover;
  int m_bEnabled;
  COLORREF m_clrHoverText;

  DECLARE_MESSAGE_MAP()
};
