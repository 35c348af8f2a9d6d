// The system page: how each stored value shows in its list, the printing and PIN-pad rules,
// and the form each list is saved in.
#include "SystemPage.h"

#include <string.h>

#include "CommPage.h"
#include "GetTermCfg.h"
#include "PrinterChoice.h"
#include "SetbenchIds.h"
#include "TextUtil.h"

namespace {

// Shows coded settings as drop-down lists and turns the selections back into the form the file
// stores. Each list has one entry in kListSpecs, whose index is also its index in m_lists and
// whose rule steers both directions: LoadList or LoadLogLevel from file to selection, StoredValue
// from selection to text. Loading also enables or disables the fields that depend on the print
// mode and the PIN-pad type. The save in MyTabCtrl walks kSystemSaveOrder and asks StoredValue for
// each id.
const char kTerminal[] = "TERMINF";

const char* const kNoYes[] = {"否", "是"};
const char* const kDigits[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9"};
const char* const kPrintModes[] = {"不打印", "并口打印", "串口打印", "USB打印"};
const char* const kLogLevels[] = {"DEBUG", "INFO", "WARN", "ERROR", "FATAL"};
const char* const kRunModes[] = {"独立运行", "非独立运行"};
const char* const kPapers[] = {"1", "2"};
const char* const kPinTypes[] = {"EMV", "非EMV"};
const char* const kEncryptions[] = {"单DES", "3DES"};
const char* const kCloseModes[] = {"关闭程序", "最小化", "不做改变"};
const char* const kSendWays[] = {"POS机发送", "KIVO发送"};
const char* const kPrintMis[] = {"打印", "不打印"};
const char* const kYesNo[] = {"是", "否"};

// How a stored value shows (value: its leading digits, 0 when unreadable) and is saved.
enum Rule {
  kIndex,       // index = value; saved as the index
  kIndexPlus1,  // index = value - 1; saved as index + 1
  kPaper,       // value 1: index 0, else 1; saved as index + 1
  kPinType,     // value 0: index 0, else 1; saved as the index
  kEncryption,  // value 0: index 0, else value - 5; saved as "0" or "6"
  kLogLevel     // by name; saved as the name
};

// One list: its control, where its value is stored, the entries it offers and the rule that
// converts between the two.
struct ListSpec {
  int id;
  const char* section;
  const char* key;
  const char* const* entries;
  int count;
  Rule rule;
};

// Gives two initialisers at once, the array and its entry count, so the two cannot drift apart. It
// needs a real array; a pointer would give a wrong count.
#define ENTRIES(a) a, (int)(sizeof a / sizeof a[0])

// In the order the page loads them.
const ListSpec kListSpecs[CSystemPage::LIST_COUNT] = {
    {IDC_RUN_MODE, kTerminal, "giRunMode", ENTRIES(kRunModes), kIndexPlus1},
    {IDC_CLOSE_MODE, kTerminal, "giCloseMode", ENTRIES(kCloseModes), kIndexPlus1},
    {IDC_PRINT_MODE, kTerminal, "giPrintMode", ENTRIES(kPrintModes), kIndex},
    {IDC_PRINT_MIS, kTerminal, "giPrintMIS", ENTRIES(kPrintMis), kIndex},
    {IDC_PING, kTerminal, "gbPing", ENTRIES(kNoYes), kIndex},
    {IDC_SEND_WAY, "IDC_SENDWAY", "SENDWAYFLG", ENTRIES(kSendWays), kIndexPlus1},
    {IDC_BALANCE_VIEW, kTerminal, "BALANCEVIEW", ENTRIES(kNoYes), kIndex},
    {IDC_ENCRYPTION, kTerminal, "ENCRYPTION_METHOD_USED", ENTRIES(kEncryptions), kEncryption},
    {IDC_NEED_ACTIVE_DLG, kTerminal, "giNeedActiveDlg", ENTRIES(kNoYes), kIndex},
    {IDC_PRINT_LPT, kTerminal, "giPrintLPT", ENTRIES(kDigits), kIndexPlus1},
    {IDC_PRINT_COM, kTerminal, "giPrintCOM", ENTRIES(kDigits), kIndexPlus1},
    {IDC_PIN_INDEX, kTerminal, "PIN_INDEX", ENTRIES(kDigits), kIndexPlus1},
    {IDC_MAC_INDEX, kTerminal, "MAC_INDEX", ENTRIES(kDigits), kIndexPlus1},
    {IDC_MK_INDEX, kTerminal, "MK_INDEX", ENTRIES(kDigits), kIndexPlus1},
    {IDC_PIN_TYPE, kTerminal, "PIN_TYPE", ENTRIES(kPinTypes), kPinType},
    {IDC_REFUND_ENABLE, "IDC_REFUND", "ENABLE", ENTRIES(kNoYes), kIndex},
    {IDC_SET_FOCUS, kTerminal, "giSetCurrentWindowFocus", ENTRIES(kYesNo), kIndex},
    {IDC_PAPER, kTerminal, "PAPER", ENTRIES(kPapers), kPaper},
    {IDC_NEED_CARD_DLG, kTerminal, "NEED_CARD_DLG", ENTRIES(kNoYes), kIndex},
    {IDC_NEED_CONFIRMCARD_DLG, kTerminal, "NEED_CONFIRMCARD_DLG", ENTRIES(kNoYes), kIndex},
    {IDC_LOG_LEVEL, kTerminal, "LOG_LEVEL", ENTRIES(kLogLevels), kLogLevel},
};

// The result serves both kListSpecs and m_lists; ids of the printer and refund fields are not in
// the table and give -1.
int SpecIndex(int id) {
  for (int i = 0; i < CSystemPage::LIST_COUNT; ++i)
    if (kListSpecs[i].id == id) return i;
  return -1;
}

}  // namespace

// The order decides which failing setting is reported first. Several entries share -2 and two
// share -4, so a code alone does not always name the setting. An id that StoredValue does not know
// would make each save fail.
const SystemSetting kSystemSaveOrder[SYSTEM_SETTINGS] = {
    {IDC_PRINT_MODE, kTerminal, "giPrintMode", -2},
    {IDC_BALANCE_VIEW, kTerminal, "BALANCEVIEW", -2},
    {IDC_PRINT_MIS, kTerminal, "giPrintMIS", -2},
    {IDC_PING, kTerminal, "gbPing", -2},
    {IDC_SEND_WAY, "IDC_SENDWAY", "SENDWAYFLG", -2},
    {IDC_NEED_ACTIVE_DLG, kTerminal, "giNeedActiveDlg", -2},
    {IDC_PRINT_COM, kTerminal, "giPrintCOM", -3},
    {IDC_PRINT_LPT, kTerminal, "giPrintLPT", -4},
    {IDC_PRINTER_NAME, kTerminal, "giPrintNameUSB", -4},
    {IDC_CLOSE_MODE, kTerminal, "giCloseMode", -5},
    {IDC_SET_FOCUS, kTerminal, "giSetCurrentWindowFocus", -6},
    {IDC_RUN_MODE, kTerminal, "giRunMode", -7},
    {IDC_PIN_TYPE, kTerminal, "PIN_TYPE", -8},
    {IDC_MK_INDEX, kTerminal, "MK_INDEX", -9},
    {IDC_PIN_INDEX, kTerminal, "PIN_INDEX", -10},
    {IDC_MAC_INDEX, kTerminal, "MAC_INDEX", -11},
    {IDC_ENCRYPTION, kTerminal, "ENCRYPTION_METHOD_USED", -12},
    {IDC_REFUND_ENABLE, "IDC_REFUND", "ENABLE", -13},
    {IDC_REFUND_MAX_AMT, kTerminal, "RefundMaxAmt", -14},
    {IDC_LOG_LEVEL, kTerminal, "LOG_LEVEL", -15},
    {IDC_PAPER, kTerminal, "PAPER", -17},
    {IDC_NEED_CARD_DLG, kTerminal, "NEED_CARD_DLG", -18},
    {IDC_NEED_CONFIRMCARD_DLG, kTerminal, "NEED_CONFIRMCARD_DLG", -19},
};

BEGIN_MESSAGE_MAP(CSystemPage, CDialog)
  ON_CBN_SELCHANGE(IDC_PRINT_MODE, OnSelchangePrintMode)
  ON_CBN_SELCHANGE(IDC_PIN_TYPE, OnSelchangePinType)
  ON_EN_KILLFOCUS(IDC_REFUND_MAX_AMT, OnKillfocusRefundMaxAmt)
END_MESSAGE_MAP()

CSystemPage::CSystemPage() : CDialog(IDD_SYSTEM_PAGE) {}

CComboBox* CSystemPage::List(int id) {
  int i = SpecIndex(id);
  return i < 0 ? NULL : &m_lists[i];
}

void CSystemPage::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  // Attaches the list objects to their controls; until this has run once they have no window to
  // fill or select in.
  for (int i = 0; i < LIST_COUNT; ++i) DDX_Control(dx, kListSpecs[i].id, m_lists[i]);
  DDX_Control(dx, IDC_PRINTER_NAME, m_cbPrinter);
  DDX_Text(dx, IDC_REFUND_MAX_AMT, m_strRefundMaxAmt);
  DDV_MaxChars(dx, m_strRefundMaxAmt, 12);
}

BOOL CSystemPage::OnInitDialog() {
  // Must come first, as it runs DoDataExchange.
  CDialog::OnInitDialog();
  // Entries go in before the values are loaded, because a selection can only be set on an entry
  // that exists.
  for (int i = 0; i < LIST_COUNT; ++i) FillList(m_lists[i], kListSpecs[i].entries, kListSpecs[i].count);
  for (int i = 0; i < LIST_COUNT; ++i) {
    if (kListSpecs[i].rule == kLogLevel)
      LoadLogLevel();
    else
      LoadList(i);
    if (kListSpecs[i].id == IDC_PRINT_MODE) ApplyPrintMode();
    if (kListSpecs[i].id == IDC_PRINT_COM) LoadPrinters();
  }
  char value[CFG_ITEM_TEXT_BUF];
  if (ReadStrItem(kTerminal, "RefundMaxAmt", value) == 0) m_strRefundMaxAmt = value;
  CComboBox* pinType = List(IDC_PIN_TYPE);
  // Only an EMV selection disables the index lists here; otherwise they keep the state the
  // template gave them.
  if (pinType->GetCurSel() == 0) ApplyPinType();
  // Brings the refund amount just read into its field.
  UpdateData(FALSE);
  return TRUE;
}

void CSystemPage::LoadList(int index) {
  const ListSpec& spec = kListSpecs[index];
  char text[CFG_ITEM_TEXT_BUF];
  // An unreadable value counts as 0, which selects the first entry under kIndex but none under
  // kIndexPlus1.
  int value = ReadStrItemMax(spec.section, spec.key, text, 100) == 0 ? LeadingNumber(text) : 0;
  int sel = value;
  switch (spec.rule) {
    case kIndexPlus1: sel = value - 1; break;
    case kPaper: sel = value == 1 ? 0 : 1; break;
    case kPinType: sel = value == 0 ? 0 : 1; break;
    // "6" gives 6 - 5 = 1, the 3DES entry, and "0" gives 0. A "3" gives -2, which ends as no
    // selection below.
    case kEncryption: sel = value == 0 ? 0 : value - 5; break;
    default: break;
  }
  // Values outside the list clear the selection; StoredValue then leaves them out of the save.
  m_lists[index].SetCurSel(sel >= 0 && sel < spec.count ? sel : -1);
}

// A read level starts at "DEBUG", an unreadable one at no selection; then every name that
// begins with the stored text takes the selection, so "E" gives "ERROR" and a missing
// (empty) text "FATAL".
void CSystemPage::LoadLogLevel() {
  CComboBox* list = List(IDC_LOG_LEVEL);
  char text[CFG_ITEM_TEXT_BUF] = "";
  // The limit of 100 only bounds the read; the text is then matched as a prefix of the level
  // names.
  int sel = ReadStrItemMax(kTerminal, "LOG_LEVEL", text, 100) == 0 ? 0 : -1;
  for (int i = 0; i < 5; ++i)
    if (strncmp(kLogLevels[i], text, strlen(text)) == 0) sel = i;
  list->SetCurSel(sel);
}

// An exact name wins over the names the stored one begins; with no match the stored name stays
// in the edit field, so a printer that is offline now keeps its setting.
void CSystemPage::LoadPrinters() {
  char text[CFG_ITEM_TEXT_BUF] = "";
  // An unreadable name is treated as empty, and since an empty name begins every entry, the last
  // installed printer is selected.
  if (ReadStrItem(kTerminal, "giPrintNameUSB", text) != 0) text[0] = '\0';
  std::vector<std::string> names = InstalledPrinters();
  for (const std::string& name : names) m_cbPrinter.AddString(name.c_str());
  // The choice is an index into names, so it fits the list only while the control keeps the order
  // in which the names were added.
  int choice = ChoosePrinter(names, text);
  if (choice >= 0)
    m_cbPrinter.SetCurSel(choice);
  else
    m_cbPrinter.SetWindowText(text);
}

// Enables the one field that belongs to the mode: 1 the parallel port, 2 the serial port, 3 the
// printer name. Mode 0 disables all three, and with no selection they stay as they are.
void CSystemPage::ApplyPrintMode() {
  int mode = List(IDC_PRINT_MODE)->GetCurSel();
  if (mode < 0 || mode > 3) return;
  List(IDC_PRINT_COM)->EnableWindow(mode == 2);
  List(IDC_PRINT_LPT)->EnableWindow(mode == 1);
  m_cbPrinter.EnableWindow(mode == 3);
}

// The key index lists are open for the second entry only. Disabling does not keep them out of the
// save, as StoredValue looks at the selection alone.
void CSystemPage::ApplyPinType() {
  int sel = List(IDC_PIN_TYPE)->GetCurSel();
  if (sel != 0 && sel != 1) return;
  for (int id : {IDC_MK_INDEX, IDC_PIN_INDEX, IDC_MAC_INDEX}) List(id)->EnableWindow(sel == 1);
}

void CSystemPage::OnSelchangePrintMode() { ApplyPrintMode(); }

void CSystemPage::OnSelchangePinType() { ApplyPinType(); }

void CSystemPage::OnKillfocusRefundMaxAmt() { FocusMainOk(this); }

BOOL CSystemPage::PreTranslateMessage(MSG* msg) {
  if (IsPageSwallowedKey(msg)) return TRUE;
  return CDialog::PreTranslateMessage(msg);
}

// Returns 1 with value filled, 0 when the setting is to be left as stored, and -1 when the save
// must be refused.
int CSystemPage::StoredValue(int id, CString* value) {
  // The two text fields give 1 even when empty, so clearing one plans an empty value.
  if (id == IDC_PRINTER_NAME || id == IDC_REFUND_MAX_AMT) {
    CString text;
    GetDlgItemText(id, text);
    char* buf = text.GetBuffer(text.GetLength());
    TrimSpaces(buf);
    text.ReleaseBuffer();
    *value = text;
    return 1;
  }
  int index = SpecIndex(id);
  if (index < 0) return -1;
  const ListSpec& spec = kListSpecs[index];
  int sel = m_lists[index].GetCurSel();
  // No selection normally means that the stored value is kept; a log level must be chosen, or the
  // save fails.
  if (sel < 0 || sel >= spec.count) return spec.rule == kLogLevel ? -1 : 0;
  // Loading maps several values to one entry, so a save can normalise them: a PAPER of 7 shows as
  // the second entry and is saved as "2", and a PIN_TYPE of 5 is saved as "1".
  switch (spec.rule) {
    case kIndexPlus1:
    case kPaper: value->Format("%d", sel + 1); break;
    case kEncryption: *value = sel == 1 ? "6" : "0"; break;
    case kLogLevel: *value = kLogLevels[sel]; break;
    default: value->Format("%d", sel); break;
  }
  return 1;
}
