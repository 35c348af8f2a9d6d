// The painted frame's part of the window: no system frame styles, the client area inside the
// painted insets, and the painted caption's hit test.
#include "SkinFrame.h"

// Takes the system frame off a window, then answers its size and hit-test questions from the
// painted frame. The styles go first, at creation; the insets then fix the client rectangle, and
// the hit test reads that rectangle back from the window, so the two agree without shared state.
void SkinDropSystemFrame(HWND window) {
  if (!window) return;
  const LONG frameStyles = WS_CAPTION | WS_THICKFRAME;
  const LONG edgeStyles = WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE | WS_EX_CLIENTEDGE | WS_EX_STATICEDGE;
  LONG style = ::GetWindowLongA(window, GWL_STYLE);
  if (style & frameStyles) ::SetWindowLongA(window, GWL_STYLE, style & ~frameStyles);
  LONG exStyle = ::GetWindowLongA(window, GWL_EXSTYLE);
  if (exStyle & edgeStyles) ::SetWindowLongA(window, GWL_EXSTYLE, exStyle & ~edgeStyles);
}

void SkinApplyInsets(NCCALCSIZE_PARAMS* params, const SkinFrameInsets& insets) {
  if (!params) return;
  RECT& r = params->rgrc[0];
  r.left += insets.left;
  r.top += insets.top;
  r.right -= insets.right;
  r.bottom -= insets.bottom;
  // A window smaller than its insets collapses to an empty client area instead of an inverted one.
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
}

LRESULT SkinHitTest(HWND window, POINT screen, int captionHeight) {
  RECT outer, client;
  if (!window || !::GetWindowRect(window, &outer) || !::PtInRect(&outer, screen)) return HTNOWHERE;
  ::GetClientRect(window, &client);
  ::MapWindowPoints(window, NULL, reinterpret_cast<POINT*>(&client), 2);
  if (::PtInRect(&client, screen)) return HTCLIENT;
  return screen.y - outer.top < captionHeight ? HTCAPTION : HTBORDER;
}
