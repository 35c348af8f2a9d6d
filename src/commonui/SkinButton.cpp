// The hover button: mouse tracking through TrackMouseEvent, the state chosen at each paint, and
// the picture and caption drawn for it.
#include "SkinButton.h"

namespace {
const COLORREF kCodeColor = 0x225AF0;
const int kCodeDigits = 2;  // the longest function code before the title
}  // namespace

int SkinCaptionCodeLength(const char* caption) {
  int n = 0;
  while (caption && n < kCodeDigits && caption[n] >= '0' && caption[n] <= '9') ++n;
  return n;
}

BEGIN_MESSAGE_MAP(CSkinButton, CButton)
  ON_WM_CTLCOLOR_REFLECT()
  ON_WM_MOUSEMOVE()
  ON_MESSAGE(WM_MOUSELEAVE, OnMouseLeave)
  ON_MESSAGE(WM_MOUSEHOVER, OnMouseHover)
END_MESSAGE_MAP()

CSkinButton::CSkinButton()
    : m_nState(STATE_NORMAL),
      m_clrText(0),
      m_bSelected(0),
      m_bTracking(0),
      m_bHover(0),
      m_bEnabled(1),
      m_clrHoverText(0xFFFFFF) {}

CSkinButton::~CSkinButton() {}

void CSkinButton::SetCaption(const char* text) { SetWindowText(text); }

void CSkinButton::SetButtonFont(CFont* font) {
  // The font is neither copied nor owned, so the caller must keep it alive while the button uses
  // it.
  SetFont(font, FALSE);
  if (m_hWnd) Invalidate();
}

// Only stores the colour; it shows at the next paint.
void CSkinButton::SetTextColor(COLORREF color) { m_clrText = color; }

void CSkinButton::EnableButton(BOOL enable) {
  // DrawSkin goes by this flag and not by the window's state, so a direct EnableWindow call would
  // not change the caption's look.
  m_bEnabled = enable ? 1 : 0;
  if (m_hWnd) EnableWindow(enable);
}

void CSkinButton::PreSubclassWindow() {
  // The button type is a number in the low style bits and not a set of flags, so the old type is
  // cleared before owner-draw is set. Without that style Windows would not ask DrawItem to paint.
  ModifyStyle(BS_TYPEMASK, BS_OWNERDRAW, SWP_FRAMECHANGED);
  CButton::PreSubclassWindow();
}

BOOL CSkinButton::PreTranslateMessage(MSG* msg) {
  // Turns the second click of a quick pair into an ordinary press, so that fast repeated clicks
  // each count.
  if (msg->message == WM_LBUTTONDBLCLK && msg->hwnd == m_hWnd) msg->message = WM_LBUTTONDOWN;
  return CButton::PreTranslateMessage(msg);
}

// The hollow stock brush leaves the background alone, as DrawSkin paints the whole button; a stock
// object need not be deleted.
HBRUSH CSkinButton::CtlColor(CDC*, UINT) { return (HBRUSH)::GetStockObject(NULL_BRUSH); }

void CSkinButton::OnMouseMove(UINT flags, CPoint pt) {
  // One tracking request lasts until the leave message, so m_bTracking stops a new request at each
  // move, and OnMouseLeave clears it for the next entry.
  if (::GetActiveWindow() && !m_bTracking) {
    TRACKMOUSEEVENT tme = {};
    tme.cbSize = sizeof tme;
    tme.dwFlags = TME_LEAVE;
    tme.hwndTrack = m_hWnd;
    tme.dwHoverTime = 1;
    ::TrackMouseEvent(&tme);
    m_bTracking = 1;
    if (!m_bHover) Invalidate(TRUE);
    m_bHover = 1;
  }
  CButton::OnMouseMove(flags, pt);
}

LRESULT CSkinButton::OnMouseLeave(WPARAM, LPARAM) {
  // This only marks the button for painting; the paint comes later and finds both flags already
  // cleared.
  if (m_bHover) Invalidate(FALSE);
  m_bHover = 0;
  m_bTracking = 0;
  return 0;
}

LRESULT CSkinButton::OnMouseHover(WPARAM, LPARAM) { return 0; }

void CSkinButton::DrawItem(LPDRAWITEMSTRUCT dis) {
  if (!dis) return;
  CDC dc;
  if (!dc.Attach(dis->hDC)) return;
  m_rcItem = dis->rcItem;
  int saved = dc.SaveDC();
  m_bSelected = (dis->itemState & ODS_SELECTED) ? 1 : 0;
  // Hover decides before selection, so a press from the keyboard with the mouse elsewhere keeps
  // the normal picture.
  if (!m_bHover)
    m_nState = STATE_NORMAL;
  else
    m_nState = m_bSelected ? STATE_PRESSED : STATE_HOVER;
  DrawSkin(&dc);
  dc.RestoreDC(saved);
  // The context belongs to the system; without Detach the destructor of dc would delete it.
  dc.Detach();
}

void CSkinButton::DrawSkin(CDC* dc) {
  if (!dc) return;
  // Scoped to this paint: the bitmaps and the memory context go when it returns.
  CBitmap pictures[3];
  pictures[STATE_NORMAL].LoadBitmap(gSkinButtonBitmaps.normal);
  pictures[STATE_PRESSED].LoadBitmap(gSkinButtonBitmaps.pressed);
  pictures[STATE_HOVER].LoadBitmap(gSkinButtonBitmaps.hover);
  // The state is also the array index, so a value outside the three looks falls back to normal.
  int state = m_nState >= STATE_NORMAL && m_nState <= STATE_HOVER ? m_nState : STATE_NORMAL;
  CBitmap& picture = pictures[state];
  BITMAP info = {};
  // If the picture cannot be loaded, the caption is still drawn.
  if (picture.m_hObject && picture.GetBitmap(&info)) {
    CDC mem;
    if (mem.CreateCompatibleDC(dc)) {
      HGDIOBJ old = mem.SelectObject(&picture);
      dc->StretchBlt(m_rcItem.left, m_rcItem.top, m_rcItem.Width(), m_rcItem.Height(), &mem, 0, 0, info.bmWidth,
                     info.bmHeight, SRCCOPY);
      // A bitmap cannot be deleted while it is selected, so the old one goes back before mem and
      // pictures are destroyed.
      mem.SelectObject(old);
    }
  }

  // Read again at each paint, so a changed window text needs no call to this class.
  GetWindowText(m_strCaption);
  dc->SetBkMode(TRANSPARENT);
  CRect rc = m_rcItem;
  const UINT centred = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
  if (m_bEnabled) {
    dc->SetTextColor(m_clrText);
    if (state == STATE_NORMAL) {
      // "10撤销" is split into "10" at x 6 and "撤销" at x 29; a caption without digits is drawn whole
      // at x 29.
      int codeLength = SkinCaptionCodeLength(m_strCaption);
      CString title = m_strCaption.Mid(codeLength);
      CString code = m_strCaption.Left(codeLength);
      dc->TextOut(29, 16, title);
      dc->SetTextColor(kCodeColor);
      dc->TextOut(6, 17, code);
    } else if (state == STATE_HOVER) {
      dc->SetTextColor(m_clrHoverText);
      dc->DrawText(m_strCaption, &rc, centred);
    } else {
      // The pressed caption moves one pixel right and down and keeps the normal text colour.
      rc.OffsetRect(1, 1);
      dc->DrawText(m_strCaption, &rc, centred);
    }
  } else {
    // Embossed: a light copy one pixel down and right under the grey text.
    CRect shadow = rc;
    shadow.OffsetRect(1, 1);
    dc->SetTextColor(::GetSysColor(COLOR_3DHILIGHT));
    dc->DrawText(m_strCaption, &shadow, centred);
    dc->SetTextColor(::GetSysColor(COLOR_GRAYTEXT));
    dc->DrawText(m_strCaption, &rc, centred);
  }
}
