// How the main window looks and behaves as a window: its own 39-pixel caption with the logo, the
// title and a minimise and a close button; the client painting and control colours; the status
// line's looks; the tray icon and the minimise to the tray; the about command.
#include <string.h>

#include <initializer_list>

#include "AboutDlg.h"
#include "CashdeskGlobals.h"
#include "NoteLog.h"
#include "RudIriDlg.h"
#include "SkinFrame.h"
#include "ViewMessages.h"
#include "resource.h"

namespace {

const COLORREF kCaptionText = 0x757575;
// A COLORREF holds blue, green and red from high to low byte, so this is red F0, green 5A, blue
// 22: an orange.
const COLORREF kBoxFrame = 0x225AF0;
const COLORREF kSeparator = 0xBEBEBE;
const COLORREF kStatusGrey = 0x999999;
const COLORREF kWhite = 0xFFFFFF;
const int kBorder = 3;       // the painted left, right and bottom borders
const int kTitleMax = 100;
const char kTrayTip[] = "VelmoraKIVO终端支付系统";

// The control's rectangle in the dialog's client coordinates, one pixel larger on every side.
CRect FrameAround(CWnd* dlg, int id) {
  // Stays empty at 0,0 when the dialog has no such control, so callers get a rectangle in either
  // case.
  CRect r(0, 0, 0, 0);
  if (CWnd* c = dlg->GetDlgItem(id)) {
    c->GetWindowRect(&r);
    dlg->ScreenToClient(&r);
    r.InflateRect(1, 1);
  }
  return r;
}

}  // namespace

// Sees the messages without a handler in the message map and those a handler passes on to the
// default processing. Hit tests and the minimise command are answered here and never reach
// CDialog.
LRESULT CRudIriDlg::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The painted caption and frame are the only ones: see SkinFrame.h.
  if (message == WM_NCCREATE) SkinDropSystemFrame(m_hWnd);
  if (message == WM_NCHITTEST) {
    // The casts keep the sign: on a monitor left of or above the primary one, screen coordinates
    // are negative, and a low word of 0xFFF6 must become -10, not 65526.
    POINT screen = {(short)LOWORD(lParam), (short)HIWORD(lParam)};
    return SkinHitTest(m_hWnd, screen, m_nCaptionHeight);
  }
  // The tray icon sends its mouse message in lParam. A press or double click of the left button
  // shows the hidden window again without activating it.
  if (message == WM_TRAYNOTIFY && (lParam == WM_LBUTTONDOWN || lParam == WM_LBUTTONDBLCLK)) {
    if (CWnd* main = AfxGetMainWnd()) main->ShowWindow(SW_SHOWNOACTIVATE);
  }
  // Hides the window instead of minimising it; returning 0 keeps the default minimise from
  // running. The tray icon brings it back.
  if (message == WM_SYSCOMMAND && wParam == SC_MINIMIZE) {
    if (CWnd* main = AfxGetMainWnd()) main->ShowWindow(SW_HIDE);
    return 0;
  }
  // Runs before the repaint below, so that the new title is already stored when OnNcPaint draws
  // it.
  LRESULT r = CDialog::DefWindowProc(message, wParam, lParam);
  // Without a system caption nothing else repaints the title when it changes.
  if (message == WM_SETTEXT && m_hWnd && ::IsWindowVisible(m_hWnd)) OnNcPaint();
  return r;
}

// ---- the caption

void CRudIriDlg::LoadCaptionBitmaps() {
  SkinLoadCaptionPictures(this, m_captionPictures, kCaptionPictures, kViewTag, "caption picture");
}

void CRudIriDlg::ReleaseCaptionBitmaps() { SkinReleaseCaptionPictures(m_captionPictures, kCaptionPictures); }

void CRudIriDlg::MeasureCaptionButtons(int w) {
  // Coordinates count from the window's top left corner, not the client area's. For a window 400
  // wide the close button spans 370 to 384 and the minimise button 350 to 368, both from 12 to 26
  // down.
  m_rcClose.SetRect(w - 30, 12, w - 16, 26);
  m_rcMinimize.SetRect(w - 50, 12, w - 32, 26);
}

int CRudIriDlg::CaptionButtonAt(CPoint screen) const { return m_titleButtons.StateAt(screen); }

void CRudIriDlg::DrawCaptionButtons(CDC* dc) { m_titleButtons.DrawNormal(dc); }

void CRudIriDlg::DrawCaptionButtonHover(CDC* dc, int button) { m_titleButtons.DrawHover(dc, button); }

void CRudIriDlg::DrawCaptionButtonPressed(CDC* dc, int button) { m_titleButtons.DrawPressed(dc, button); }

void CRudIriDlg::OnNcCalcSize(BOOL calcValidRects, NCCALCSIZE_PARAMS* params) {
  // params->rgrc[0] is also the whole RECT when calcValidRects is FALSE.
  int width = params->rgrc[0].right - params->rgrc[0].left;
  // width was taken above because rgrc[0] still holds the proposed window rectangle there, before
  // the insets are applied to params. The top inset is the caption height that OnNcPaint and the
  // hit test also use; the three must agree.
  int fx = ::GetSystemMetrics(SM_CXFIXEDFRAME), fy = ::GetSystemMetrics(SM_CYFIXEDFRAME);
  SkinApplyInsets(params, SkinFrameInsets{fx, m_nCaptionHeight, fx, fy});
  MeasureCaptionButtons(width);
  CDialog::OnNcCalcSize(calcValidRects, params);
}

// Also called directly by DefWindowProc and OnNcActivate, hence the test for a window. The order
// matters: the title and the buttons are drawn over the caption strip and would vanish beneath it
// if it came later.
void CRudIriDlg::OnNcPaint() {
  if (!m_hWnd) return;
  CWindowDC dc(this);
  if (!dc.m_hDC) return;
  CRect rw;
  GetWindowRect(&rw);
  int w = rw.Width(), h = rw.Height();
  SkinDrawCaptionStrip(dc, CRect(0, 0, w, m_nCaptionHeight), m_brCaption, m_dcLogo);
  MeasureCaptionButtons(w);
  SkinFillFrameStrips(dc, w, h, m_nCaptionHeight, kBorder, m_brBack);
  SkinDrawCaptionTitle(dc, this, m_fontCaption, kCaptionText, kTitleMax);
  DrawCaptionButtons(&dc);
}

// Leaves out the base class, whose default processing would draw the system's own caption over the
// painted one. TRUE lets the change of activation go on.
BOOL CRudIriDlg::OnNcActivate(BOOL) {
  OnNcPaint();
  return TRUE;
}

void CRudIriDlg::OnNcMouseMove(UINT hitTest, CPoint pt) {
  // The hover state lives in m_nCaptionHover, which this handler and OnNcLButtonUp both hand to
  // m_titleButtons by address.
  m_titleButtons.OnMouseMove(pt, &m_nCaptionHover);
  CDialog::OnNcMouseMove(hitTest, pt);
}

void CRudIriDlg::OnNcLButtonUp(UINT hitTest, CPoint pt) {
  m_titleButtons.OnButtonUp(pt, &m_nCaptionHover);
  CDialog::OnNcLButtonUp(hitTest, pt);
}

void CRudIriDlg::OnNcLButtonDown(UINT hitTest, CPoint pt) {
  int pressed = m_titleButtons.OnButtonDown(pt);
  // The buttons act on the press, not on the release. ShowWindow sends no WM_SYSCOMMAND, so the
  // minimise branch of DefWindowProc is not involved and the window is hidden here as well.
  if (pressed == HOVER_CLOSE) {
    OnCancel();
  } else if (pressed == HOVER_MINIMIZE) {
    ShowWindow(SW_MINIMIZE);
    ShowWindow(SW_HIDE);
  }
  CDialog::OnNcLButtonDown(hitTest, pt);
}

// ---- the client area

void CRudIriDlg::OnPaint() {
  // Must be constructed on every path, the minimised one included: it validates the update region,
  // without which WM_PAINT would keep coming.
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  if (IsIconic()) {
    SendMessage(WM_ICONERASEBKGND, (WPARAM)dc.m_hDC, 0);
    int cx = ::GetSystemMetrics(SM_CXICON), cy = ::GetSystemMetrics(SM_CYICON);
    ::DrawIcon(dc.m_hDC, (client.Width() - cx + 1) / 2, (client.Height() - cy + 1) / 2, m_hIcon);
    return;
  }
  dc.FillRect(&client, &m_brBack);

  // The logo is read from its file at every paint, so a new velmora.bmp shows at once; each
  // paint's copy goes again after it.
  HBITMAP logo = (HBITMAP)::LoadImageA(NULL, gszImageFile, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION);
  CWnd* place = GetDlgItem(IDC_LOGO);
  if (logo && place) {
    CRect r;
    place->GetWindowRect(&r);
    ScreenToClient(&r);
    BITMAP info = {};
    ::GetObjectA(logo, sizeof info, &info);
    CDC mem;
    if (mem.CreateCompatibleDC(&dc)) {
      HGDIOBJ old = mem.SelectObject(logo);
      ::SetStretchBltMode(dc.m_hDC, HALFTONE);
      ::SetBrushOrgEx(dc.m_hDC, 0, 0, NULL);
      // Stretches the whole picture to the placeholder's rectangle without keeping its
      // proportions. HALFTONE mode requires the brush origin to be set again after it is chosen,
      // which the line above does.
      dc.StretchBlt(r.left, r.top, r.Width(), r.Height(), &mem, 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
      // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
      // back before DeleteObject.
      mem.SelectObject(old);
    }
  }
  if (logo) ::DeleteObject(logo);

  CBrush frame(kBoxFrame);
  for (int id : {IDC_OPERATOR, IDC_PASSWORD, IDC_FUNCTION}) {
    // FrameRect draws its one-pixel border inside the rectangle it gets. The extra pixel of
    // FrameAround puts that border just outside the control, where the control does not paint over
    // it.
    CRect r = FrameAround(this, id);
    dc.FrameRect(&r, &frame);
  }
  CPen pen(PS_SOLID, 2, kSeparator);
  HGDIOBJ oldPen = dc.SelectObject(&pen);
  // The separators follow the controls rather than fixed positions. An operator box ending at 120
  // gives 121 here, and so a line at 71.
  int operatorBottom = FrameAround(this, IDC_OPERATOR).bottom;
  int statusTop = FrameAround(this, IDC_STATUS).top;
  dc.MoveTo(0, operatorBottom - 50);
  dc.LineTo(client.right, operatorBottom - 50);
  dc.MoveTo(0, statusTop - 5);
  dc.LineTo(client.right, statusTop - 5);
  // pen is destroyed before dc, so it must be deselected first.
  dc.SelectObject(oldPen);
}

HBRUSH CRudIriDlg::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) {
  HBRUSH hbr = CDialog::OnCtlColor(dc, wnd, ctlColor);
  // Disabled and read-only edit boxes ask for their colours as statics too. The operator and
  // password cases below thus apply once Login has disabled the boxes, and keep them white.
  if (ctlColor != CTLCOLOR_STATIC || !wnd) return hbr;
  switch (wnd->GetDlgCtrlID()) {
    case IDC_OPERATOR_LABEL:
    case IDC_PASSWORD_LABEL:
    case IDC_FUNCTION_LABEL:
      dc->SetTextColor(m_crText);
      dc->SetBkColor(m_crBack);
      return (HBRUSH)m_brBack.GetSafeHandle();
    case IDC_COUNTER_LABEL:
      dc->SetTextColor(m_crText);
      return (HBRUSH)m_brBack.GetSafeHandle();
    case IDC_COUNTER_NO:
    case IDC_AMOUNT_LABEL:
    case IDC_AMOUNT:
      dc->SetTextColor(m_crText);
      return hbr;
    case IDC_STATUS:
      // Focus outranks hover: m_crText on white with focus, grey on white with hover alone, grey
      // on the default brush with neither.
      if (gbStatusFocus) {
        dc->SetTextColor(m_crText);
        dc->SetBkColor(kWhite);
        return (HBRUSH)::GetStockObject(WHITE_BRUSH);
      }
      dc->SetTextColor(kStatusGrey);
      if (gbStatusHover) {
        dc->SetBkColor(kWhite);
        return (HBRUSH)::GetStockObject(WHITE_BRUSH);
      }
      return hbr;
    case IDC_OPERATOR:
    case IDC_PASSWORD:
      dc->SetBkMode(TRANSPARENT);
      return (HBRUSH)::GetStockObject(WHITE_BRUSH);
    default:
      return hbr;
  }
}

// ---- the status line's looks

void CRudIriDlg::RepaintStatusLine() {
  if (CWnd* status = GetDlgItem(IDC_STATUS)) status->Invalidate(TRUE);
}

void CRudIriDlg::OnMouseMove(UINT flags, CPoint pt) {
  // The dialog gets mouse moves only while the pointer is over none of its child windows, so the
  // pointer has left the status line. With focus its look is the same either way, and no repaint
  // is needed.
  if (::GetActiveWindow() && gbStatusHover == 1) {
    gbStatusHover = 0;
    if (!gbStatusFocus) RepaintStatusLine();
  }
  CDialog::OnMouseMove(flags, pt);
}

// Works with OnKillfocusStatus: each sets the flag first and then invalidates, because OnCtlColor
// reads the flag during the repaint.
void CRudIriDlg::OnSetfocusStatus() {
  gbStatusFocus = 1;
  RepaintStatusLine();
}

void CRudIriDlg::OnKillfocusStatus() {
  gbStatusFocus = 0;
  RepaintStatusLine();
}

// ---- tray, menu, icon, end

void CRudIriDlg::AddTrayIcon() {
  // Also supplies the terminator of szTip, as strncpy below fills at most 63 of its 64 bytes.
  memset(&m_nid, 0, sizeof m_nid);
  m_nid.cbSize = NOTIFYICONDATAA_V1_SIZE;
  m_nid.hWnd = m_hWnd;
  m_nid.uID = IDR_MAINFRAME;
  m_nid.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  // Mouse events on the icon come back as this message, which DefWindowProc handles.
  m_nid.uCallbackMessage = WM_TRAYNOTIFY;
  m_nid.hIcon = m_hIcon;
  strncpy(m_nid.szTip, kTrayTip, 63);  // the 88-byte form holds 64
  m_bTrayAdded = ::Shell_NotifyIconA(NIM_ADD, &m_nid) != FALSE;
  if (!m_bTrayAdded) LOG_ERROR(kViewTag, "the tray icon cannot be added");
}

void CRudIriDlg::DeleteTrayIcon() {
  // Deletes only an icon that was really added, and a second call does nothing. The shell finds
  // the icon by the hWnd and uID kept in m_nid.
  if (!m_bTrayAdded) return;
  ::Shell_NotifyIconA(NIM_DELETE, &m_nid);
  m_bTrayAdded = false;
}

void CRudIriDlg::OnSysCommand(UINT id, LPARAM lParam) {
  // The system uses the low four bits of the command for itself, so they are masked off before the
  // comparison.
  if ((id & 0xFFF0) == IDM_ABOUTBOX) {
    CAboutDlg about;
    about.DoModal();
    return;
  }
  CDialog::OnSysCommand(id, lParam);
}

HCURSOR CRudIriDlg::OnQueryDragIcon() { return (HCURSOR)m_hIcon; }

void CRudIriDlg::OnDestroy() {
  CDialog::OnDestroy();
  ReleaseCaptionBitmaps();
  DeleteTrayIcon();
}
