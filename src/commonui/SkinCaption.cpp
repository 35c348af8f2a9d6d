// The painted caption: its buttons' hit test, looks and mouse rules, the pictures' memory
// contexts, the strip, title and frame painting, and a main window's opening.
#include "SkinCaption.h"

#include "NoteLog.h"

// Keeps pointers to the window and the table without copying, so both must outlive this object.
// The rectangles are read at each call, so newly measured ones take effect at once.
SkinTitleButtons::SkinTitleButtons(CWnd* window, const SkinTitleButton* buttons, int count)
    : m_pWindow(window), m_pButtons(buttons), m_nCount(count) {}

int SkinTitleButtons::StateAt(CPoint screen) const {
  CRect rw;
  m_pWindow->GetWindowRect(&rw);
  // Converts to window coordinates, not client ones, because the caption lies outside the client
  // area. With the window at (100, 50), screen point (110, 60) becomes (10, 10).
  CPoint p(screen.x - rw.left, screen.y - rw.top);
  // Where rectangles overlap, the first button in the table wins.
  for (int i = 0; i < m_nCount; ++i)
    if (m_pButtons[i].rect->PtInRect(p)) return m_pButtons[i].state;
  return 0;
}

const SkinTitleButton* SkinTitleButtons::Find(int state) const {
  for (int i = 0; i < m_nCount; ++i)
    if (m_pButtons[i].state == state) return &m_pButtons[i];
  return nullptr;
}

void SkinTitleButtons::Copy(CDC* dc, const SkinTitleButton& b, CDC* picture, int size) const {
  // A picture that failed to load has no context, and its button is simply not painted.
  if (dc && picture->m_hDC) dc->BitBlt(b.rect->left, b.rect->top, size, size, picture, 0, 0, SRCCOPY);
}

void SkinTitleButtons::DrawNormal(CDC* dc) const {
  for (int i = 0; i < m_nCount; ++i) Copy(dc, m_pButtons[i], m_pButtons[i].normal, m_pButtons[i].size);
}

void SkinTitleButtons::DrawHover(CDC* dc, int state) const {
  if (const SkinTitleButton* b = Find(state)) Copy(dc, *b, b->hover, b->size);
}

void SkinTitleButtons::DrawPressed(CDC* dc, int state) const {
  if (const SkinTitleButton* b = Find(state)) Copy(dc, *b, b->normal, b->pressedSize);
}

void SkinTitleButtons::OnMouseMove(CPoint screen, int* hover) const {
  int over = StateAt(screen);
  if (over != 0) {
    // Find cannot return null here, since the state has just come from the same table. Comparing
    // with *hover avoids a repaint at each move over the same button.
    if (over != *hover || Find(over)->hoverEveryMove) {
      CWindowDC dc(m_pWindow);
      DrawHover(&dc, over);
    }
    *hover = over;
  } else if (*hover != 0) {
    CWindowDC dc(m_pWindow);
    DrawNormal(&dc);
    *hover = 0;
  }
}

int SkinTitleButtons::ShowUnder(CPoint screen, bool pressed) const {
  int over = StateAt(screen);
  // A window context covers the caption too, which a client context would not; it is released on
  // return.
  CWindowDC dc(m_pWindow);
  if (over == 0)
    DrawNormal(&dc);
  else if (pressed)
    DrawPressed(&dc, over);
  else
    DrawHover(&dc, over);
  return over;
}

// Storing the state under the release keeps *hover in step with what is painted, so the next move
// does not draw it again without need.
void SkinTitleButtons::OnButtonUp(CPoint screen, int* hover) const { *hover = ShowUnder(screen, false); }

int SkinTitleButtons::OnButtonDown(CPoint screen) const { return ShowUnder(screen, true); }

// ---- the pictures

bool SkinSelectPicture(CBitmap& bmp, CDC& dc, CDC* like, HGDIOBJ* old) {
  // On failure *old is not written; SkinReleasePicture tests the context first and so does not
  // read it.
  if (!dc.CreateCompatibleDC(like)) return false;
  *old = dc.SelectObject(&bmp);
  return true;
}

void SkinReleasePicture(CBitmap& bmp, CDC& dc, HGDIOBJ* old) {
  // The order matters: the bitmap must leave the context before it can be deleted.
  if (dc.m_hDC && *old) dc.SelectObject(*old);
  *old = NULL;
  dc.DeleteDC();
  bmp.DeleteObject();
}

void SkinLoadCaptionPictures(CWnd* window, const SkinCaptionPicture* pictures, int count, const char* tag,
                             const char* what) {
  CWindowDC like(window);
  for (int i = 0; i < count; ++i) {
    const SkinCaptionPicture& p = pictures[i];
    // A failed LoadBitmap skips the second call, so the context stays empty, which Copy and
    // SkinDrawCaptionStrip test for.
    if (!p.bmp->LoadBitmap(p.id) || !SkinSelectPicture(*p.bmp, *p.dc, &like, p.old))
      LOG_ERROR(tag, "%s %u cannot be loaded", what, p.id);
  }
}

void SkinReleaseCaptionPictures(const SkinCaptionPicture* pictures, int count) {
  for (int i = 0; i < count; ++i) SkinReleasePicture(*pictures[i].bmp, *pictures[i].dc, pictures[i].old);
}

// ---- the caption's painting

void SkinDrawCaptionStrip(CDC& dc, const CRect& strip, CBrush& brush, CDC& logo) {
  dc.FillRect(&strip, &brush);
  if (logo.m_hDC) dc.BitBlt(10, 16, 7, 7, &logo, 0, 0, SRCCOPY);
}

void SkinDrawCaptionTitle(CDC& dc, CWnd* window, CFont& font, COLORREF colour, int maxChars) {
  char title[128] = "";
  // A negative or too large limit becomes 127; the 1 added below for the terminator then fills the
  // buffer exactly.
  if (maxChars < 0 || maxChars >= (int)sizeof title) maxChars = (int)sizeof title - 1;
  int n = window->GetWindowText(title, maxChars + 1);
  // An empty title returns before the context is changed, so there is nothing to restore.
  if (n <= 0) return;
  HGDIOBJ oldFont = dc.SelectObject(&font);
  COLORREF oldColour = dc.SetTextColor(colour);
  int oldMode = dc.SetBkMode(TRANSPARENT);
  dc.TextOut(25, 10, title, n);
  if (oldFont) dc.SelectObject(oldFont);
  dc.SetTextColor(oldColour);
  dc.SetBkMode(oldMode);
}

void SkinFillFrameStrips(CDC& dc, int w, int h, int captionHeight, int width, CBrush& brush) {
  // With w 400, h 300, captionHeight 40 and width 4, the left strip is x 0 to 4, the right 396 to
  // 400, both from y 40 to 300, and the bottom is y 296 to 300. The lower corners are filled twice
  // with the same brush.
  CRect left(0, captionHeight, width, h), right(w - width, captionHeight, w, h), bottom(0, h - width, w, h);
  dc.FillRect(&left, &brush);
  dc.FillRect(&right, &brush);
  dc.FillRect(&bottom, &brush);
}

// ---- the opening

void SkinCaptionWindowSetUp(CWnd* window, HICON icon, UINT aboutText, UINT aboutCommand) {
  // FALSE asks for the window's own copy of the menu, which may be changed; TRUE would reset it.
  CMenu* menu = window->GetSystemMenu(FALSE);
  CString about;
  // The text is loaded before anything is appended, so a missing string leaves no lone separator.
  if (menu && about.LoadString(aboutText) && !about.IsEmpty()) {
    menu->AppendMenu(MF_SEPARATOR);
    menu->AppendMenu(MF_STRING, aboutCommand, about);
  }
  window->SetIcon(icon, TRUE);
  window->SetIcon(icon, FALSE);
}
