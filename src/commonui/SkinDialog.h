// CSkinDialog: the base of the system's modal dialogs. It paints its own flat caption (logo,
// window text, a close button that lights up under the mouse) and a grey client area, from the
// pictures in the image\ folder beside the module that shows the dialog.
#pragma once
#include "Afx.h"
#include "SkinCaption.h"

class CSkinDialog : public CDialog {
 public:
  CSkinDialog(UINT templateId, CWnd* parent);
  ~CSkinDialog() override;

  void DrawCloseButton(CDC* dc);
  // State 3: the hover picture.
  void DrawTitleButtons(CDC* dc, int state);
  // State 3: the pressed picture (16 x 16 of the normal one); 0: the normal picture.
  void DrawCloseButtonDown(CDC* dc, int state);

  enum { CLOSE_NORMAL = 0, CLOSE_HOVER = 3 };

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // FALSE when a picture is missing: that one and the later ones stay unloaded and undrawn.
  BOOL OnInitDialog() override;

  void OnPaint();
  HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor);
  void OnNcCalcSize(BOOL calcValidRects, NCCALCSIZE_PARAMS* params);
  void OnDestroy();
  void OnNcPaint();
  BOOL OnNcActivate(BOOL active);
  void OnNcLButtonDown(UINT hitTest, CPoint pt);
  void OnNcMouseMove(UINT hitTest, CPoint pt);
  void OnNcLButtonUp(UINT hitTest, CPoint pt);

  CBitmap m_bmpLogo;
  CDC m_dcLogo;
  CDC m_dcClose;
  CDC m_dcBackground;
  CDC m_dcCloseHover;
  CBitmap m_bmpBackground;
  CBitmap m_bmpClose;
  CBitmap m_bmpCloseHover;
  CRect m_rcClose;    // window coordinates
  CRect m_rcCaption;
  int m_nCloseState;  // CLOSE_NORMAL or CLOSE_HOVER
  CFont m_fontCaption;
  CBrush m_brClient;
  CBrush m_brLight;
  COLORREF m_clrClient;
  CBrush m_brCaption;
  int m_nCaptionHeight;

 private:
  void ReleasePictures();

  // What each memory context held before its picture went in, selected back before release.
  HGDIOBJ m_oldLogo;
  HGDIOBJ m_oldClose;
  HGDIOBJ m_oldBackground;
  HGDIOBJ m_oldCloseHover;
  // The close button as a caption button, its state m_nCloseState.
  SkinTitleButton m_closeButton;
  SkinTitleButtons m_titleButtons;

  DECLARE_MESSAGE_MAP()
};
