// The management panel: its buttons and keys, the file display, and the management functions.
#include "ManagementDlg.h"

#include <shellapi.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "BackOfficeIds.h"
#include "CashdeskGlobals.h"
#include "CfgFile.h"
#include "DialogKeys.h"
#include "IniSectionKeys.h"
#include "NoteLog.h"
#include "OperDlg.h"
#include "OperSteps.h"
#include "ProcessFind.h"
#include "QueryDateDlg.h"
#include "TimeUtil.h"

namespace {

// Turns button clicks and single keys into the management functions and puts each result into one
// text box. Keys and buttons share the command ids in kKeys, so both reach the same handlers
// through the message map. Short results go through m_strText and ShowText, which overwrites the
// whole box; file contents are appended straight to the edit control, so a later ShowText replaces
// them. Operator maintenance runs COperDlg step by step, passing the step in gnOperDlgMode and
// reading the outcome from gszOperResult.
const char kSyncwellExe[] = "syncwell.exe";
const COLORREF kButtonText = RGB(0, 0, 128);
const COLORREF kLineColour = RGB(190, 190, 190);
const int kLineMax = 1024;          // a line of the file display: at most 1,023 characters
const size_t kAppendChunk = 32768;  // lines are appended in pieces of about this size
const DWORD kAgentRestartWaitMs = 3000;

// The buttons in the order of m_btn, each with its key; 0 and R reach the two hidden ones.
const DialogKey kKeys[] = {{'1', IDC_MANAGEMENT_VIEW_LOG},       {'2', IDC_MANAGEMENT_CLEAR_LOG},
                           {'3', IDC_MANAGEMENT_PRINT_PARAMS},   {'4', IDC_MANAGEMENT_ADD_OPER},
                           {'5', IDC_MANAGEMENT_DELETE_OPER},    {'6', IDC_MANAGEMENT_LIST_OPERS},
                           {'7', IDC_MANAGEMENT_OPER_PASSWORD},  {'8', IDC_MANAGEMENT_SUPER_PASSWORD},
                           {'9', IDC_MANAGEMENT_SETTLE_SLIPS},   {'0', IDC_MANAGEMENT_UPGRADE},
                           {'R', IDC_MANAGEMENT_RESTART_AGENT},  {'Q', IDCANCEL}};
constexpr int kKeyCount = sizeof kKeys / sizeof kKeys[0];

// The field text of a response record (no terminator when full).
CString FieldString(const char* field, int width) { return CString(field, (int)strnlen(field, (size_t)width)); }

}  // namespace

BEGIN_MESSAGE_MAP(CManagementDlg, CSkinDialog)
  ON_BN_CLICKED(IDC_MANAGEMENT_VIEW_LOG, OnViewLog)
  ON_BN_CLICKED(IDC_MANAGEMENT_CLEAR_LOG, OnClearLog)
  ON_BN_CLICKED(IDC_MANAGEMENT_PRINT_PARAMS, OnPrintParams)
  ON_BN_CLICKED(IDC_MANAGEMENT_ADD_OPER, OnAddOper)
  ON_BN_CLICKED(IDC_MANAGEMENT_DELETE_OPER, OnDeleteOper)
  ON_BN_CLICKED(IDC_MANAGEMENT_LIST_OPERS, OnListOpers)
  ON_BN_CLICKED(IDC_MANAGEMENT_OPER_PASSWORD, OnChangeOperPassword)
  ON_BN_CLICKED(IDC_MANAGEMENT_SUPER_PASSWORD, OnChangeSupervisorPassword)
  ON_BN_CLICKED(IDC_MANAGEMENT_SETTLE_SLIPS, OnViewSettleSlips)
  ON_BN_CLICKED(IDC_MANAGEMENT_UPGRADE, OnUpgradeNow)
  ON_BN_CLICKED(IDC_MANAGEMENT_RESTART_AGENT, OnRestartAgent)
  ON_WM_PAINT()
  ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CManagementDlg::CManagementDlg(CWnd* parent) : CSkinDialog(IDD_MANAGEMENT, parent) {
  // The fonts and the brush are members because the controls only borrow their handles; they have
  // to live as long as the windows that use them.
  m_fontButton.CreateFont(25, 0, 0, 0, 400, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                          CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "MS Sans Serif");
  m_fontText.CreateFont(20, 0, 0, 0, 600, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                        CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "MS Sans Serif");
  m_brText.CreateSolidBrush(RGB(255, 255, 255));
}

void CManagementDlg::DoDataExchange(CDataExchange* dx) {
  CSkinDialog::DoDataExchange(dx);
  // The index in kKeys is also the index in m_btn. The assertion catches a differing count but not
  // a changed order.
  static_assert(kKeyCount == sizeof m_btn / sizeof m_btn[0], "a key for every button");
  for (int i = 0; i < kKeyCount; ++i) DDX_Control(dx, (int)kKeys[i].command, m_btn[i]);
  DDX_Control(dx, IDC_MANAGEMENT_TEXT, m_editText);
  // The box is bound twice under one id: m_editText serves the direct appends, m_strText the
  // transfer of a whole text by UpdateData.
  DDX_Text(dx, IDC_MANAGEMENT_TEXT, m_strText);
}

BOOL CManagementDlg::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  for (CSkinButton& b : m_btn) {
    b.SetButtonFont(&m_fontButton);
    b.SetTextColor(kButtonText);
  }
  m_editText.SetFont(&m_fontText);
  return TRUE;
}

UINT CManagementDlg::CommandOfKey(UINT vk) { return DialogKeyCommand(kKeys, kKeyCount, vk); }

// A key of the table is consumed here, before the base class or the focused control can act on it.
BOOL CManagementDlg::PreTranslateMessage(MSG* msg) {
  if (TranslateDialogKey(this, msg, kKeys, kKeyCount)) return TRUE;
  return CSkinDialog::PreTranslateMessage(msg);
}

void CManagementDlg::OnPaint() {
  CSkinDialog::OnPaint();
  if (!m_editText.m_hWnd) return;
  CRect box;
  m_editText.GetWindowRect(&box);
  ScreenToClient(&box);
  // The base class has already handled WM_PAINT, so the extra line is drawn through a client DC
  // and not through a second CPaintDC. With a box from x 20 to 620 and its bottom at 400, the line
  // runs at y 407 from 14 to 626.
  CClientDC dc(this);
  CPen pen(PS_SOLID, 3, kLineColour);
  HGDIOBJ old = dc.SelectObject(&pen);
  dc.MoveTo(box.left - 6, box.bottom + 7);
  dc.LineTo(box.right + 6, box.bottom + 7);
  // The pen is destroyed before the DC, as it was declared later, so it must be deselected first
  // or GDI could not delete it.
  dc.SelectObject(old);
}

// A read-only edit would otherwise get the grey background of a static control. The background
// colour covers the area behind the characters, the brush the rest; the brush stays owned by the
// dialog.
HBRUSH CManagementDlg::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) {
  if (wnd && wnd->m_hWnd == m_editText.m_hWnd) {
    dc->SetBkColor(RGB(255, 255, 255));
    return (HBRUSH)m_brText.GetSafeHandle();
  }
  return CSkinDialog::OnCtlColor(dc, wnd, ctlColor);
}

void CManagementDlg::ShowText() { UpdateData(FALSE); }

// Adds to what the box already holds and leaves the file open, so a caller can append several
// files in turn. A line of 1,500 characters arrives as pieces of 1,023 and 477 and is joined again
// without a break.
void CManagementDlg::AppendFile(FILE* file) {
  char line[kLineMax];
  std::string chunk;
  auto flush = [&]() {
    if (chunk.empty()) return;
    int end = m_editText.GetWindowTextLength();
    // An empty selection at the end of the text makes ReplaceSel insert there instead of
    // overwriting.
    m_editText.SetSel(end, end, TRUE);
    m_editText.ReplaceSel(chunk.c_str());
    chunk.clear();
  };
  size_t n;
  // fgets keeps the line end as read, so the box gets the file's bytes unchanged.
  while (fgets(line, sizeof line, file) != nullptr) {
    n = strlen(line);
    chunk.append(line, n);
    // Collecting lines first keeps the number of edit control updates low. A piece can pass the
    // threshold by at most one read: 32,767 + 1,023 = 33,790 characters.
    if (chunk.size() >= kAppendChunk) flush();
  }
  flush();
}

// Takes over the open file and closes it. The limit is raised before appending, because an edit
// control cuts off insertions beyond its limit, and redrawing stays off until all pieces are in.
void CManagementDlg::ShowFile(FILE* file) {
  m_editText.SetLimitText(0x7FFFFFFF);
  m_editText.SetWindowText("");
  m_editText.SetRedraw(FALSE);
  AppendFile(file);
  m_editText.SetRedraw(TRUE);
  m_editText.Invalidate();
  fclose(file);
}

bool CManagementDlg::TodayLogPath(char* out, size_t cap) {
  char name[CFG_MAX_VALUE + 3] = "";
  if (GetCfgItemN(gszConfigFile, "TERMINF", "LOG_FILE_NAME", name, sizeof name) != 0) {
    m_strText = "日志文件名不存在!";
    ShowText();
    return false;
  }
  char date[9] = "";
  GetCurDate(date);
  // No separator is put after gsBasePath, so it must end with one itself: "C:\app\" and the name
  // "desk" give C:\app\log\desk_<date>.txt.
  snprintf(out, cap, "%slog\\%s_%s.txt", gsBasePath, name, date);
  return true;
}

void CManagementDlg::OnViewLog() {
  m_strText.Empty();
  char path[KIVO_PATH_MAX + 300];
  if (!TodayLogPath(path, sizeof path)) return;
  ShowText();
  FILE* f = fopen(path, "rb");
  if (f == nullptr) {
    m_strText.Format("日志文件%s不存在!", path);
    ShowText();
    return;
  }
  ShowFile(f);
}

// Clearing means renaming: today's log is moved to a numbered backup beside it, and its contents
// are kept.
void CManagementDlg::OnClearLog() {
  m_strText.Empty();
  char path[KIVO_PATH_MAX + 300];
  if (!TodayLogPath(path, sizeof path)) return;
  FILE* f = fopen(path, "rb");
  if (f == nullptr) {
    m_strText.Format("日志文件%s不存在，无法清空!", path);
    ShowText();
    return;
  }
  // The open only tested that the log exists. It must be closed before the rename, which Windows
  // would refuse while the C runtime holds the file open.
  fclose(f);
  char bak[sizeof path + 24];
  // Takes the first number whose backup cannot be opened: with _bak1 and _bak2 present, the log
  // becomes _bak3. MoveFileA does not overwrite, so a name that is taken after all ends in the
  // failure message.
  for (unsigned n = 1;; ++n) {
    snprintf(bak, sizeof bak, "%s_bak%u", path, n);
    FILE* probe = fopen(bak, "rb");
    if (probe == nullptr) break;
    fclose(probe);
  }
  if (!::MoveFileA(path, bak)) {
    LOG_ERROR(kViewTag, "rename %s to %s failed, error %lu", path, bak, (unsigned long)::GetLastError());
    m_strText.Format("日志文件%s_bak清空失败!", path);
  } else {
    m_strText.Format("日志文件%s_bak清空完成!", path);
  }
  ShowText();
}

void CManagementDlg::OnPrintParams() {
  // Emptied first, so that a call that fails without filling the record cannot show the answer of
  // an earlier trade.
  memset(&gTradeResponse, 0, sizeof gTradeResponse);
  snprintf(gszTradeCode, sizeof gszTradeCode, "13");
  LOG_DEBUG(kViewTag, "gszTradeCode = [%s]", gszTradeCode);
  memcpy(gTradeRequest.tratype, gszTradeCode, sizeof gTradeRequest.tratype);
  // Without a loaded Routegate function the result is -1, which takes the same path as a failed
  // call, with an empty code and message.
  int r = gpfnRoutegate ? gpfnRoutegate(&gTradeRequest, &gTradeResponse) : -1;
  CString code = FieldString(gTradeResponse.ResponseCode, sizeof gTradeResponse.ResponseCode);
  CString message = FieldString(gTradeResponse.ResponseMsg, sizeof gTradeResponse.ResponseMsg);
  LOG_DEBUG(kViewTag, "Routegate = %d [%s][%s]", r, (const char*)code, (const char*)message);

  m_strText.Empty();
  ShowText();
  char path[KIVO_PATH_MAX + 16];
  snprintf(path, sizeof path, "%sreceipt.txt", gsBasePath);
  // Only an approved report counts: an old receipt.txt says nothing about this one.
  bool approved = r == 0 && code == "00";
  FILE* f = approved ? fopen(path, "rb") : nullptr;
  // Two cases meet here: the report was not approved, so the file was not even tried, or it was
  // approved but receipt.txt cannot be opened. The texts below tell them apart.
  if (f == nullptr) {
    if (approved)
      m_strText.Format("日志文件%s不存在!", path);
    else
      m_strText.Format("打印参数文件失败:%s=%s", (const char*)code, (const char*)message);
    ShowText();
    LOG_ERROR(kViewTag, "打印参数文件失败gszMessageType[%d]", giMessageType);
    if (!approved) LOG_ERROR(kViewTag, "打印参数文件失败: Routegate = %d [%s][%s]", r, (const char*)code, (const char*)message);
    CString box = "打印参数文件失败";
    if (!approved) box += "\n" + code + "=" + message;
    ::MessageBoxA(m_hWnd, box, "警告", MB_OK | MB_SYSTEMMODAL);
    return;
  }
  ShowFile(f);
  ::MessageBoxA(m_hWnd, "打印参数文件成功", "提示", MB_OK | MB_SYSTEMMODAL);
}

void CManagementDlg::OnAddOper() {
  const int modes[] = {OPER_MODE_ADD};
  RunOperChain(modes, 1);
}

void CManagementDlg::OnDeleteOper() {
  const int modes[] = {OPER_MODE_DELETE};
  RunOperChain(modes, 1);
}

// Each step is handed over in gnOperDlgMode before DoModal and comes back in gszOperResult. An
// empty result after IDOK means the next step may run; a message, good or bad, ends the chain.
void CManagementDlg::RunOperChain(const int* modes, int count) {
  m_strText.Empty();
  ShowText();
  COperDlg dlg;
  for (int i = 0; i < count; ++i) {
    gnOperDlgMode = modes[i];
    int r = dlg.DoModal();
    m_strText = gszOperResult;
    ShowText();
    if (r != IDOK || gszOperResult[0] != '\0') break;
  }
  // Reached on every way out of the loop, so a cancelled password change leaves no number or
  // password block behind.
  ClearOperChain();
}

void CManagementDlg::OnChangeOperPassword() {
  const int modes[] = {OPER_MODE_CHANGE_NUMBER, OPER_MODE_CHANGE_OLD, OPER_MODE_CHANGE_NEW, OPER_MODE_CHANGE_AGAIN};
  RunOperChain(modes, 4);
}

void CManagementDlg::OnChangeSupervisorPassword() {
  const int modes[] = {OPER_MODE_SUPER_NEW, OPER_MODE_SUPER_AGAIN};
  RunOperChain(modes, 2);
}

void CManagementDlg::OnListOpers() {
  m_strText.Empty();
  char keys[INI_KEYS_MAX];
  memset(keys, 0, sizeof keys);
  int r = ListIniSectionKeys(gszOperFile, "OPER", keys, sizeof keys);
  if (r == INI_KEYS_TOO_LONG) {
    m_strText.Format("%s: [%s...]", "KIVO终端操作员数量超限", keys);
    LOG_ERROR(kViewTag, "KIVO终端操作员数量超限[%s]", keys);
  } else {
    // Any other failure of the listing is shown as an empty list, "[]", and not as an error.
    if (r != INI_KEYS_OK) keys[0] = '\0';
    m_strText.Format("%s:[%s]", "KIVO终端有如下操作员", keys);
  }
  ShowText();
}

void CManagementDlg::OnViewSettleSlips() {
  m_strText.Empty();
  ShowText();
  CQueryDateDlg dates;
  if (dates.DoModal() != IDOK) return;
  long days = CQueryDateDlg::WholeDays(dates.m_dtFrom, dates.m_dtTo);
  m_editText.SetLimitText(0x7FFFFFFF);
  m_editText.SetWindowText("");
  m_editText.SetRedraw(FALSE);
  // Both end dates count: a difference of 2 days gives i = 0, 1, 2 and so three files. A negative
  // difference opens none and ends in the message for an empty result.
  for (long i = 0; i <= days; ++i) {
    COleDateTime day = dates.m_dtFrom + COleDateTimeSpan((double)i);
    char path[KIVO_PATH_MAX + 40];
    snprintf(path, sizeof path, "%ssettle\\%04d%02d%02d_settle.txt", gsBasePath, day.GetYear(), day.GetMonth(),
             day.GetDay());
    FILE* f = fopen(path, "rb");
    // A day without a file is logged and skipped; the remaining days are still shown.
    if (f == nullptr) {
      LOG_ERROR(kViewTag, "结算文件 %s 不存在!", path);
      continue;
    }
    AppendFile(f);
    fclose(f);
  }
  m_editText.SetRedraw(TRUE);
  m_editText.Invalidate();
  // The appended text is read back into m_strText because ShowText writes that member over the
  // whole box; without this the slips would vanish.
  m_editText.GetWindowText(m_strText);
  if (m_strText.IsEmpty()) m_strText = "选择的交易时间段内的结算文件为空!";
  ShowText();
}

void CManagementDlg::OnUpgradeNow() {
  m_strText.Empty();
  char version[CFG_MAX_VALUE + 3] = "", willVersion[CFG_MAX_VALUE + 3] = "", state[CFG_MAX_VALUE + 3] = "";
  const char* refusal = nullptr;
  // The first check that fails sets the refusal and skips the rest. Writing IMMEDIATE_FLG is the
  // last condition, so nothing is changed unless all the checks before it passed. The versions are
  // compared as exact text, and a state that is not a number counts as 0.
  if (GetCfgItemN(gszConfigFile, "TERMINF", "VER", version, sizeof version) != 0)
    refusal = "读取运行版本号失败!";
  else if (GetCfgItemN(gszAgentConfigFile, "TERMINF", "WILL_VERSION_NO", willVersion, sizeof willVersion) != 0)
    refusal = "读取更新版本号失败!";
  else if (strcmp(version, willVersion) == 0)
    refusal = "KIVO已经是最新版本!";
  else if (GetCfgItemN(gszConfigFile, "TERMINF", "KIVO_STATE", state, sizeof state) != 0)
    refusal = "读取马上升级参数失败!";
  else if (atoi(state) != 0)
    refusal = "马上升级参数已修改,不能重复修改!";
  else if (SetCfgItem(gszAgentConfigFile, "TERMINF", "IMMEDIATE_FLG", "1") != 0)
    refusal = "修改马上升级参数配置文件失败!";
  if (refusal != nullptr) {
    m_strText = refusal;
    ShowText();
    LOG_ERROR(kViewTag, "%s", refusal);
    return;
  }
  LOG_INFO(kViewTag, "IMMEDIATE_FLG=1: version %s, the agent installs %s", version, willVersion);
  ShowText();
  MessageBox("马上升级功能设置成功,按确定后程序退出!", "提示", MB_OK);
  // The front end ends as by its close button: this dialog first, then the main window.
  EndDialog(IDOK);
  CWnd* main = AfxGetMainWnd();
  // EndDialog only marks the modal loop to end, so this handler still runs on and can send the
  // close. The comparison keeps the message from going to this dialog should it be the main window
  // itself.
  if (main != nullptr && main->m_hWnd != nullptr && main->m_hWnd != m_hWnd) ::SendMessageA(main->m_hWnd, WM_CLOSE, 0, 0);
}

// Sets m_strText only; the caller has to show it.
void CManagementDlg::StartAgent(const char* path) {
  HINSTANCE r = ::ShellExecuteA(NULL, "open", path, NULL, NULL, SW_SHOWNORMAL);
  // ShellExecute reports success by a value above 32. That says the launch was accepted, not that
  // the program keeps running.
  if ((INT_PTR)r > 32) {
    m_strText = "重启WELO程序成功!";
    LOG_DEBUG(kViewTag, "重启WELO程序成功!: = [%s]", path);
  } else {
    m_strText = "重启WELO程序失败!";
    LOG_ERROR(kViewTag, "重启WELO程序失败: = [%s]", path);
  }
}

void CManagementDlg::OnRestartAgent() {
  m_strText.Empty();
  char path[KIVO_PATH_MAX + 16];
  snprintf(path, sizeof path, "%s%s", gsBasePath, kSyncwellExe);
  // Only the program folder's agent is ended; one of the name elsewhere is not this terminal's.
  long pid = FindProcessByName(kSyncwellExe, path, kViewTag);
  // A negative id means that no matching process was found, so there is nothing to end and the
  // agent is started at once.
  if (pid < 0) {
    StartAgent(path);
    ShowText();
    return;
  }
  HANDLE process = ::OpenProcess(PROCESS_TERMINATE, FALSE, (DWORD)pid);
  if (process == NULL) {
    LOG_ERROR(kViewTag, "%s (process %ld) cannot be opened, error %lu", kSyncwellExe, pid,
              (unsigned long)::GetLastError());
    return;
  }
  // TerminateProcess returns before the process is fully gone, hence the wait of 3 seconds before
  // the new start. The wait blocks the panel, as it runs on the window's own thread.
  if (!::TerminateProcess(process, 0)) {
    m_strText = "关闭WELO程序失败,请手动关闭!";
    LOG_ERROR(kViewTag, "关闭WELO程序失败,请手动关闭!");
    ShowText();
    ::CloseHandle(process);
    return;
  }
  LOG_DEBUG(kViewTag, "关闭WELO程序成功,ID号: = [%ld]", pid);
  ::Sleep(kAgentRestartWaitMs);
  StartAgent(path);
  ShowText();
  ::CloseHandle(process);
}
