// The main dialog: its own caption and close box, the tab notifications, the keys and the OK
// sequence (save all pages, then restart a running front end).
#include "ToolDlg.h"

#include "AboutDlg.h"
#include "FrontEndRestart.h"
#include "NoteLog.h"
#include "SetbenchIds.h"
#include "SkinFrame.h"

namespace {

const char kTag[] = "TOOL";
const int kCloseSize = 14;
const int kClosePressed = 16;
const int kMarkSize = 7;
const int kFrame = 3;
const int kTitleMax = 99;

}  // namespace

BEGIN_MESSAGE_MAP(CToolDlg, CDialog)
  ON_WM_SYSCOMMAND()
  ON_WM_PAINT()
  ON_WM_QUERYDRAGICON()
  ON_WM_DESTROY()
  ON_WM_NCCALCSIZE()
  ON_WM_NCPAINT()
  ON_WM_NCACTIVATE()
  ON_WM_NCMOUSEMOVE()
  ON_WM_NCLBUTTONDOWN()
  ON_WM_NCLBUTTONUP()
  ON_BN_CLICKED(IDC_BTN_OK, OnBtnOk)
  ON_BN_CLICKED(IDC_BTN_CANCEL, OnBtnCancel)
  ON_NOTIFY(TCN_SELCHANGE, IDC_TAB, OnSelchangeTab)
  ON_NOTIFY(TCN_KEYDOWN, IDC_TAB, OnKeydownTab)
  ON_NOTIFY(NM_RCLICK, IDC_TAB, OnRclickTab)
END_MESSAGE_MAP()

CToolDlg::CToolDlg(CWnd* parent)
    : CDialog(IDD_TOOL, parent),
      m_crButtonText(RGB(77, 77, 77)),
      m_crTitle(RGB(117, 117, 117)),
      m_hIcon(NULL),
      m_nCloseState(CLOSE_NORMAL),
      m_oldMark(NULL),
      m_oldClose(NULL),
      m_oldCloseHover(NULL) {
  m_fontTitle.CreateFont(16, 0, 0, 0, 600, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                         CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, "宋体");
  m_fontButton.CreateFont(22, 0, 0, 0, 551, FALSE, FALSE, FALSE, GB2312_CHARSET, OUT_DEFAULT_PRECIS,
                          CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, "仿宋_GB2312");
  m_brCaption.CreateSolidBrush(RGB(186, 186, 186));
  m_brFrame.CreateSolidBrush(RGB(224, 224, 224));
  m_hIcon = ::LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDI_TOOL));
}

CToolDlg::~CToolDlg() { ReleaseCaptionBitmaps(); }

void CToolDlg::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_BTN_OK, m_btnOk);
  DDX_Control(dx, IDC_BTN_CANCEL, m_btnCancel);
  DDX_Control(dx, IDC_TAB, m_tab);
}

BOOL CToolDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  CMenu* menu = GetSystemMenu(FALSE);
  CString about;
  if (menu && about.LoadString(IDS_ABOUTBOX) && !about.IsEmpty()) {
    menu->AppendMenu(MF_SEPARATOR);
    menu->AppendMenu(MF_STRING, IDM_ABOUTBOX, about);
  }
  SetIcon(m_hIcon, TRUE);
  SetIcon(m_hIcon, FALSE);
  LoadCaptionBitmaps();
  static const char* const kTabs[MyTabCtrl::PAGE_COUNT] = {"通讯管理", "商户管理", "系统管理", "功能管理"};
  for (int i = 0; i < MyTabCtrl::PAGE_COUNT; ++i) m_tab.InsertItem(i, kTabs[i]);
  m_tab.InitPages();
  SetWindowPos(&wndTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  for (CSkinButton* b : {&m_btnOk, &m_btnCancel}) {
    b->SetButtonFont(&m_fontButton);
    b->SetTextColor(m_crButtonText);
  }
  SetDefID(IDC_BTN_OK);
  return TRUE;
}

void CToolDlg::LoadCaptionBitmaps() {
  CWindowDC dc(this);
  struct {
    CBitmap* bmp;
    CDC* mem;
    HGDIOBJ* old;
    UINT id;
  } const pictures[] = {{&m_bmpMark, &m_dcMark, &m_oldMark, IDB_TITLE_MARK},
                        {&m_bmpClose, &m_dcClose, &m_oldClose, IDB_CLOSE_NORMAL},
                        {&m_bmpCloseHover, &m_dcCloseHover, &m_oldCloseHover, IDB_CLOSE_HOVER}};
  for (const auto& p : pictures) {
    if (!p.bmp->LoadBitmap(p.id) || !p.mem->CreateCompatibleDC(&dc)) {
      LOG_ERROR(kTag, "bitmap %u cannot be loaded", p.id);
      continue;
    }
    *p.old = p.mem->SelectObject(p.bmp);
  }
}

void CToolDlg::ReleaseCaptionBitmaps() {
  struct {
    CBitmap* bmp;
    CDC* mem;
    HGDIOBJ* old;
  } const pictures[] = {{&m_bmpMark, &m_dcMark, &m_oldMark},
                        {&m_bmpClose, &m_dcClose, &m_oldClose},
                        {&m_bmpCloseHover, &m_dcCloseHover, &m_oldCloseHover}};
  for (const auto& p : pictures) {
    if (p.mem->m_hDC && *p.old) p.mem->SelectObject(*p.old);
    *p.old = NULL;
    p.mem->DeleteDC();
    p.bmp->DeleteObject();
  }
}

void CToolDlg::OnDestroy() {
  ReleaseCaptionBitmaps();
  CDialog::OnDestroy();
}

BOOL CToolDlg::PreTranslateMessage(MSG* msg) {
  // Enter on "取消" cancels; anywhere else on the dialog it presses the default "确认" (the
  // pages eat theirs before this). Done here, since Wine's dialog manager does not press an
  // owner-drawn default button.
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN && m_btnCancel.m_hWnd) {
    if (::GetFocus() == m_btnCancel.m_hWnd)
      OnCancel();
    else
      OnBtnOk();
    return TRUE;
  }
  return CDialog::PreTranslateMessage(msg);
}

void CToolDlg::OnSysCommand(UINT id, LPARAM lParam) {
  if ((id & 0xFFF0) == IDM_ABOUTBOX) {
    CAboutDlg about;
    about.DoModal();
    return;
  }
  CDialog::OnSysCommand(id, lParam);
}

void CToolDlg::OnPaint() {
  if (IsIconic()) {
    CPaintDC dc(this);
    SendMessage(WM_ICONERASEBKGND, (WPARAM)dc.GetSafeHdc(), 0);
    CRect rc;
    GetClientRect(&rc);
    int cx = ::GetSystemMetrics(SM_CXICON), cy = ::GetSystemMetrics(SM_CYICON);
    ::DrawIcon(dc, (rc.Width() - cx + 1) / 2, (rc.Height() - cy + 1) / 2, m_hIcon);
    return;
  }
  CPaintDC dc(this);
  CRect rc;
  GetClientRect(&rc);
  dc.FillRect(&rc, &m_brFrame);
}

HCURSOR CToolDlg::OnQueryDragIcon() { return (HCURSOR)m_hIcon; }

// ---- the caption

LRESULT CToolDlg::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The painted caption and frame are the only ones (SkinFrame.h): no system caption to reserve
  // room for, and the whole painted strip answers as caption, close box included.
  if (message == WM_NCCREATE) SkinDropSystemFrame(m_hWnd);
  if (message == WM_NCHITTEST) {
    POINT screen = {(short)LOWORD(lParam), (short)HIWORD(lParam)};
    return SkinHitTest(m_hWnd, screen, CAPTION_HEIGHT);
  }
  return CDialog::DefWindowProc(message, wParam, lParam);
}

void CToolDlg::OnNcCalcSize(BOOL calcValidRects, NCCALCSIZE_PARAMS* params) {
  // params->rgrc[0] is also the whole RECT when calcValidRects is FALSE.
  int width = params->rgrc[0].right - params->rgrc[0].left;
  SkinApplyInsets(params, SkinFrameInsets{kFrame, CAPTION_HEIGHT, kFrame, kFrame});
  CDialog::OnNcCalcSize(calcValidRects, params);
  m_rcClose.SetRect(width - 30, 12, width - 16, 26);
}

void CToolDlg::OnNcPaint() {
  CWindowDC dc(this);
  if (!dc.m_hDC) return;
  CRect rw;
  GetWindowRect(&rw);
  int w = rw.Width(), h = rw.Height();
  CRect caption(0, 0, w, CAPTION_HEIGHT);
  dc.FillRect(&caption, &m_brCaption);
  if (m_dcMark.m_hDC) dc.BitBlt(10, 16, kMarkSize, kMarkSize, &m_dcMark, 0, 0, SRCCOPY);
  char title[kTitleMax + 1] = "";
  int n = GetWindowText(title, sizeof title);
  if (n > 0) {
    HGDIOBJ oldFont = dc.SelectObject(&m_fontTitle);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(m_crTitle);
    dc.TextOut(25, 10, title, n);
    if (oldFont) dc.SelectObject(oldFont);
  }
  CRect left(0, CAPTION_HEIGHT, kFrame, h), right(w - kFrame, CAPTION_HEIGHT, w, h), bottom(0, h - kFrame, w, h);
  dc.FillRect(&left, &m_brFrame);
  dc.FillRect(&right, &m_brFrame);
  dc.FillRect(&bottom, &m_brFrame);
  DrawClose(&dc, &m_dcClose, kCloseSize);
}

BOOL CToolDlg::OnNcActivate(BOOL) {
  OnNcPaint();
  return TRUE;
}

void CToolDlg::DrawClose(CDC* dc, CDC* picture, int size) {
  if (dc && picture->m_hDC) dc->BitBlt(m_rcClose.left, m_rcClose.top, size, size, picture, 0, 0, SRCCOPY);
}

CPoint CToolDlg::ToWindow(CPoint screen) const {
  CRect rw;
  GetWindowRect(&rw);
  return CPoint(screen.x - rw.left, screen.y - rw.top);
}

void CToolDlg::OnNcMouseMove(UINT hitTest, CPoint pt) {
  bool inside = m_rcClose.PtInRect(ToWindow(pt)) != FALSE;
  if (inside && m_nCloseState != CLOSE_HOVER) {
    CWindowDC dc(this);
    DrawClose(&dc, &m_dcCloseHover, kCloseSize);
    m_nCloseState = CLOSE_HOVER;
  } else if (!inside && m_nCloseState == CLOSE_HOVER) {
    CWindowDC dc(this);
    DrawClose(&dc, &m_dcClose, kCloseSize);
    m_nCloseState = CLOSE_NORMAL;
  }
  CDialog::OnNcMouseMove(hitTest, pt);
}

void CToolDlg::OnNcLButtonDown(UINT hitTest, CPoint pt) {
  if (m_rcClose.PtInRect(ToWindow(pt))) {
    {
      CWindowDC dc(this);
      DrawClose(&dc, &m_dcClose, kClosePressed);
    }
    // At once: the default handling would first track the button until it is released.
    OnCancel();
    return;
  }
  {
    CWindowDC dc(this);
    DrawClose(&dc, &m_dcClose, kCloseSize);
  }
  CDialog::OnNcLButtonDown(hitTest, pt);
}

void CToolDlg::OnNcLButtonUp(UINT hitTest, CPoint pt) {
  bool inside = m_rcClose.PtInRect(ToWindow(pt)) != FALSE;
  {
    CWindowDC dc(this);
    DrawClose(&dc, inside ? &m_dcCloseHover : &m_dcClose, kCloseSize);
  }
  m_nCloseState = inside ? CLOSE_HOVER : CLOSE_NORMAL;
  CDialog::OnNcLButtonUp(hitTest, pt);
}

// ---- buttons and tabs

void CToolDlg::OnBtnOk() {
  if (m_tab.SaveAllParams() != 0) return;
  RestartFrontEnd();
}

void CToolDlg::OnBtnCancel() { OnCancel(); }

void CToolDlg::OnSelchangeTab(NMHDR*, LRESULT* result) {
  m_tab.ShowPage(m_tab.GetCurSel());
  *result = 0;
}

void CToolDlg::OnKeydownTab(NMHDR* nm, LRESULT* result) {
  *result = 0;
  if (((NMTCKEYDOWN*)nm)->wVKey != VK_DOWN || !m_tab.HasPages()) return;
  static const int kFirstField[MyTabCtrl::PAGE_COUNT] = {IDC_HOST_IP, IDC_MCHT_ID, IDC_PRINT_MODE, 0};
  int sel = m_tab.GetCurSel();
  if (sel < 0 || sel >= MyTabCtrl::PAGE_COUNT || !kFirstField[sel]) return;
  CWnd* field = m_tab.Page(sel)->GetDlgItem(kFirstField[sel]);
  if (field) field->SetFocus();
}

void CToolDlg::OnRclickTab(NMHDR*, LRESULT* result) { *result = 0; }
