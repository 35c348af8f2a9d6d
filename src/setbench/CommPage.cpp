// The communication page: loading of its five settings, and the page rules every page shares.
#include "CommPage.h"

#include "CfgFile.h"
#include "GetTermCfg.h"
#include "SetbenchIds.h"
#include "TextUtil.h"

namespace {

// Shows the host, PIN-pad and message settings of the terminal section and holds small helpers for
// dialog pages. OnInitDialog fills the lists, reads the settings into members and then pushes them
// to the controls. The message format is not read here: the owner must set m_strMessageType before
// the page is created.
const char kTerminal[] = "TERMINF";
// The order matters: a port is stored as list position plus one, not by its text.
const char* const kPinComEntries[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9 "};
const char* const kMessageTypeEntries[] = {"银行卡报文", "预付卡报文", "健康卡报文"};

}  // namespace

// Without this the dialog's default handling would take Enter as OK and Esc as Cancel, which could
// close the page inside its tab.
BOOL IsPageSwallowedKey(const MSG* msg) {
  return msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE);
}

// If a parent or the button is absent, the focus stays where it is.
void FocusMainOk(CWnd* page) {
  CWnd* tab = page->GetParent();
  CWnd* main = tab ? tab->GetParent() : NULL;
  CWnd* ok = main ? main->GetDlgItem(IDC_BTN_OK) : NULL;
  if (ok) ok->SetFocus();
}

void FillList(CComboBox& list, const char* const* entries, int count) {
  // Emptying first keeps a second fill from doubling the entries.
  list.ResetContent();
  for (int i = 0; i < count; ++i) list.AddString(entries[i]);
}

BEGIN_MESSAGE_MAP(CCommPage, CDialog)
  ON_CBN_KILLFOCUS(IDC_MESSAGE_TYPE, OnKillfocusMessageType)
END_MESSAGE_MAP()

CCommPage::CCommPage() : CDialog(IDD_COMM_PAGE), m_nPort(0) {}

void CCommPage::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_MESSAGE_TYPE, m_cbMessageType);
  DDX_Control(dx, IDC_PIN_COM, m_cbPinCom);
  DDX_Text(dx, IDC_HOST_IP, m_strHostIp);
  DDX_Text(dx, IDC_TPDU, m_strTpdu);
  DDX_Text(dx, IDC_HOST_PORT, m_nPort);
}

BOOL CCommPage::OnInitDialog() {
  // The base call comes first because it runs DoDataExchange, which attaches the two list members
  // to their controls; they cannot be filled before that.
  CDialog::OnInitDialog();
  FillList(m_cbPinCom, kPinComEntries, 9);
  FillList(m_cbMessageType, kMessageTypeEntries, 3);
  // Texts load whole (any value a settings line holds), so a save never empties one.
  char value[CFG_ITEM_TEXT_BUF];
  // A setting that cannot be read leaves its member as constructed, an empty text or port 0.
  if (ReadStrItem(kTerminal, "HOST_IP", value) == 0) m_strHostIp = value;
  if (ReadStrItem(kTerminal, "HOST_PORT", value) == 0) m_nPort = LeadingNumber(value);
  // The digit is the list position, so "2" selects the third entry; any other text selects
  // nothing.
  if (m_strMessageType == "0" || m_strMessageType == "1" || m_strMessageType == "2")
    m_cbMessageType.SetCurSel(m_strMessageType[0] - '0');
  else
    m_cbMessageType.SetCurSel(-1);
  int pinCom = 0;
  if (ReadStrItemMax(kTerminal, "PIN_COM", value, 100) == 0) pinCom = LeadingNumber(value);
  // Port 3 selects position 2. A port outside 1 to 9, or an unreadable one, which counts as 0,
  // selects nothing.
  m_cbPinCom.SetCurSel(pinCom >= 1 && pinCom <= 9 ? pinCom - 1 : -1);
  if (ReadStrItem(kTerminal, "TPDU", value) == 0) m_strTpdu = value;
  // Has to follow the reads, since it copies the members into the controls.
  UpdateData(FALSE);
  return TRUE;
}

BOOL CCommPage::PreTranslateMessage(MSG* msg) {
  if (IsPageSwallowedKey(msg)) return TRUE;
  return CDialog::PreTranslateMessage(msg);
}

void CCommPage::OnKillfocusMessageType() { FocusMainOk(this); }

// Texts and port come from the members, so UpdateData(TRUE) must run first, while the lists are
// asked directly. Each negative result names the step that failed, and items written before it
// stay written.
int CCommPage::SaveOwnMembers() {
  if (!gszConfigFile[0]) return -1;
  char text[CFG_ITEM_TEXT_BUF];
  snprintf(text, sizeof text, "%s", (const char*)m_strHostIp);
  if (SetCfgItem(gszConfigFile, kTerminal, "HOST_IP", TrimSpaces(text)) != 0) return -2;
  snprintf(text, sizeof text, "%d", m_nPort);
  if (SetCfgItem(gszConfigFile, kTerminal, "HOST_PORT", text) != 0) return -3;
  snprintf(text, sizeof text, "%d", m_cbMessageType.GetCurSel());
  if (SetCfgItem(gszConfigFile, kTerminal, "MESSAGE_TYPE", text) != 0) return -4;
  snprintf(text, sizeof text, "%d", m_cbPinCom.GetCurSel() + 1);
  if (SetCfgItem(gszConfigFile, kTerminal, "PIN_COM", text) != 0) return -5;
  snprintf(text, sizeof text, "%s", (const char*)m_strTpdu);
  if (SetCfgItem(gszConfigFile, kTerminal, "TPDU", TrimSpaces(text)) != 0) return -6;
  return 1;
}
