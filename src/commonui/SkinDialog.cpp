// The skinned frame: non-client size and painting, the close button's three looks, the grey
// client area and static texts, and the pictures loaded from the module's image\ folder.
#include "SkinDialog.h"

#include <stdio.h>

#include "KivoPlatform.h"
#include "NoteLog.h"
#include "SkinFrame.h"

namespace {

// Replaces the system's window frame with one drawn from brushes and bitmaps. At WM_NCCREATE the
// frame styles come off, OnNcCalcSize then reserves room for the caption and edges and places the
// close button, and OnNcPaint draws into that room. OnInitDialog puts each bitmap into a memory
// context of its own, where it stays until ReleasePictures, called from both OnDestroy and the
// destructor. Mouse messages on the frame go to m_titleButtons, which works on the rectangle
// OnNcCalcSize set and updates m_nCloseState.
const COLORREF kClientColor = 0xD9D9D9;
const COLORREF kLightColor = 0xF5F5F5;
const COLORREF kCaptionColor = 0xBABABA;
const COLORREF kCaptionTextColor = 0x757575;
const COLORREF kStaticTextColor = 0x4D4D4D;
const int kCaptionHeight = 39;
const int kFrame = 7;        // width of the painted side and bottom strips
const int kCloseSize = 14;
const int kClosePressed = 16;
const int kTitleMax = 100;   // characters of the window text drawn

// A picture of image\ beside the module into bmp and a memory context compatible with like.
bool LoadPicture(const char* folder, const char* name, CBitmap& bmp, CDC& mem, CDC* like, HGDIOBJ* old) {
  char path[MAX_PATH];
  int n = snprintf(path, sizeof path, "%simage\\%s", folder, name);
  // snprintf returns the length it needed, so a result of MAX_PATH or more means the path was cut
  // short and must not be opened.
  if (n < 0 || n >= (int)sizeof path) return false;
  HANDLE h = ::LoadImageA(NULL, path, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION);
  if (!h) {
    LOG_WARN(AfxGetAppName(), "picture %s cannot be loaded", path);
    return false;
  }
  // Until Attach succeeds the handle belongs to this function and has to be deleted here;
  // afterwards bmp owns it.
  if (!bmp.Attach(h)) {
    ::DeleteObject(h);
    return false;
  }
  if (!SkinSelectPicture(bmp, mem, like, old)) {
    bmp.DeleteObject();
    return false;
  }
  return true;
}

}  // namespace

BEGIN_MESSAGE_MAP(CSkinDialog, CDialog)
  ON_WM_PAINT()
  ON_WM_CTLCOLOR()
  ON_WM_NCCALCSIZE()
  ON_WM_DESTROY()
  ON_WM_NCPAINT()
  ON_WM_NCACTIVATE()
  ON_WM_NCLBUTTONDOWN()
  ON_WM_NCMOUSEMOVE()
  ON_WM_NCLBUTTONUP()
END_MESSAGE_MAP()

CSkinDialog::CSkinDialog(UINT templateId, CWnd* parent)
    : CDialog(templateId, parent),
      m_nCloseState(CLOSE_NORMAL),
      m_clrClient(kClientColor),
      m_nCaptionHeight(kCaptionHeight),
      m_oldLogo(NULL),
      m_oldClose(NULL),
      m_oldBackground(NULL),
      m_oldCloseHover(NULL),
      m_closeButton{CLOSE_HOVER, &m_rcClose, &m_dcClose, &m_dcCloseHover, kCloseSize, kClosePressed, false},
      m_titleButtons(this, &m_closeButton, 1) {
  m_fontCaption.CreateFont(18, 0, 0, 0, 600, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "宋体");
  m_brClient.CreateSolidBrush(kClientColor);
  m_brLight.CreateSolidBrush(kLightColor);
  m_brCaption.CreateSolidBrush(kCaptionColor);
}

// The body runs before the members are destroyed, so the contexts let go of their bitmaps while
// both still exist. After a normal OnDestroy this is a second release, which SkinReleasePicture
// has to tolerate.
CSkinDialog::~CSkinDialog() { ReleasePictures(); }

void CSkinDialog::DoDataExchange(CDataExchange* dx) { CDialog::DoDataExchange(dx); }

LRESULT CSkinDialog::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The painted frame is the only one: see SkinFrame.h.
  if (message == WM_NCCREATE) SkinDropSystemFrame(m_hWnd);
  if (message == WM_NCHITTEST) {
    // Screen coordinates are negative on a monitor left of or above the primary one, so each word
    // is sign-extended through short: 0xFFF6 must become -10, not 65526.
    POINT screen = {(short)LOWORD(lParam), (short)HIWORD(lParam)};
    return SkinHitTest(m_hWnd, screen, m_nCaptionHeight);
  }
  LRESULT r = CDialog::DefWindowProc(message, wParam, lParam);
  // The default handling can draw over the painted frame, so the frame is drawn again after it,
  // not before. The handle is checked at this point because the message just handled may have
  // ended the window.
  if (m_hWnd && ::IsWindow(m_hWnd) &&
      (message == WM_MOVE || message == WM_PAINT || message == WM_NCPAINT || message == WM_NOTIFY))
    OnNcPaint();
  return r;
}

BOOL CSkinDialog::OnInitDialog() {
  char folder[MAX_PATH] = "";
  // After a failed lookup the buffer is cleared, and LoadPicture then builds a path relative to
  // the current directory.
  if (PlatModuleDir(folder, sizeof folder) != 0) folder[0] = '\0';
  CDialog::OnInitDialog();

  // Serves only as the model that the memory contexts are made compatible with; nothing is drawn
  // through it.
  CWindowDC dc(this);
  if (!LoadPicture(folder, "titlelogo.bmp", m_bmpLogo, m_dcLogo, &dc, &m_oldLogo)) return FALSE;
  if (!LoadPicture(folder, "closeUp.bmp", m_bmpClose, m_dcClose, &dc, &m_oldClose)) return FALSE;
  if (!LoadPicture(folder, "closeHover.bmp", m_bmpCloseHover, m_dcCloseHover, &dc, &m_oldCloseHover))
    return FALSE;
  if (!LoadPicture(folder, "bgbg.bmp", m_bmpBackground, m_dcBackground, &dc, &m_oldBackground)) return FALSE;
  return TRUE;
}

// GDI does not delete a bitmap that is still selected into a context, which is why each saved old
// object is handed over together with its picture.
void CSkinDialog::ReleasePictures() {
  SkinReleasePicture(m_bmpLogo, m_dcLogo, &m_oldLogo);
  SkinReleasePicture(m_bmpClose, m_dcClose, &m_oldClose);
  SkinReleasePicture(m_bmpCloseHover, m_dcCloseHover, &m_oldCloseHover);
  SkinReleasePicture(m_bmpBackground, m_dcBackground, &m_oldBackground);
}

void CSkinDialog::OnNcCalcSize(BOOL calcValidRects, NCCALCSIZE_PARAMS* params) {
  // params->rgrc[0] is also the whole RECT when calcValidRects is FALSE. The window has no system
  // frame: the client area starts below the whole caption, inside the dialog frame's width on the
  // left and 4 pixels more on the right and at the bottom.
  int width = params->rgrc[0].right - params->rgrc[0].left;
  int frameX = ::GetSystemMetrics(SM_CXDLGFRAME);
  int frameY = ::GetSystemMetrics(SM_CYDLGFRAME);
  SkinApplyInsets(params, SkinFrameInsets{frameX, m_nCaptionHeight, frameX + 4, frameY + 4});
  CDialog::OnNcCalcSize(calcValidRects, params);
  // Window coordinates, from the width read before the insets shrank the rectangle: a window 400
  // wide gets a button from x 370 to 384 and y 12 to 26.
  m_rcClose.SetRect(width - 30, 12, width - 30 + kCloseSize, 12 + kCloseSize);
}

// Redraws the whole frame each time, in a context whose origin is the window's corner, not the
// client area's. The order counts: the light corners go over the strips, and the title and button
// over the caption. It is also called directly from DefWindowProc and OnNcActivate, so it cannot
// rely on a paint message being in progress.
void CSkinDialog::OnNcPaint() {
  if (!m_hWnd) return;
  CWindowDC dc(this);
  if (!dc.m_hDC) return;
  CRect rw;
  GetWindowRect(&rw);
  int w = rw.Width(), h = rw.Height();

  m_rcCaption.SetRect(0, 0, w - kFrame, m_nCaptionHeight);
  SkinDrawCaptionStrip(dc, m_rcCaption, m_brCaption, m_dcLogo);

  CRect left(0, m_nCaptionHeight, kFrame, h);
  dc.FillRect(&left, &m_brClient);
  // The background is the last picture loaded, so its context has no handle until OnInitDialog has
  // got that far; until then both strips are skipped.
  if (m_dcBackground.m_hDC) {
    // Both strips stretch the same 4 x 2 pixel patch. Their far ends fall outside the window, at
    // 15 + h downwards and 6 + (w - 4) = w + 2 across, and are clipped there.
    dc.StretchBlt(w - kFrame, 15, kFrame, h, &m_dcBackground, 0, 8, 4, 2, SRCCOPY);
    dc.StretchBlt(6, h - kFrame, w - 4, kFrame, &m_dcBackground, 0, 8, 4, 2, SRCCOPY);
  }
  CRect cornerLow(0, h - kFrame, 6, h);
  CRect cornerHigh(w - kFrame, 0, w, 15);
  dc.FillRect(&cornerLow, &m_brLight);
  dc.FillRect(&cornerHigh, &m_brLight);

  SkinDrawCaptionTitle(dc, this, m_fontCaption, kCaptionTextColor, kTitleMax);
  DrawCloseButton(&dc);
}

// The base handler is left out because the default handling of this message draws a system
// caption. TRUE lets the change of activation go ahead.
BOOL CSkinDialog::OnNcActivate(BOOL) {
  OnNcPaint();
  return TRUE;
}

void CSkinDialog::DrawCloseButton(CDC* dc) { m_titleButtons.DrawNormal(dc); }

// A state other than CLOSE_HOVER draws nothing and leaves the button as it is.
void CSkinDialog::DrawTitleButtons(CDC* dc, int state) {
  if (state == CLOSE_HOVER) m_titleButtons.DrawHover(dc, CLOSE_HOVER);
}

void CSkinDialog::DrawCloseButtonDown(CDC* dc, int state) {
  if (state == CLOSE_HOVER)
    m_titleButtons.DrawPressed(dc, CLOSE_HOVER);
  else if (state == CLOSE_NORMAL)
    m_titleButtons.DrawNormal(dc);
}

void CSkinDialog::OnNcMouseMove(UINT hitTest, CPoint pt) {
  m_titleButtons.OnMouseMove(pt, &m_nCloseState);
  CDialog::OnNcMouseMove(hitTest, pt);
}

void CSkinDialog::OnNcLButtonUp(UINT hitTest, CPoint pt) {
  m_titleButtons.OnButtonUp(pt, &m_nCloseState);
  CDialog::OnNcLButtonUp(hitTest, pt);
}

void CSkinDialog::OnNcLButtonDown(UINT hitTest, CPoint pt) {
  // The dialog closes on the press, without waiting for the release. CDialog's OnCancel only tells
  // the modal loop to end, so the window still exists for the base call below.
  if (m_titleButtons.OnButtonDown(pt) == CLOSE_HOVER) OnCancel();
  CDialog::OnNcLButtonDown(hitTest, pt);
}

void CSkinDialog::OnPaint() {
  // CPaintDC also validates the update region; without it the system would keep sending WM_PAINT.
  CPaintDC dc(this);
  CRect rc;
  GetClientRect(&rc);
  dc.FillRect(&rc, &m_brClient);
}

HBRUSH CSkinDialog::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) {
  if (ctlColor == CTLCOLOR_STATIC) {
    dc->SetTextColor(kStaticTextColor);
    // The text background and the returned brush must keep the same colour, or each static text
    // would stand in a visible box. The brush remains the dialog's and must live as long as the
    // controls.
    dc->SetBkColor(m_clrClient);
    return (HBRUSH)m_brClient.GetSafeHandle();
  }
  return CDialog::OnCtlColor(dc, wnd, ctlColor);
}

void CSkinDialog::OnDestroy() {
  CDialog::OnDestroy();
  // Releasing here leaves the bitmap and context members empty, so OnInitDialog can fill them
  // again if the same object is shown a second time.
  ReleasePictures();
}
