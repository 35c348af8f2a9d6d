// GDI object ownership and the device-context scopes.
#include "Gdi.h"

#include <string.h>

#include <unordered_map>

#include "CWinApp.h"
#include "CWnd.h"

// Ties GDI handles and device contexts to C++ objects, so that scope decides when they are
// released. Fonts and bitmaps pass a newly created handle through CGdiObject::Attach, and the base
// destructor deletes what is held. A CDC deletes its context only while m_bOwn is set. The paint,
// window and client scopes borrow theirs, give it back with the matching call in their destructor
// and detach it, so the CDC destructor finds nothing.
BOOL CGdiObject::Attach(HGDIOBJ h) {
  if (!h || m_hObject) return FALSE;
  m_hObject = h;
  return TRUE;
}

HGDIOBJ CGdiObject::Detach() {
  HGDIOBJ h = m_hObject;
  m_hObject = NULL;
  return h;
}

BOOL CGdiObject::DeleteObject() {
  if (!m_hObject) return FALSE;
  BOOL ok = ::DeleteObject(m_hObject);
  // Forgotten even when GDI refuses the deletion, so select the object out of any context first.
  m_hObject = NULL;
  return ok;
}

BOOL CFont::CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                       BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision,
                       BYTE quality, BYTE pitchAndFamily, const char* faceName) {
  return Attach(::CreateFontA(height, width, escapement, orientation, weight, italic, underline, strikeOut,
                              charSet, outPrecision, clipPrecision, quality, pitchAndFamily, faceName));
}

BOOL CFont::CreatePointFont(int pointSize, const char* faceName, CDC* dc) {
  HDC h = dc ? dc->m_hDC : ::GetDC(NULL);
  int dpi = h ? ::GetDeviceCaps(h, LOGPIXELSY) : 96;
  // Only the screen context fetched above is released; a caller's dc stays open.
  if (!dc && h) ::ReleaseDC(NULL, h);
  LOGFONTA lf;
  memset(&lf, 0, sizeof lf);
  // 720 is 72 points times ten: a pointSize of 90 at 96 dpi gives 12. The minus sign asks for
  // character height rather than cell height.
  lf.lfHeight = -::MulDiv(pointSize, dpi, 720);
  lf.lfCharSet = DEFAULT_CHARSET;
  if (faceName) lstrcpynA(lf.lfFaceName, faceName, LF_FACESIZE);
  return CreateFontIndirect(&lf);
}

BOOL CBitmap::LoadBitmap(UINT resourceId) {
  return Attach(::LoadBitmapA(AfxGetResourceHandle(), MAKEINTRESOURCEA(resourceId)));
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* dc, int width, int height) {
  return dc ? Attach(::CreateCompatibleBitmap(dc->m_hDC, width, height)) : FALSE;
}

CDC::~CDC() {
  if (m_bOwn && m_hDC) ::DeleteDC(m_hDC);
}

BOOL CDC::CreateCompatibleDC(CDC* dc) {
  if (m_hDC) return FALSE;
  m_hDC = ::CreateCompatibleDC(dc ? dc->m_hDC : NULL);
  m_bOwn = m_hDC != NULL;
  return m_hDC != NULL;
}

BOOL CDC::DeleteDC() {
  if (!m_hDC) return FALSE;
  BOOL ok = m_bOwn ? ::DeleteDC(m_hDC) : TRUE;
  m_hDC = NULL;
  m_bOwn = false;
  return ok;
}

BOOL CDC::Attach(HDC h) {
  if (!h || m_hDC) return FALSE;
  m_hDC = h;
  m_bOwn = false;
  return TRUE;
}

HDC CDC::Detach() {
  HDC h = m_hDC;
  m_hDC = NULL;
  m_bOwn = false;
  return h;
}

namespace {
// Borrowed wrappers, one per context value: a context value is reused by the system, and a
// wrapper holds nothing but the value, so they are kept until the module unloads.
struct DcWrappers {
  CRITICAL_SECTION lock;
  std::unordered_map<HDC, CDC*> map;
  DcWrappers() { InitializeCriticalSection(&lock); }
  ~DcWrappers() {
    for (auto& e : map) delete e.second;
    DeleteCriticalSection(&lock);
  }
};
}  // namespace

CDC* CDC::FromHandle(HDC h) {
  static DcWrappers wrappers;
  if (!h) return nullptr;
  EnterCriticalSection(&wrappers.lock);
  // Adds a null entry for a new handle, so lookup and insertion are one step and must stay under
  // the lock.
  CDC*& slot = wrappers.map[h];
  if (!slot) {
    slot = new CDC;
    // m_bOwn stays false, so deleting the wrapper at unload leaves the context alone. Callers must
    // not detach or delete the wrapper, as the map hands it out again.
    slot->m_hDC = h;
  }
  CDC* dc = slot;
  LeaveCriticalSection(&wrappers.lock);
  return dc;
}

CSize CDC::GetTextExtent(const char* text, int count) const {
  SIZE s = {0, 0};
  ::GetTextExtentPoint32A(m_hDC, text, count, &s);
  return CSize(s);
}

void CDC::FillSolidRect(const RECT* rect, COLORREF color) {
  // ETO_OPAQUE with no text fills rect with the background colour, which saves creating a brush;
  // the old colour is put back afterwards.
  COLORREF old = ::SetBkColor(m_hDC, color);
  ::ExtTextOutA(m_hDC, 0, 0, ETO_OPAQUE, rect, NULL, 0, NULL);
  ::SetBkColor(m_hDC, old);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF color) {
  RECT r = {x, y, x + cx, y + cy};
  FillSolidRect(&r, color);
}

CPoint CDC::MoveTo(int x, int y) {
  POINT old = {0, 0};
  ::MoveToEx(m_hDC, x, y, &old);
  return CPoint(old);
}

CPaintDC::CPaintDC(CWnd* wnd) : m_hWndPaint(wnd ? wnd->m_hWnd : NULL) {
  memset(&m_ps, 0, sizeof m_ps);
  if (m_hWndPaint) Attach(::BeginPaint(m_hWndPaint, &m_ps));
}

CPaintDC::~CPaintDC() {
  if (m_hWndPaint) ::EndPaint(m_hWndPaint, &m_ps);
  Detach();
}

// A null wnd, or one without a window, yields the context of the whole screen, and the destructor
// releases it with the same NULL.
CWindowDC::CWindowDC(CWnd* wnd) : m_hWndDC(wnd ? wnd->m_hWnd : NULL) { Attach(::GetWindowDC(m_hWndDC)); }

CWindowDC::~CWindowDC() { ::ReleaseDC(m_hWndDC, Detach()); }

CClientDC::CClientDC(CWnd* wnd) : m_hWndDC(wnd ? wnd->m_hWnd : NULL) { Attach(::GetDC(m_hWndDC)); }

CClientDC::~CClientDC() { ::ReleaseDC(m_hWndDC, Detach()); }
