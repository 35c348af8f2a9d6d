// MyTabCtrl: the tab painting, the pages, the start-up checks and the save of all pages. A save
// first collects every page's writes and checks them (and the function table) against the
// file; only then is the first one made.
#include "MyTabCtrl.h"

#include <ctype.h>
#include <string.h>

#include "GetTermCfg.h"
#include "KivoPlatform.h"
#include "NoteLog.h"
#include "SetbenchIds.h"
#include "TextUtil.h"

namespace {

// Checks the settings at start-up, creates the four pages on the tab control, paints the tabs and
// saves all pages together. InitPages must succeed first: it sets m_bPagesMade, without which
// ShowPage does nothing and SaveAllParams refuses. A save runs the savers in SaverId order; each
// adds its writes to one SavePlan, which is probed after each saver and written once all have
// passed. The function page goes through the shared lists gsaPosition and gsaFunctionKey, so that
// its rows can be compared with each other before their writes are planned.
const char kTag[] = "TOOL";
const char kTerminal[] = "TERMINF";
const char kLoadFailed[] = "GetDataInitView读取配置参数失败！详情请查看日志";
const char kLoadFailedTitle[] = "错误提示";
const COLORREF kGrey = RGB(224, 224, 224);
const COLORREF kTabText = RGB(117, 117, 117);

struct RequiredKey {
  const char* section;
  const char* key;
  int size;  // 0: a number; else a text shorter than size bytes
  int code;
};

// Checked from top to bottom; GetDataInitView returns the code of the first entry that fails, so
// the order decides which one is reported.
const RequiredKey kRequiredKeys[] = {
    {kTerminal, "MESSAGE_TYPE", 2, -2},
    {kTerminal, "giRunMode", 0, -4},
    {kTerminal, "giCloseMode", 0, -5},
    {kTerminal, "giPrintMode", 0, -6},
    {kTerminal, "giPrintLPT", 0, -7},
    {"IDC_REFUND", "ENABLE", 0, -8},
    {kTerminal, "giSetCurrentWindowFocus", 0, -9},
    {kTerminal, "ENCRYPTION_METHOD_USED", 0, -10},
    {kTerminal, "RefundMaxAmt", 13, -11},
    {kTerminal, "giPrintCOM", 0, -12},
    {kTerminal, "BALANCEVIEW", 0, -13},
};

struct SaverInfo {
  int (MyTabCtrl::*run)(SavePlan*);
  const char* message;
  const char* title;
};

// Must stay in SaverId order: SaveAllParams uses one index to run a saver, to probe its writes and
// to pick the message for its failure.
const SaverInfo kSavers[SAVER_COUNT] = {
    {&MyTabCtrl::SaveCommParams, "通讯参数设置失败（返回%d）", "通讯管理"},
    {&MyTabCtrl::SaveMerchantParams, "商户参数设置失败（返回%d）", "商户管理"},
    {&MyTabCtrl::SaveSystemParams, "系统参数设置失败（返回%d）", "系统管理"},
    {&MyTabCtrl::SaveFunctionParams, "开通功能设置失败（返回%d）", "功能管理"},
};

// A control's text with blanks (spaces only) removed at both ends.
CString FieldText(CWnd* page, int id) {
  CString text;
  page->GetDlgItemText(id, text);
  // TrimSpaces works in place on the raw buffer; ReleaseBuffer then measures the text again,
  // without which the string would keep its old length.
  char* buf = text.GetBuffer(text.GetLength());
  TrimSpaces(buf);
  text.ReleaseBuffer();
  return text;
}

// Unlike FieldText this also removes tabs and line ends. The casts matter for bytes above 127, as
// in Chinese text, which isspace may not be given as negative values.
CString TrimWhite(const CString& text) {
  const char* s = text;
  int begin = 0, end = text.GetLength();
  while (begin < end && isspace((unsigned char)s[begin])) ++begin;
  while (end > begin && isspace((unsigned char)s[end - 1])) --end;
  return text.Mid(begin, end - begin);
}

// An empty text passes, so callers must deal with emptiness themselves.
bool AllDigits(const CString& text) {
  for (int i = 0; i < text.GetLength(); ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  return true;
}

// Two enabled rows on one position. The front end reads its 15 positions as numbers, so "3" and
// "03" clash there; a pre-authorisation row compares as text.
bool SamePosition(int i, int j) {
  // The caller has already checked row i, but not row j: a text such as "3x" must not be read as 3
  // here, or it would be reported as a duplicate instead of an illegal position. Between a
  // front-end row and a pre-authorisation row "5" and "05" do not clash.
  if (i < FRONT_END_ROWS && j < FRONT_END_ROWS && AllDigits(gsaPosition[j]))
    return LeadingNumber(gsaPosition[i]) == LeadingNumber(gsaPosition[j]);
  return gsaPosition[i] == gsaPosition[j];
}

}  // namespace

BEGIN_MESSAGE_MAP(MyTabCtrl, CTabCtrl)
  ON_WM_PAINT()
END_MESSAGE_MAP()

MyTabCtrl::MyTabCtrl() : m_bPagesMade(false) {}

CDialog* MyTabCtrl::Page(int index) {
  switch (index) {
    case 0: return &m_commPage;
    case 1: return &m_merchantPage;
    case 2: return &m_systemPage;
    case 3: return &m_functionPage;
  }
  return NULL;
}

CWnd* MyTabCtrl::Owner() { return GetParent(); }

int MyTabCtrl::GetDataInitView() {
  char folder[KIVO_PATH_MAX] = "";
  // The file name is appended without a separator, so the folder has to end with one. With no
  // folder the path becomes the bare "setbench.ini".
  if (PlatModuleDir(folder, sizeof folder) != 0) folder[0] = '\0';
  snprintf(gszConfigFile, sizeof gszConfigFile, "%ssetbench.ini", folder);
  LOG_INFO(kTag, "gszConfigFile = %s", gszConfigFile);
  ::SetCurrentDirectoryA(folder);
  // A failure here is only logged; whether the pages open is decided by the required keys below.
  int rc = ReadConfig();
  if (rc < 0) LOG_ERROR(kTag, "ReadConfig failed, nReturn = %d", rc);
  for (const RequiredKey& k : kRequiredKeys) {
    char text[CFG_ITEM_TEXT_BUF];
    int number = 0;
    bool ok = k.size ? ReadStrItemMax(k.section, k.key, text, k.size) == 0
                     : ReadIntItem(k.section, k.key, &number) == 0;
    if (!ok) return k.code;
    // -2 is the code of MESSAGE_TYPE. Its text is kept for the communication page.
    if (k.code == -2) m_strMessageType = text;
  }
  return 0;
}

int MyTabCtrl::InitPages() {
  int rc = GetDataInitView();
  if (rc < 0) {
    LOG_ERROR(kTag, "GetDataInitView() failed, nReturn = %d", rc);
    AfxShowMessageBox(Owner()->m_hWnd, kLoadFailed, kLoadFailedTitle, MB_OK);
    return rc;
  }
  LOG_INFO(kTag, "GetDataInitView() end, nReturn = %d", rc);
  // Has to come before Create, which runs the page's OnInitDialog before it returns.
  m_commPage.m_strMessageType = m_strMessageType;
  static const UINT kTemplates[PAGE_COUNT] = {IDD_COMM_PAGE, IDD_MERCHANT_PAGE, IDD_SYSTEM_PAGE, IDD_FUNCTION_PAGE};
  for (int i = 0; i < PAGE_COUNT; ++i) {
    // A page that fails ends the set-up with m_bPagesMade still false, so a later save is refused.
    if (!Page(i)->Create(kTemplates[i], this)) {
      LOG_ERROR(kTag, "page %u cannot be created", kTemplates[i]);
      return -1;
    }
  }
  m_bPagesMade = true;
  CRect client, first;
  GetClientRect(&client);
  GetItemRect(0, &first);
  // Places the pages just below the tab row with a one-pixel margin at the right and bottom. With
  // a first tab at left 2 and bottom 22 in a client area of 400 by 300, a page starts at (2, 23),
  // measures 397 by 276 and ends at (399, 299).
  for (int i = 0; i < PAGE_COUNT; ++i)
    Page(i)->SetWindowPos(&wndTop, first.left, first.bottom + 1, client.right - first.left - 1,
                          client.bottom - first.bottom - 2, i == 0 ? SWP_SHOWWINDOW : SWP_HIDEWINDOW);
  return 0;
}

// An index that is no page hides all four.
void MyTabCtrl::ShowPage(int index) {
  if (!m_bPagesMade) return;
  for (int i = 0; i < PAGE_COUNT; ++i) Page(i)->ShowWindow(i == index ? SW_SHOW : SW_HIDE);
}

// Draws everything into a bitmap in memory and copies it to the screen in one step, which avoids
// flicker.
void MyTabCtrl::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  CDC mem;
  CBitmap image;
  if (!mem.CreateCompatibleDC(&dc) || !image.CreateCompatibleBitmap(&dc, client.Width(), client.Height())) return;
  HGDIOBJ oldImage = mem.SelectObject(&image);
  mem.FillSolidRect(&client, kGrey);
  CFont font;
  font.CreateFont(15, 0, 0, 0, 600, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                  DEFAULT_QUALITY, DEFAULT_PITCH, "宋体");
  HGDIOBJ oldFont = mem.SelectObject(&font);
  mem.SetBkMode(TRANSPARENT);
  mem.SetTextColor(kTabText);
  CBrush frame(kTabText);
  int selected = GetCurSel();
  for (int i = 0; i < GetItemCount(); ++i) {
    CRect item;
    GetItemRect(i, &item);
    mem.FillSolidRect(&item, kGrey);
    char text[64] = "";
    TCITEMA ti = {};
    ti.mask = TCIF_TEXT;
    ti.pszText = text;
    ti.cchTextMax = sizeof text;
    SendMessage(TCM_GETITEMA, (WPARAM)i, (LPARAM)&ti);
    // DT_CALCRECT draws nothing; it only sizes the rectangle, from which the text is centred. An
    // 80-pixel tab at left 10 with a 40-pixel text starts it at 10 + (80 - 40) / 2 = 30.
    CRect extent(0, 0, 0, 0);
    mem.DrawText(text, -1, &extent, DT_CALCRECT | DT_SINGLELINE);
    // The selected tab's text sits 2 pixels above the middle, the others 2 below.
    int shift = i == selected ? -2 : 2;
    if (i == selected) mem.FrameRect(&item, &frame);
    CRect place(item.left + (item.Width() - extent.Width()) / 2, item.top + (item.Height() - extent.Height()) / 2 + shift,
                0, 0);
    place.right = place.left + extent.Width();
    place.bottom = place.top + extent.Height();
    mem.DrawText(text, -1, &place, DT_SINGLELINE | DT_NOCLIP);
  }
  dc.BitBlt(0, 0, client.Width(), client.Height(), &mem, 0, 0, SRCCOPY);
  // The font and bitmap objects are destroyed before mem, and GDI does not delete a bitmap or font
  // properly while it is selected, so the old ones go back first.
  mem.SelectObject(oldFont);
  mem.SelectObject(oldImage);
}

// ---- the save

int MyTabCtrl::SaveAllParams() {
  if (!m_bPagesMade) {
    // The load failed: there is nothing to save, and nothing is written.
    LOG_ERROR(kTag, "no pages: nothing saved");
    AfxShowMessageBox(Owner()->m_hWnd, kLoadFailed, kLoadFailedTitle, MB_OK);
    return -1;
  }
  SavePlan plan;
  int failed = -1;
  int rc = 0;
  // The loop ends at the first page that fails, and failed then names the page whose message is
  // shown. Probing only that saver's writes keeps the code tied to its page.
  for (int s = 0; s < SAVER_COUNT && rc == 0; ++s) {
    rc = (this->*kSavers[s].run)(&plan);
    if (rc == 0) rc = plan.Probe(gszConfigFile, s);
    if (rc != 0) failed = s;
  }
  if (rc == 0) {
    // The first change to the file happens here, after all four savers and their probes have
    // passed.
    rc = plan.Write(gszConfigFile, &failed);
    LOG_ERROR(kTag, "nReturn=%d", failed == SAVER_FUNCTION ? rc : 0);
  }
  // A refused function table has already shown its own box; this general one follows it with code
  // -1.
  if (rc != 0) {
    CString text;
    text.Format(kSavers[failed].message, rc);
    LOG_ERROR(kTag, "%s", (const char*)text);
    AfxShowMessageBox(Owner()->m_hWnd, text, kSavers[failed].title, MB_OK);
    // Keeps the result negative whatever the code was, as callers are promised.
    return rc < 0 ? rc : -1;
  }
  AfxShowMessageBox(Owner()->m_hWnd, "参数设置成功！", "提示", MB_OK);
  LOG_INFO(kTag, "参数设置成功!");
  return 0;
}

int MyTabCtrl::SaveCommParams(SavePlan* plan) {
  CWnd* page = &m_commPage;
  plan->Add(SAVER_COMM, kTerminal, "HOST_IP", FieldText(page, IDC_HOST_IP), -2);
  plan->Add(SAVER_COMM, kTerminal, "HOST_PORT", FieldText(page, IDC_HOST_PORT), -3);
  CString value;
  int sel = m_commPage.m_cbMessageType.GetCurSel();
  // With nothing selected the write is left out and the file keeps its value.
  if (sel >= 0) {
    value.Format("%d", sel);
    plan->Add(SAVER_COMM, kTerminal, "MESSAGE_TYPE", value, -4);
  }
  sel = m_commPage.m_cbPinCom.GetCurSel();
  if (sel >= 0) {
    // Stored counting from 1: the first entry, index 0, is saved as "1".
    value.Format("%d", sel + 1);
    plan->Add(SAVER_COMM, kTerminal, "PIN_COM", value, -5);
  }
  plan->Add(SAVER_COMM, kTerminal, "TPDU", FieldText(page, IDC_TPDU), -6);
  return 0;
}

int MyTabCtrl::SaveMerchantParams(SavePlan* plan) {
  CWnd* page = &m_merchantPage;
  plan->Add(SAVER_MERCHANT, kTerminal, "MCHT_ID", FieldText(page, IDC_MCHT_ID), -2);
  plan->Add(SAVER_MERCHANT, kTerminal, "TERM_ID", FieldText(page, IDC_TERM_ID), -3);
  plan->Add(SAVER_MERCHANT, kTerminal, "MCHT_NAME", FieldText(page, IDC_MCHT_NAME), -6);
  plan->Add(SAVER_MERCHANT, kTerminal, "MCHT_E_NAME", FieldText(page, IDC_MCHT_E_NAME), -6);
  return 0;
}

int MyTabCtrl::SaveSystemParams(SavePlan* plan) {
  for (const SystemSetting& s : kSystemSaveOrder) {
    CString value;
    // Negative refuses the save with this setting's code, 0 leaves the stored value alone, and 1
    // means value is filled.
    int rc = m_systemPage.StoredValue(s.id, &value);
    if (rc < 0) return s.code;
    if (rc == 0) continue;
    // SetCfgItem cannot add a key to the last section: a missing printer name is made first.
    unsigned flags = s.id == IDC_PRINTER_NAME ? WRITE_CREATE_MISSING : 0;
    plan->Add(SAVER_SYSTEM, s.section, s.key, value, s.code, flags);
  }
  return 0;
}

// Runs twice per row in a save: first without a plan to fill the check lists, then with the plan
// once the table has passed.
int MyTabCtrl::SaveFunctionRow(int index, SavePlan* plan) {
  const FunctionRow& row = kFunctionRows[index];
  CWnd* page = &m_functionPage;
  CWnd* position = page->GetDlgItem(row.position);
  // The position field's enabled state stands for the row's check box, as checked rows have their
  // fields enabled.
  bool enabled = position && position->IsWindowEnabled();
  if (!plan) {
    gsaPosition[index] = enabled ? FieldText(page, row.position) : CString();
    CString key;
    if (enabled) page->GetDlgItemText(row.key, key);
    gsaFunctionKey[index] = enabled ? TrimWhite(key) : CString();
    // Two blanks keep an enabled row with an empty field apart from a disabled row, whose entry is
    // empty. CheckFunctionTable skips the latter and refuses the former.
    if (enabled && gsaPosition[index].IsEmpty()) gsaPosition[index] = "  ";
    if (enabled && gsaFunctionKey[index].IsEmpty()) gsaFunctionKey[index] = "  ";
    return 0;
  }
  if (!enabled) {
    // Only the flag is written, so the row's stored position, title and key survive being switched
    // off. A section that does not exist is passed over, whereas an enabled row needs its section.
    plan->Add(SAVER_FUNCTION, row.section, "VISIABLE", "0", -1, WRITE_SECTION_OPTIONAL);
    return 0;
  }
  CString title;
  // The title is taken untrimmed, since blanks in it count; one shorter than 8 gets a blank in
  // front.
  page->GetDlgItemText(row.title, title);
  if (title.GetLength() < 8) title.Insert(0, ' ');
  plan->Add(SAVER_FUNCTION, row.section, "VISIABLE", "1", -1);
  plan->Add(SAVER_FUNCTION, row.section, "POSITION_ID", FieldText(page, row.position), -2);
  plan->Add(SAVER_FUNCTION, row.section, "TITLE", title, -3);
  plan->Add(SAVER_FUNCTION, row.section, "FUNCTION_ID", FieldText(page, row.key), -4);
  return 0;
}

// Works on the check lists alone, so all rows must have been collected before. Positions are
// checked first, then keys, and the first problem ends the check with a box.
int MyTabCtrl::CheckFunctionTable() {
  HWND owner = Owner()->m_hWnd;
  const UINT kWarn = MB_OK | MB_SYSTEMMODAL;
  for (int i = 0; i < FUNCTION_ROWS; ++i) {
    // Empty means disabled. The two blanks of an enabled row without a position go on and fail the
    // digit test.
    if (gsaPosition[i].IsEmpty()) continue;
    // The front end places its 15 buttons on positions 1 to 15 only.
    bool bad = !AllDigits(gsaPosition[i]) ||
               (i < FRONT_END_ROWS && (LeadingNumber(gsaPosition[i]) < 1 || LeadingNumber(gsaPosition[i]) > 15));
    if (bad) {
      LOG_ERROR(kTag, "开通功能：设置按钮的”位置”值非法!");
      AfxShowMessageBox(owner, "开通功能：设置按钮的”位置”值非法!", "警告", kWarn);
      return -1;
    }
    // Starting at i + 1 compares each pair once.
    for (int j = i + 1; j < FUNCTION_ROWS; ++j) {
      if (gsaPosition[j].IsEmpty() || !SamePosition(i, j)) continue;
      LOG_ERROR(kTag, "开通功能：按钮的“位置%s和%s”值重复", (const char*)gsaFunctionKey[i],
                (const char*)gsaFunctionKey[j]);
      AfxShowMessageBox(owner, "开通功能：按钮的“位置”值重复", "警告", kWarn);
      return -1;
    }
  }
  for (int i = 0; i < FUNCTION_ROWS; ++i) {
    if (gsaFunctionKey[i].IsEmpty()) continue;
    if (gsaFunctionKey[i] == "  ") {
      LOG_ERROR(kTag, "开通功能：按钮的“按键”值不能为空");
      AfxShowMessageBox(owner, "开通功能：按钮的“按键”值不能为空", "警告", kWarn);
      return -1;
    }
    for (int j = i + 1; j < FUNCTION_ROWS; ++j) {
      // Keys compare as exact text, so "1" and "01" are different keys here.
      if (gsaFunctionKey[j].IsEmpty() || gsaFunctionKey[j] != gsaFunctionKey[i]) continue;
      LOG_ERROR(kTag, "配置文件中按钮的“按键%s和%s”值重复", (const char*)gsaFunctionKey[i],
                (const char*)gsaFunctionKey[j]);
      AfxShowMessageBox(owner, "配置文件中按钮的“按键”值重复", "警告", kWarn);
      return -1;
    }
  }
  return 0;
}

int MyTabCtrl::SaveFunctionParams(SavePlan* plan) {
  // The path is empty until GetDataInitView has run.
  if (!gszConfigFile[0]) return -1;
  // All rows are collected before the check because it compares rows with each other; the second
  // loop plans the writes from the fields.
  for (int i = 0; i < FUNCTION_ROWS; ++i) SaveFunctionRow(i, NULL);
  LOG_ERROR(kTag, "nReturn=%d", 0);
  if (CheckFunctionTable() != 0) return -1;
  for (int i = 0; i < FUNCTION_ROWS; ++i) SaveFunctionRow(i, plan);
  return 0;
}
