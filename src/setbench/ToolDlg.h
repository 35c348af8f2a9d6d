// The main dialog (template 102): the tabbed pages, "确认" to save and restart the front end,
// "取消" or the close box to end. It paints its own 30-pixel caption with a hover close box.
#pragma once
#include "Afx.h"
#include "MyTabCtrl.h"
#include "SkinButton.h"
#include "SkinCaption.h"

class CToolDlg : public CDialog {
 public:
  explicit CToolDlg(CWnd* parent = NULL);
  ~CToolDlg() override;

  enum { CAPTION_HEIGHT = 30, CLOSE_NORMAL = 0, CLOSE_HOVER = 3 };

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  BOOL OnInitDialog() override;
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  void OnSysCommand(UINT id, LPARAM lParam);
  void OnPaint();
  HCURSOR OnQueryDragIcon();
  void OnDestroy();
  void OnNcCalcSize(BOOL calcValidRects, NCCALCSIZE_PARAMS* params);
  void OnNcPaint();
  BOOL OnNcActivate(BOOL active);
  void OnNcMouseMove(UINT hitTest, CPoint pt);
  void OnNcLButtonDown(UINT hitTest, CPoint pt);
  void OnNcLButtonUp(UINT hitTest, CPoint pt);
  void OnBtnOk();
  void OnBtnCancel();
  void OnSelchangeTab(NMHDR* nm, LRESULT* result);
  void OnKeydownTab(NMHDR* nm, LRESULT* result);
  void OnRclickTab(NMHDR* nm, LRESULT* result);

  CSkinButton m_btnOk;
  CSkinButton m_btnCancel;
  MyTabCtrl m_tab;
  CFont m_fontTitle;
  CFont m_fontButton;
  CBrush m_brCaption;
  CBrush m_brFrame;
  COLORREF m_crButtonText;
  COLORREF m_crTitle;
  HICON m_hIcon;
  CBitmap m_bmpMark, m_bmpClose, m_bmpCloseHover;
  CDC m_dcMark, m_dcClose, m_dcCloseHover;
  CRect m_rcClose;  // window coordinates
  int m_nCloseState;

 private:
  HGDIOBJ m_oldMark, m_oldClose, m_oldCloseHover;
  enum { kCaptionPictures = 3 };
  SkinCaptionPicture m_captionPictures[kCaptionPictures];
  SkinTitleButton m_closeButton;
  SkinTitleButtons m_titleButtons;

  DECLARE_MESSAGE_MAP()
};
