// The operator dialog: the look of each step, the minimum entry, and the step run on Enter.
#include "OperDlg.h"

#include "BackOfficeIds.h"
#include "CashdeskGlobals.h"
#include "OperSteps.h"
#include "UiWipe.h"

namespace {

// Shows one maintenance step as a dialog with a single entry and runs that step when Enter is
// pressed. OnInitDialog picks the texts, the length limit and the masking by gnOperDlgMode, which
// the caller must set before DoModal. PreTranslateMessage then passes the entry to RunOperStep,
// whose outcome the caller reads from gszOperResult after the dialog has closed. Entries can be
// passwords, so the member holding them is wiped between runs and at destruction.
struct ModeLook {
  const char* caption;
  const char* prompt;
  int limit;      // characters the edit takes
  bool masked;    // shown as "*"
};
// Indexed by the OPER_MODE_ values, so the order must match them: mode 5, OPER_MODE_CHANGE_NEW,
// takes the sixth entry, four masked characters.
const ModeLook kLooks[] = {
    {"增加操作员", "请输入操作员号:", 2, false}, {"删除操作员", "请输入操作员号:", 2, false},
    {"查询操作员", "请输入操作员号:", 2, false}, {"操作员改密", "请输入操作员号:", 2, false},
    {"操作员改密", "请输入原密码:", 4, true},    {"操作员改密", "请输入新密码:", 4, true},
    {"操作员改密", "重新输入新密码:", 4, true},  {"主管改密", "请输入新密码:", 6, true},
    {"主管改密", "重新输入新密码:", 6, true},
};

// The steps after which the edit starts empty again.
bool EmptiesEdit(int mode) {
  // These are the steps with a successor in their chain.
  return mode == OPER_MODE_CHANGE_NUMBER || mode == OPER_MODE_CHANGE_OLD || mode == OPER_MODE_CHANGE_NEW ||
         mode == OPER_MODE_SUPER_NEW;
}

}  // namespace

BEGIN_MESSAGE_MAP(COperDlg, CSkinDialog)
  ON_EN_SETFOCUS(IDC_OPER_EDIT, OnEditFocus)
  ON_EN_KILLFOCUS(IDC_OPER_EDIT, OnEditFocus)
END_MESSAGE_MAP()

COperDlg::COperDlg(CWnd* parent) : CSkinDialog(IDD_OPER, parent) {
  // A chain cancelled at its first step then reports an empty text and not the outcome of an
  // earlier one.
  gszOperResult[0] = '\0';
  m_fontPrompt.CreateFont(20, 0, 0, 0, 600, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                          CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "宋体");
  m_fontHint.CreateFont(22, 0, 0, 0, 100, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                        CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "MS Sans Serif");
  m_fontEdit.CreateFont(26, 0, 0, 0, 600, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                        CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "宋体");
}

COperDlg::~COperDlg() { WipeString(m_strEntered); }

void COperDlg::DoDataExchange(CDataExchange* dx) {
  CSkinDialog::DoDataExchange(dx);
  DDX_Text(dx, IDC_OPER_EDIT, m_strEntered);
}

BOOL COperDlg::OnInitDialog() {
  // This must precede the base call, as MFC loads the edit from this member while initialising the
  // dialog.
  WipeString(m_strEntered);  // each run of the object starts with an empty entry
  CSkinDialog::OnInitDialog();
  CWnd* prompt = GetDlgItem(IDC_OPER_PROMPT);
  CWnd* hint = GetDlgItem(IDC_OPER_HINT);
  CWnd* view = GetDlgItem(IDC_OPER_VIEW);
  CEdit* edit = (CEdit*)GetDlgItem(IDC_OPER_EDIT);
  if (!prompt || !hint || !view || !edit) return TRUE;
  prompt->SetFont(&m_fontPrompt);
  hint->SetFont(&m_fontHint);
  edit->SetFont(&m_fontEdit);
  prompt->ShowWindow(SW_SHOW);
  edit->ShowWindow(SW_SHOW);
  hint->ShowWindow(SW_SHOW);
  view->ShowWindow(SW_HIDE);
  int mode = gnOperDlgMode;
  if (mode < 0 || mode > OPER_MODE_SUPER_AGAIN) return TRUE;  // the template's texts
  const ModeLook& look = kLooks[mode];
  SetWindowText(look.caption);
  prompt->SetWindowText(look.prompt);
  hint->SetWindowText(mode == OPER_MODE_VIEW ? "查看完成请按确认键继续" : "输入完成请按确认键继续");
  edit->SetLimitText((UINT)look.limit);
  edit->SetPasswordChar(look.masked ? '*' : 0);
  if (mode == OPER_MODE_VIEW) {
    edit->ShowWindow(SW_HIDE);
    view->ShowWindow(SW_SHOW);
  }
  return TRUE;
}

BOOL COperDlg::PreTranslateMessage(MSG* msg) {
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) {
    GetDlgItemText(IDC_OPER_EDIT, m_strEntered);
    int mode = gnOperDlgMode;
    // A short entry swallows the key and the dialog stays open: "123" for a four-character
    // password does nothing.
    if (m_strEntered.GetLength() < OperStepMinLength(mode)) return TRUE;
    RunOperStep(gszOperFile, mode, m_strEntered);
    // The edit is emptied as well as the member, since the data exchange on closing would copy its
    // text back. Enter then goes on to the base class.
    if (EmptiesEdit(mode)) {
      WipeString(m_strEntered);
      SetDlgItemText(IDC_OPER_EDIT, "");
    }
  }
  return CSkinDialog::PreTranslateMessage(msg);
}

// Gaining and losing the focus both repaint the area of the parent that the edit occupies.
void COperDlg::OnEditFocus() {
  CWnd* edit = GetDlgItem(IDC_OPER_EDIT);
  if (!edit) return;
  CRect rc;
  edit->GetWindowRect(&rc);
  ScreenToClient(&rc);
  InvalidateRect(&rc);
}
