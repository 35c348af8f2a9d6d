// The main window's construction, message map and start-up sequence, and the pre-translation
// that routes Enter, the hotkeys and a queued WM_CLOSE.
#include "RudIriDlg.h"

#include <string.h>

#include "CashdeskGlobals.h"
#include "CfgFile.h"
#include "NoteLog.h"
#include "UiWipe.h"
#include "resource.h"

namespace {

// Construction registers the window class, loads the icon, accelerators and fonts, and clears the
// shared flags. OnInitDialog then runs start-up as a fixed chain in which a failed check ends the
// process. Settings read early steer later steps: giRunMode decides whether the register's request
// is fetched and its timer set. Once the window runs, PreTranslateMessage sees queued messages
// before the controls do and takes Enter and the hotkeys for the window.
const char kWindowClass[] = "CRudIriDlg";

// The button of each function section, in section order (the order of m_btn).
const int kButtonIds[CRudIriDlg::kSlots] = {
    IDC_BTN_CONSUME, IDC_BTN_BALANCE,      IDC_BTN_SIGN_IN, IDC_BTN_SIGN_OUT, IDC_BTN_REPRINT,
    IDC_BTN_SETTLE,  IDC_BTN_TRACE,        IDC_BTN_SUM,     IDC_BTN_SETTLE_PRINT, IDC_BTN_UNDO,
    IDC_BTN_REFUND,  IDC_BTN_RECHARGE,     IDC_BTN_EXCHANGE, IDC_BTN_SELF_CHECKING, IDC_BTN_MANAGEMENT};

// The template names this class: the dialog class under another name.
void RegisterWindowClass() {
  WNDCLASSA wc = {};
  // Starting from the system's dialog class keeps its window procedure and extra bytes, which the
  // dialog manager relies on. Just the instance and the name are replaced below.
  if (!::GetClassInfoA(AfxGetInstanceHandle(), "#32770", &wc)) {
    LOG_ERROR(kViewTag, "the dialog class cannot be read, error %lu", (unsigned long)::GetLastError());
    return;
  }
  wc.hInstance = AfxGetInstanceHandle();
  wc.lpszClassName = kWindowClass;
  if (!AfxRegisterClass(&wc)) LOG_ERROR(kViewTag, "class %s cannot be registered", kWindowClass);
}

void MakeFont(CFont& font, int height, int weight, BYTE charset, const char* face) {
  font.CreateFont(height, 0, 0, 0, weight, FALSE, FALSE, FALSE, charset, 0, 0, 0, 0, face);
}

}  // namespace

BEGIN_MESSAGE_MAP(CRudIriDlg, CDialog)
  ON_WM_SYSCOMMAND()
  ON_WM_PAINT()
  ON_WM_QUERYDRAGICON()
  ON_WM_CTLCOLOR()
  ON_WM_MOUSEMOVE()
  ON_WM_NCCALCSIZE()
  ON_WM_NCPAINT()
  ON_WM_NCACTIVATE()
  ON_WM_NCMOUSEMOVE()
  ON_WM_NCLBUTTONDOWN()
  ON_WM_NCLBUTTONUP()
  ON_WM_DESTROY()
  ON_WM_TIMER()
  ON_EN_SETFOCUS(IDC_STATUS, OnSetfocusStatus)
  ON_EN_KILLFOCUS(IDC_STATUS, OnKillfocusStatus)
  ON_EN_CHANGE(IDC_PASSWORD, OnChangePassword)
  ON_COMMAND(ID_SELF_CHECKING_HOTKEY, OnSelfCheckHotkey)
  ON_COMMAND(ID_MANAGEMENT_HOTKEY, OnManagementHotkey)
  ON_BN_CLICKED(IDC_BTN_CONSUME, OnConsume)
  ON_BN_CLICKED(IDC_BTN_BALANCE, OnBalance)
  ON_BN_CLICKED(IDC_BTN_SIGN_IN, OnSignIn)
  ON_BN_CLICKED(IDC_BTN_SIGN_OUT, OnSignOut)
  ON_BN_CLICKED(IDC_BTN_REPRINT, OnReprint)
  ON_BN_CLICKED(IDC_BTN_SETTLE, OnSettle)
  ON_BN_CLICKED(IDC_BTN_TRACE, OnTrace)
  ON_BN_CLICKED(IDC_BTN_SUM, OnSum)
  ON_BN_CLICKED(IDC_BTN_SETTLE_PRINT, OnSettlePrint)
  ON_BN_CLICKED(IDC_BTN_UNDO, OnUndo)
  ON_BN_CLICKED(IDC_BTN_REFUND, OnRefund)
  ON_BN_CLICKED(IDC_BTN_RECHARGE, OnRecharge)
  ON_BN_CLICKED(IDC_BTN_EXCHANGE, OnExchange)
  ON_BN_CLICKED(IDC_BTN_SELF_CHECKING, OnSelfChecking)
  ON_BN_CLICKED(IDC_BTN_MANAGEMENT, OnManagement)
END_MESSAGE_MAP()

CRudIriDlg::CRudIriDlg(CWnd* parent)
    : CDialog(IDD_RUDIRI_DIALOG, parent),
      m_bSignedOn(0),
      m_hIcon(NULL),
      m_hAccel(NULL),
      m_crText(0x4D4D4D),
      m_crBack(0xE0E0E0),
      m_nCaptionHeight(39),
      m_nCaptionHover(HOVER_NONE),
      m_oldSelected(),
      m_captionPictures{{IDB_CAPTION_LOGO, &m_bmpLogo, &m_dcLogo, &m_oldSelected[0]},
                        {IDB_BACKDROP, &m_bmpBackdrop, &m_dcBackdrop, &m_oldSelected[1]},
                        {IDB_CLOSE, &m_bmpClose, &m_dcClose, &m_oldSelected[2]},
                        {IDB_CLOSE_HOVER, &m_bmpCloseHover, &m_dcCloseHover, &m_oldSelected[3]},
                        {IDB_MINIMIZE, &m_bmpMinimize, &m_dcMinimize, &m_oldSelected[4]},
                        {IDB_MINIMIZE_HOVER, &m_bmpMinimizeHover, &m_dcMinimizeHover, &m_oldSelected[5]}},
      // Every look copies a 16-pixel block; the minimise button's hover picture is drawn again at
      // every move over it.
      m_titleButtonTable{{HOVER_CLOSE, &m_rcClose, &m_dcClose, &m_dcCloseHover, 16, 16, false},
                         {HOVER_MINIMIZE, &m_rcMinimize, &m_dcMinimize, &m_dcMinimizeHover, 16, 16, true}},
      m_titleButtons(this, m_titleButtonTable, 2),
      m_nid(),
      m_bTrayAdded(false) {
  // Must happen before the dialog is created: the template asks for this class, and creation fails
  // while it is unregistered.
  RegisterWindowClass();
  m_hIcon = ::LoadIconA(AfxGetInstanceHandle(), MAKEINTRESOURCEA(IDR_MAINFRAME));
  m_hAccel = ::LoadAcceleratorsA(AfxGetInstanceHandle(), MAKEINTRESOURCEA(IDR_ACCELERATOR));
  MakeFont(m_fontLabel, 22, 600, DEFAULT_CHARSET, "仿宋_GB2312");
  MakeFont(m_fontChoose, 20, 500, DEFAULT_CHARSET, "仿宋_GB2312");
  MakeFont(m_fontButton, 23, 551, GB2312_CHARSET, "仿宋_GB2312");
  MakeFont(m_fontEdit, 25, 400, ANSI_CHARSET, "MS Sans Serif");
  MakeFont(m_fontStatus, 20, 600, DEFAULT_CHARSET, "MS Sans Serif");
  MakeFont(m_fontCaption, 16, 600, DEFAULT_CHARSET, "宋体");
  m_brCaption.CreateSolidBrush(0xBABABA);
  m_brBack.CreateSolidBrush(m_crBack);
  // These flags are globals rather than members, so they are reset here for the new window.
  gbClosedExternally = 0;
  gbRequestTimerFired = 0;
  gbCodePreset = 0;
  gbStatusFocus = 0;
  gbStatusHover = 0;
  // Until InitFunctionButtons fills the grid, each position has a null handler and is hidden and
  // disabled; the CString arrays start empty by themselves.
  for (int i = 0; i < kSlots; ++i) {
    m_pfnSlotHandler[i] = nullptr;
    m_bSlotBeforeSignIn[i] = 0;
    m_bSlotVisible[i] = 0;
    m_bSlotEnabled[i] = 0;
  }
}

CRudIriDlg::~CRudIriDlg() {
  // Done here because the member's own destructor, which releases the buffer, runs after this
  // body.
  WipeString(m_strPassword);
  if (m_hAccel) ::DestroyAcceleratorTable(m_hAccel);
}

void CRudIriDlg::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  // kButtonIds and m_btn share the index, so a reordering of one must be made in the other.
  for (int i = 0; i < kSlots; ++i) DDX_Control(dx, kButtonIds[i], m_btn[i]);
  DDX_Control(dx, IDC_STATUS, m_editStatus);
  // All five texts move together in an UpdateData call. Code that changes one member and calls
  // UpdateData(FALSE) also rewrites the other boxes from their members, so typed text must be read
  // first.
  DDX_Text(dx, IDC_OPERATOR, m_strOperator);
  DDX_Text(dx, IDC_PASSWORD, m_strPassword);
  DDX_Text(dx, IDC_FUNCTION, m_strFunction);
  DDX_Text(dx, IDC_COUNTER_NO, m_strCounterNo);
  DDX_Text(dx, IDC_AMOUNT, m_strAmount);
}

BOOL CRudIriDlg::OnInitDialog() {
  CDialog::OnInitDialog();

  SkinCaptionWindowSetUp(this, m_hIcon, IDS_ABOUTBOX, IDM_ABOUTBOX);
  LoadCaptionBitmaps();
  // The order matters from here: the settings are read through the paths built first, and
  // LoadServiceLibraries needs giRunMode to know whether GetTradeInfo must be bound.
  BuildPaths();
  ReadStartupSettings();
  AddTrayIcon();
  LoadServiceLibraries();

  LOG_DEBUG(kViewTag, "call UpdateParam");
  // No null test is needed, since LoadServiceLibraries ends the process when UpdateParam cannot be
  // bound. A result other than 0 is logged and ends the program without a message box.
  int updated = gpfnUpdateParam();
  if (updated != 0) {
    LOG_ERROR(kViewTag, "UpdateParam: = [%d]", updated);
    EndQuietly();
  }
  CheckHostkeepService();

  // Comes after the library, update and service checks, so a start that ends in one of them does
  // not reach this write.
  if (SetCfgItem(gszConfigFile, "TERMINF", "KIVO_ISOPEN", "1") < 0)
    Refuse("设置setbench.ini配置文件配置参数KIVO_ISOPEN开启状态失败!", "提示");

  // Has to precede the operator copy and the request step, both of which use this record.
  memset(&gTradeRequest, 0, sizeof gTradeRequest);
  char oper[CFG_MAX_VALUE + 3] = "";
  if (GetCfgItemN(gszConfigFile, "TERMINF", "gsaOper", oper, sizeof oper) != 0) oper[0] = '\0';
  m_strOperator = oper;
  if (!m_strOperator.IsEmpty()) {
    UpdateData(FALSE);
    // The field is filled without a terminator. A shorter name is followed by the zeros of the
    // memset, a longer one is cut at the field's size.
    memcpy(gTradeRequest.CasherNo, oper, strnlen(oper, sizeof gTradeRequest.CasherNo));
  }

  // The -1 stays in place outside request mode, and a failed request also gives a value other than
  // 0, so neither shows the request fields or starts the timer.
  int requestResult = -1;
  if (giRunMode == 2) requestResult = RunRequestStep();

  SetWindowPos(&wndTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  InitFunctionButtons();

  if (giRunMode == 2 && requestResult == 0) {
    const int fields[] = {IDC_COUNTER_LABEL, IDC_COUNTER_NO, IDC_AMOUNT_LABEL, IDC_AMOUNT};
    for (int id : fields)
      if (CWnd* w = GetDlgItem(id)) w->ShowWindow(SW_SHOW);
    // WM_TIMER arrives through the message queue, so the requested function starts after this
    // method has returned and the button grid is filled.
    SetTimer(kRequestTimer, kRequestTimerMs);
  }
  return TRUE;
}

BOOL CRudIriDlg::PreTranslateMessage(MSG* msg) {
  // A WM_CLOSE sent directly never passes through here, which is how a posted one is told apart.
  // The handle test leaves out closes meant for child windows. The message is noted, not consumed,
  // and still goes on to close the window.
  if (msg->message == WM_CLOSE && msg->hwnd == m_hWnd) {
    NoteExternalClose();
    return CDialog::PreTranslateMessage(msg);
  }
  // Consumed before the base class sees it; otherwise the dialog manager would turn Enter into a
  // press of the default button.
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) {
    OnEnter();
    return TRUE;
  }
  // Accelerators get the key before the dialog manager can use it. WM_SYSKEYDOWN is included for
  // combinations with Alt. A translated key arrives as WM_COMMAND at the ON_COMMAND entries, and
  // TRUE keeps it from the focused control as well.
  if ((msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN) && m_hAccel &&
      ::TranslateAcceleratorA(m_hWnd, m_hAccel, msg))
    return TRUE;
  return CDialog::PreTranslateMessage(msg);
}
