// The amount entry: every key typed into the edit reaches the dialog's own handlers first, which
// keep the keys and the shown amount; each change of the edit writes the shown amount back, so
// only digits, "." and Backspace ever change what the edit holds.
#include "AmountInputDlg.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "SharedDlgIds.h"

namespace {
// A text such as "12345678.90" is full; OnChar then ignores further digits.
const int kShownFull = 11;  // eight digits, the point and the fen

void AppendKey(char* keys, char ch) {
  size_t n = strnlen(keys, AMOUNT_TEXT_BUF - 1);
  if (n + 1 < AMOUNT_TEXT_BUF) {
    keys[n] = ch;
    keys[n + 1] = '\0';
  }
}
}  // namespace

BEGIN_MESSAGE_MAP(CAmountInputDlg, CSkinDialog)
  ON_WM_SHOWWINDOW()
  ON_CONTROL_RANGE(EN_CHANGE, 0, 0xFFFF, OnChangeControl)
  ON_WM_KEYUP()
  ON_WM_KEYDOWN()
  ON_WM_CHAR()
END_MESSAGE_MAP()

CAmountInputDlg::CAmountInputDlg(UINT templateId, UINT editId, CWnd* parent)
    : CSkinDialog(templateId, parent), m_nEditId(editId) {
  m_font.CreateFont(18, 0, 0, 0, 600, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                    CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "宋体");
}

CAmountInputDlg::~CAmountInputDlg() {}

void CAmountInputDlg::DoDataExchange(CDataExchange* dx) {
  CSkinDialog::DoDataExchange(dx);
  // MFC wants DDV_MaxChars directly after the DDX_Text of the same control, so keep these lines in
  // this order.
  DDX_Control(dx, (int)m_nEditId, m_editAmount);
  DDX_Text(dx, (int)m_nEditId, m_strAmount);
  DDV_MaxChars(dx, m_strAmount, AMOUNT_SHOWN_MAX);
}

BOOL CAmountInputDlg::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  // SetFont does not copy the font, so m_font is a member and lives as long as the controls that
  // use it.
  if (CWnd* prompt = GetDlgItem(IDC_AMOUNT_PROMPT)) prompt->SetFont(&m_font);
  if (m_editAmount.m_hWnd) m_editAmount.SetFont(&m_font);
  return TRUE;
}

// Sends the key to the dialog itself, whichever control has the focus, so OnChar updates the
// amount before the edit sees the key. The base class then lets the message go on, and the edit's
// own change ends in OnChangeAmount.
BOOL CAmountInputDlg::PreTranslateMessage(MSG* msg) {
  if (msg->message == WM_KEYDOWN || msg->message == WM_KEYUP || msg->message == WM_CHAR)
    SendMessage(msg->message, msg->wParam, msg->lParam);
  return CSkinDialog::PreTranslateMessage(msg);
}

void CAmountInputDlg::OnShowWindow(BOOL show, UINT status) {
  CSkinDialog::OnShowWindow(show, status);
  if (!show) return;
  char preset[AMOUNT_TEXT_BUF];
  snprintf(preset, sizeof preset, "%.*s", AMOUNT_TEXT_BUF - 1, gszInputAmount);
  // A text that does not start with a number gives 0 and takes the same path as an empty one. A
  // preset of "1234" fen is shown as "12.34".
  double fen = strtod(preset, NULL);
  if (fen == 0) {
    gszAmountKeys[0] = '\0';
    ShowAmount("");
  } else {
    char shown[40];
    snprintf(shown, sizeof shown, "%.2f", fen / 100);
    ShowAmount(shown);
  }
  if (m_editAmount.m_hWnd) {
    m_editAmount.SetSel(0, -1);
    m_editAmount.SetFocus();
  }
}

// The message map is static but the edit's id is known only at construction, so every EN_CHANGE
// arrives here and is compared at run time.
void CAmountInputDlg::OnChangeControl(UINT id) {
  if (id == m_nEditId) OnChangeAmount();
}

// Overwrites whatever the edit now holds with m_strAmount, so pasted text does not stay either.
void CAmountInputDlg::OnChangeAmount() { UpdateData(FALSE); }

void CAmountInputDlg::OnKeyUp(UINT ch, UINT repeat, UINT flags) { CSkinDialog::OnKeyUp(ch, repeat, flags); }

void CAmountInputDlg::OnKeyDown(UINT ch, UINT repeat, UINT flags) { CSkinDialog::OnKeyDown(ch, repeat, flags); }

// Typing 1, 2, 5 gives "0.01", then "0.012" reformatted to "0.12", then "0.125" reformatted to
// "1.25".
void CAmountInputDlg::OnChar(UINT ch, UINT, UINT) {
  if (ch == VK_RETURN) return;  // the default button confirms
  if (ch == VK_BACK) {
    size_t n = strnlen(gszAmountKeys, AMOUNT_TEXT_BUF - 1);
    // "12.34" loses its 4 and is reformatted to "1.23"; with no keys left the amount becomes
    // "0.00".
    gszAmountKeys[n > 0 ? n - 1 : 0] = '\0';
    FormatAmount(gszAmountKeys);
    ShowAmount(gszAmountKeys);
    return;
  }
  // Tested after Backspace, so a full amount can still be corrected.
  if (m_strAmount.GetLength() >= kShownFull) return;
  if (ch == '.') {
    // Every formatted amount has a point, so one is accepted only before the first digit.
    // FormatAmount drops it again: "." and then 5 give "0.05".
    if (m_strAmount.Find('.') >= 0) return;
    AppendKey(gszAmountKeys, '.');
    ShowAmount(gszAmountKeys);
    return;
  }
  if (ch >= '0' && ch <= '9') {
    AppendKey(gszAmountKeys, (char)ch);
    FormatAmount(gszAmountKeys);
    ShowAmount(gszAmountKeys);
  }
}

void CAmountInputDlg::OnOK() {
  // When the data exchange refuses the text, the dialog stays open and gszInputAmount is
  // unchanged.
  if (!UpdateData(TRUE)) return;
  snprintf(gszInputAmount, sizeof gszInputAmount, "%.*s", AMOUNT_SHOWN_MAX, (const char*)m_strAmount);
  EndDialog(IDOK);
}

void CAmountInputDlg::ShowAmount(const char* text) {
  m_strAmount = CString(text, AMOUNT_SHOWN_MAX);
  UpdateData(FALSE);
}

void CAmountInputDlg::StripLeadingZeros(char* text) {
  if (!text) return;
  // The terminator is not '0', so the count stops at the end, and a text of zeros only becomes
  // empty.
  size_t zeros = 0;
  while (text[zeros] == '0') ++zeros;
  if (zeros) memmove(text, text + zeros, strlen(text + zeros) + 1);
}

void CAmountInputDlg::FormatAmount(char* keys) {
  if (!keys) return;
  // The digits need their own buffer, because snprintf below writes into keys and must not read
  // from it.
  char digits[AMOUNT_TEXT_BUF];
  size_t n = 0;
  for (size_t i = 0; i < AMOUNT_TEXT_BUF - 1 && keys[i]; ++i)
    if (keys[i] != '.') digits[n++] = keys[i];
  digits[n] = '\0';
  StripLeadingZeros(digits);
  n = strlen(digits);
  // For "1234", n - 2 is 2, so "12" goes before the point and "34" after it.
  if (n >= 3)
    snprintf(keys, AMOUNT_TEXT_BUF, "%.*s.%s", (int)(n - 2), digits, digits + n - 2);
  else if (n == 2)
    snprintf(keys, AMOUNT_TEXT_BUF, "0.%s", digits);
  else if (n == 1)
    snprintf(keys, AMOUNT_TEXT_BUF, "0.0%s", digits);
  else
    snprintf(keys, AMOUNT_TEXT_BUF, "0.00");
}
