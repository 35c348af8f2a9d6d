// The card dialog: the caption setting, the keystroke routing into the entry and the hand-over.
#include "SwipeCardDlg.h"

#include <stdio.h>
#include <string.h>

#include "CfgFile.h"
#include "CfgProfile.h"
#include "EngineCfg.h"
#include "EngineIds.h"
#include "Input.h"
#include "NoteLog.h"
#include "Paths.h"

namespace {

// A typed or scanned character arrives as WM_CHAR in CSwipeEdit, which passes it to OnEntryChar;
// the entry rules change m_entry and ShowEntry writes the result back into the edit. m_entry is
// the real text and the edit only a picture of it, so text put into the control alone would never
// reach gszSwipeTrack2. OnShowWindow starts each showing with an empty entry, and OnOK copies the
// entry out before clearing it.
const char kTag[] = "SALE";
const char kCaptionCard[] = "请输入卡号/扫描条码";
const char kCaptionAll[] = "请刷卡/扫描条码/输入卡号/手机号";

// Keys with which an edit changes or copies its text without a character message.
bool IsClipboardKey(UINT vk) {
  if (vk == VK_DELETE || vk == VK_INSERT) return true;  // Delete, Shift+Delete, Shift+Insert, Ctrl+Insert
  bool ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
  return ctrl && (vk == 'C' || vk == 'X' || vk == 'V' || vk == 'Z');
}

}  // namespace

LRESULT CSwipeEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CHAR:
      if (m_pOwner) m_pOwner->OnEntryChar((unsigned int)wParam);
      // Returning without CEdit keeps the control from inserting the character a second time
      // beside what ShowEntry writes.
      return 0;
    case WM_PASTE:
    case WM_CUT:
    case WM_COPY:
    case WM_CLEAR:
    case WM_UNDO:
    case EM_UNDO:
    case WM_CONTEXTMENU:
      return 0;
    case WM_KEYDOWN:
      if (IsClipboardKey((UINT)wParam)) return 0;
      break;
    default:
      break;
  }
  return CEdit::WindowProc(message, wParam, lParam);
}

BEGIN_MESSAGE_MAP(CSwipeCardDlg, CSkinDialog)
  ON_WM_SHOWWINDOW()
END_MESSAGE_MAP()

CSwipeCardDlg::CSwipeCardDlg(CWnd* parent) : CSkinDialog(IDD_SWIPE_CARD, parent) {
  SwipeEntryClear(&m_entry);
  m_editCard.m_pOwner = this;
  m_font.CreateFont(22, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                    CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "黑体");
}

CSwipeCardDlg::~CSwipeCardDlg() {}

void CSwipeCardDlg::DoDataExchange(CDataExchange* dx) {
  CSkinDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_SWIPE_EDIT, m_editCard);
}

BOOL CSwipeCardDlg::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  m_editCard.SetFont(&m_font);
  m_editCard.LimitText(SWIPE_EDIT_MAX);
  ApplyCaptionSetting();
  return TRUE;
}

void CSwipeCardDlg::ApplyCaptionSetting() {
  char value[256] = "";
  if (GetCfgItemN(gsPOSINI, "TERMINF", "SWIPE_VIEW_DLG", value, sizeof value) != 0) {
    LOG_ERROR(kTag, "Read setbench.ini  failed[%s]", "读取setbench.ini配置文件配置参数SWIPE_VIEW_DLG失败");
    if (WriteCfgProfileString(gsPOSINI, "TERMINF", "SWIPE_VIEW_DLG", "0") == 0) {
      LOG_INFO(kTag, "增加刷卡界面标题显示项成功,初始值0!");
    } else {
      LOG_ERROR(kTag, "增加刷卡界面标题显示项失败!");
    }
    // The dialog goes on with mode 0 whether or not the key could be added.
    strcpy(value, "0");
  }
  int mode = CfgDecimal(value);
  if (mode == 0) {
    SetWindowText(kCaptionCard);
  } else if (mode == 1) {
    // Any other number leaves the caption as it was.
    SetWindowText(kCaptionAll);
  }
}

BOOL CSwipeCardDlg::PreTranslateMessage(MSG* msg) {
  // Only queued messages pass through here; sent ones such as WM_PASTE do not, which is why
  // CSwipeEdit::WindowProc refuses them itself.
  if (msg->hwnd == m_editCard.m_hWnd) {
    switch (msg->message) {
      case WM_CONTEXTMENU:
      case WM_MOUSEMOVE:
      case WM_RBUTTONDOWN:
      case WM_RBUTTONUP:
      case WM_RBUTTONDBLCLK:
        return TRUE;
      case WM_KEYDOWN:
      case WM_SYSKEYDOWN:
        if (IsClipboardKey((UINT)msg->wParam)) return TRUE;
        break;
      default:
        break;
    }
  }
  return CSkinDialog::PreTranslateMessage(msg);
}

void CSwipeCardDlg::OnShowWindow(BOOL show, UINT status) {
  CSkinDialog::OnShowWindow(show, status);
  if (!show) return;
  SwipeEntryClear(&m_entry);
  ShowEntry();
  m_editCard.SetFocus();
}

void CSwipeCardDlg::OnEntryChar(unsigned int ch) {
  int start = 0, end = 0;
  m_editCard.GetSel(start, end);
  // The caret is read from the control because arrow keys and clicks move it without touching
  // m_entry.
  if (SwipeEntryKey(&m_entry, start, ch)) ShowEntry();
}

void CSwipeCardDlg::ShowEntry() {
  char shown[SWIPE_ENTRY_MAX + 1];
  SwipeEntryShown(&m_entry, shown);
  m_editCard.SetWindowText(shown);
  // SetWindowText puts the caret back at the start, so it is set again afterwards.
  m_editCard.SetSel(m_entry.caret, m_entry.caret);
}

void CSwipeCardDlg::OnOK() {
  // An empty entry also ends with IDOK and leaves gszSwipeTrack2 all zero.
  size_t n = strnlen(m_entry.text, SWIPE_ENTRY_MAX);
  memset(gszSwipeTrack2, 0, sizeof gszSwipeTrack2);
  if (n >= 1) memcpy(gszSwipeTrack2, m_entry.text, n);
  SwipeEntryClear(&m_entry);
  EndDialog(IDOK);
}
