// The painted caption shared by the windows that draw their own (CSkinDialog, the front end's
// main window, the configuration tool's main dialog): its buttons (which one is under the mouse,
// their pictures as the mouse moves over them, presses and releases them), the caption pictures
// kept in memory contexts for the window's life, the strip, title and frame painting, and a main
// window's opening. The window keeps the rectangles (measured at WM_NCCALCSIZE), the pictures and
// the hover state; what a press does is the window's own.
#pragma once
#include "Afx.h"

// One caption button. state is the window's number for "the mouse is over it" (not 0, which
// stands for none). The normal picture is also the pressed one; each look copies a square of
// its size from the picture's top-left corner to the rectangle's.
struct SkinTitleButton {
  int state;
  const CRect* rect;  // window coordinates
  CDC* normal;
  CDC* hover;
  int size;         // the normal and the hover look
  int pressedSize;  // the pressed look
  bool hoverEveryMove;  // the hover picture is drawn again at every move over the button
};

class SkinTitleButtons {
 public:
  SkinTitleButtons(CWnd* window, const SkinTitleButton* buttons, int count);

  // The state of the button under a screen point, or 0.
  int StateAt(CPoint screen) const;

  void DrawNormal(CDC* dc) const;  // every button, in the table's order
  void DrawHover(CDC* dc, int state) const;
  void DrawPressed(CDC* dc, int state) const;

  // The non-client mouse messages (screen points): each paints the new look on the window's
  // device context. A move over a button shows its hover picture (again only when the button
  // asks for it) and leaves the others as they are; a move elsewhere after a hover shows every
  // button normal. A release shows the hover picture of the button under it, or all normal.
  void OnMouseMove(CPoint screen, int* hover) const;
  void OnButtonUp(CPoint screen, int* hover) const;
  // A press shows the button pressed, or all normal elsewhere; the pressed button's state or 0.
  int OnButtonDown(CPoint screen) const;

 private:
  const SkinTitleButton* Find(int state) const;
  // The button under the point in its hover or pressed look, or every button normal elsewhere;
  // its state or 0.
  int ShowUnder(CPoint screen, bool pressed) const;
  void Copy(CDC* dc, const SkinTitleButton& b, CDC* picture, int size) const;

  CWnd* m_pWindow;
  const SkinTitleButton* m_pButtons;
  int m_nCount;
};

// A caption picture from the module's bitmap resources, with its memory context and what the
// context held before it.
struct SkinCaptionPicture {
  UINT id;
  CBitmap* bmp;
  CDC* dc;
  HGDIOBJ* old;
};

// The bitmap into a new memory context compatible with like, selected there (*old gets what it
// displaced); false when the context cannot be made.
bool SkinSelectPicture(CBitmap& bmp, CDC& dc, CDC* like, HGDIOBJ* old);
// Selects the old object back, deletes the context and the bitmap.
void SkinReleasePicture(CBitmap& bmp, CDC& dc, HGDIOBJ* old);
// Each resource picture loaded and selected into its context compatible with the window's; one
// that cannot be is logged under tag as "<what> <id> cannot be loaded" and skipped.
void SkinLoadCaptionPictures(CWnd* window, const SkinCaptionPicture* pictures, int count, const char* tag,
                             const char* what);
void SkinReleaseCaptionPictures(const SkinCaptionPicture* pictures, int count);

// The painting shared by the painted captions (window coordinates, on the window's device
// context): the strip filled with brush and the 7 x 7 logo at (10, 16); the window text (at most
// maxChars, below 128) at (25, 10) in font and colour on a transparent background, the context's
// font, colour and mode restored after; the left, right and bottom frame strips, each width
// pixels wide, below a caption of captionHeight in a window of w x h.
void SkinDrawCaptionStrip(CDC& dc, const CRect& strip, CBrush& brush, CDC& logo);
void SkinDrawCaptionTitle(CDC& dc, CWnd* window, CFont& font, COLORREF colour, int maxChars);
void SkinFillFrameStrips(CDC& dc, int w, int h, int captionHeight, int width, CBrush& brush);

// The opening of a main window with a painted caption: the about item (a separator, then the
// string resource aboutText as command aboutCommand) appended to the window menu when the text
// loads, and the icon as the big and the small one.
void SkinCaptionWindowSetUp(CWnd* window, HICON icon, UINT aboutText, UINT aboutCommand);
