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
      m_oldCloseHover(NULL),
      m_captionPictures{{IDB_TITLE_MARK, &m_bmpMark, &m_dcMark, &m_oldMark},
                        {IDB_CLOSE_NORMAL, &m_bmpClose, &m_dcClose, &m_oldClose},
                        {IDB_CLOSE_HOVER, &m_bmpCloseHover, &m_dcCloseHover, &m_oldCloseHover}},
      m_closeButton{CLOSE_HOVER, &m_rcClose, &m_dcClose, &m_dcCloseHover, kCloseSize, kClosePressed, false},
      m_titleButtons(this, &m_closeButton, 1) {
  m_fontTitle.CreateFont(16, 0, 0, 0, 600, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                         CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, "宋体");
  m_fontButton.CreateFont(22, 0, 0, 0, 551, FALSE, FALSE, FALSE, GB2312_CHARSET, OUT_DEFAULT_PRECIS,
                          CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, "仿宋_GB2312");
  m_brCaption.CreateSolidBrush(RGB(186, 186, 186));
  m_brFrame.CreateSolidBrush(RGB(224, 224, 224));
  m_hIcon = ::LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDI_TOOL));
}

CToolDlg::~CToolDlg() { SkinReleaseCaptionPictures(m_captionPictures, kCaptionPictures); }

void CToolDlg::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_BTN_OK, m_btnOk);
  DDX_Control(dx, IDC_BTN_CANCEL, m_btnCancel);
  DDX_Control(dx, IDC_TAB, m_tab);
}

BOOL CToolDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SkinCaptionWindowSetUp(this, m_hIcon, IDS_ABOUTBOX, IDM_ABOUTBOX);
  SkinLoadCaptionPictures(this, m_captionPictures, kCaptionPictures, kTag, "bitmap");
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

void CToolDlg::OnDestroy() {
  SkinReleaseCaptionPictures(m_captionPictures, kCaptionPictures);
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
  SkinDrawCaptionStrip(dc, CRect(0, 0, w, CAPTION_HEIGHT), m_brCaption, m_dcMark);
  SkinDrawCaptionTitle(dc, this, m_fontTitle, m_crTitle, kTitleMax);
  SkinFillFrameStrips(dc, w, h, CAPTION_HEIGHT, kFrame, m_brFrame);
  m_titleButtons.DrawNormal(&dc);
}

BOOL CToolDlg::OnNcActivate(BOOL) {
  OnNcPaint();
  return TRUE;
}

void CToolDlg::OnNcMouseMove(UINT hitTest, CPoint pt) {
  m_titleButtons.OnMouseMove(pt, &m_nCloseState);
  CDialog::OnNcMouseMove(hitTest, pt);
}

void CToolDlg::OnNcLButtonDown(UINT hitTest, CPoint pt) {
  if (m_titleButtons.OnButtonDown(pt) == CLOSE_HOVER) {
    // At once: the default handling would first track the button until it is released.
    OnCancel();
    return;
  }
  CDialog::OnNcLButtonDown(hitTest, pt);
}

void CToolDlg::OnNcLButtonUp(UINT hitTest, CPoint pt) {
  m_titleButtons.OnButtonUp(pt, &m_nCloseState);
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
