// Windows that paint their whole caption and frame themselves (the skinned dialogs, the front
// end's and the configuration tool's main windows) keep no system caption or frame at all.
//
// With WS_CAPTION or a dialog frame left on, the system (and under Wine on X, the window manager
// that Wine hands the frame to) reserves its own caption above the client area: on X the visible
// part of the window then starts where that caption ends, and the top of the painted 39-pixel
// caption is never shown. So the frame styles come off as the window is created, the client area
// is measured from the painted frame alone, and the painted caption answers as a caption.
#pragma once
#include <windows.h>

// How far the client area lies inside the window's outer edges, in pixels.
struct SkinFrameInsets {
  int left;
  int top;
  int right;
  int bottom;
};

// At WM_NCCREATE, before the first measure: removes the caption, border, dialog and sizing frame
// styles and the edge extended styles (the window's text stays its title).
void SkinDropSystemFrame(HWND window);

// WM_NCCALCSIZE: the proposed rectangle (params->rgrc[0], also the whole RECT when the valid
// rectangles are not asked for) shrinks to the client area inside the insets.
void SkinApplyInsets(NCCALCSIZE_PARAMS* params, const SkinFrameInsets& insets);

// WM_NCHITTEST: inside the window but outside its client area, the top captionHeight pixels are
// the caption (the window moves by it) and the rest is border; the client area is HTCLIENT,
// outside the window HTNOWHERE.
LRESULT SkinHitTest(HWND window, POINT screen, int captionHeight);
