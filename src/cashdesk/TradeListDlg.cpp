// The detail-upload list dialog: the trades waiting for item details, their entry, their upload
// and the reconciliation of tradelist.dat and record\traderecord.txt afterwards.
#include "TradeListDlg.h"

#include <stdio.h>
#include <string.h>

#include "FileUtil.h"
#include "NoteLog.h"
#include "Paths.h"
#include "ServiceLibs.h"
#include "TradeFiles.h"
#include "TradeListIds.h"
#include "TradeListRows.h"
#include "TradeRecordDlg.h"

// Runs the upload list around one shared cache of tradelist.dat lines. OnInitDialog binds the
// upload library, then FillList loads the cache and turns the showable lines into rows. A
// double-click passes the row's texts to CTradeRecordDlg and afterwards updates only the last
// column. OnOK hands the record file to UpTrade; on an answer of 0 or more, Reconcile passes the
// cache on to have both files brought up to date, so the cache must stay loaded until then.
// OnDestroy empties it and unbinds the library.
std::vector<std::string> gvTradeListLines;

namespace {

const char kTag[] = "View";

typedef int(__stdcall* UpTradeFn)(const char* recordPath);

// The upload library, bound while the dialog is open.
char gszTradepostPath[KIVO_PATH_MAX + 16];
HMODULE ghTradepost = NULL;
UpTradeFn gpfnUpTrade = NULL;

// The values are both the subitem numbers of the list control and the positions in kColumns, so
// the two must keep the same order: COL_TIME is 5 and takes the sixth heading.
enum { COL_MERCHANT, COL_TERMINAL, COL_BATCH, COL_VOUCHER, COL_CASH_TRACE, COL_TIME, COL_TYPE, COL_AMOUNT, COL_FILLED };

struct Column {
  const char* heading;
  int format;
  int width;
};
// The four key columns have no width: not seen, they carry the key.
const Column kColumns[] = {
    {"商户号", LVCFMT_CENTER, 0},     {"终端号", LVCFMT_CENTER, 0},   {"批次号", LVCFMT_CENTER, 0},
    {"凭证号", LVCFMT_CENTER, 0},     {"收银流水号", LVCFMT_LEFT, 115}, {"交易时间", LVCFMT_CENTER, 205},
    {"交易类型", LVCFMT_CENTER, 95}, {"交易金额", LVCFMT_RIGHT, 95},  {"是否已填", LVCFMT_CENTER, 95},
};

const struct {
  int result;
  const char* text;
} kUploadMessages[] = {{-1, "文件操作失败!"}, {-2, "读配置文件错!"}, {-3, "网络通讯错!"}, {-4, "数据传输错!"}};

// No separator is put between the two parts, so gsBasePath has to end in one already.
void BasePath(char* out, size_t cap, const char* name) { snprintf(out, cap, "%s%s", gsBasePath, name); }

}  // namespace

// The result of HasTradeRecord is passed on unchanged. FillList tests for exactly 1, so a record
// file that cannot be opened shows the trade as still to be filled.
int IsTradeKeyFilled(const char* recordPath, const char* listLine) {
  int rc = HasTradeRecord(recordPath, listLine);
  if (rc < 0) LOG_ERROR(kTag, "打开[%s]文件失败!", recordPath);
  return rc;
}

BEGIN_MESSAGE_MAP(CTradeListDlg, CSkinDialog)
  ON_NOTIFY(NM_DBLCLK, IDC_TRADE_LIST, OnListDblClk)
  ON_WM_DESTROY()
END_MESSAGE_MAP()

CTradeListDlg::CTradeListDlg(CWnd* parent) : CSkinDialog(IDD_TRADE_LIST, parent) {}

void CTradeListDlg::DoDataExchange(CDataExchange* dx) {
  CSkinDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_TRADE_LIST, m_wndList);
}

int CTradeListDlg::Box(const char* text) { return MessageBox(text, "提示", MB_OK); }

BOOL CTradeListDlg::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  m_fontList.CreateFont(19, 0, 0, 0, 100, FALSE, FALSE, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                        DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "仿宋_GB2312");
  // The control uses the font without owning it, which is why the font is a member and not a
  // local.
  m_wndList.SetFont(&m_fontList);
  m_wndList.SetBkColor(::GetSysColor(COLOR_BTNHIGHLIGHT));
  m_wndList.SetTextBkColor(::GetSysColor(COLOR_WINDOW));
  // Grid lines, header drag and drop, full-row select, one- and two-click activation, flat bars.
  m_wndList.SetExtendedStyle(0x1F1);
  for (int i = 0; i < (int)(sizeof kColumns / sizeof kColumns[0]); ++i)
    m_wndList.InsertColumn(i, kColumns[i].heading, kColumns[i].format, kColumns[i].width);
  m_wndList.DeleteAllItems();

  // The library comes first: if it cannot be bound, the program ends before FillList reads
  // tradelist.dat or possibly deletes it.
  LoadTradepostLibrary();
  FillList();
  return TRUE;
}

void CTradeListDlg::LoadTradepostLibrary() {
  BasePath(gszTradepostPath, sizeof gszTradepostPath, "tradepost.dll");
  ghTradepost = ::LoadLibraryA(gszTradepostPath);
  LogLastError();
  char text[KIVO_PATH_MAX + 96];
  // ExitProcess does not return, so the code below can rely on a loaded module.
  if (!ghTradepost) {
    snprintf(text, sizeof text, "缺少tradepost.dll文件[%s]", gszTradepostPath);
    ::MessageBoxA(NULL, text, "警告", MB_OK | MB_SYSTEMMODAL);
    ::ExitProcess(0);
  }
  gpfnUpTrade = BindExport<UpTradeFn>(ghTradepost, "UpTrade");
  LogLastError();
  if (!gpfnUpTrade) {
    snprintf(text, sizeof text, "载入tradepost.dll文件中UpTrade函数失败[%s]", gszTradepostPath);
    ::MessageBoxA(NULL, text, "警告", MB_OK | MB_SYSTEMMODAL);
    FreeTradepostLibrary();
    ::ExitProcess(0);
  }
}

void CTradeListDlg::FreeTradepostLibrary() {
  if (ghTradepost) ::FreeLibrary(ghTradepost);
  // Both globals are cleared, so a second call does nothing and OnOK sees that UpTrade is no
  // longer bound.
  ghTradepost = NULL;
  gpfnUpTrade = NULL;
}

void CTradeListDlg::FillList() {
  char folder[KIVO_PATH_MAX + 16], record[KIVO_PATH_MAX + 32], list[KIVO_PATH_MAX + 16];
  BasePath(folder, sizeof folder, "record");
  BasePath(record, sizeof record, "record\\traderecord.txt");
  BasePath(list, sizeof list, "tradelist.dat");
  DWORD attributes = ::GetFileAttributesA(folder);
  // A plain file named "record" fails this test too, and CreateDirectoryA then fails on it. The
  // folder is needed even when nothing is stored yet, because the detail dialog writes its file
  // there.
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    LOG_ERROR(kTag, "文件夹[%s]不存在!", folder);
    if (!::CreateDirectoryA(folder, NULL)) {
      LOG_ERROR(kTag, "文件夹[%s]创建失败!", folder);
      Box("record文件夹失败!");
      return;
    }
    LOG_DEBUG(kTag, "文件夹[%s]创建成功!", folder);
  }
  // FileExists answers 0 for a file that is there. The flag spares one failed open and one log
  // entry per row when there is no record file.
  bool haveRecords = FileExists(record) == 0;
  if (!haveRecords) LOG_ERROR(kTag, "文件[%s]不存在!", record);

  gvTradeListLines.clear();
  if (LoadTradeList(list, &gvTradeListLines) != 0) {
    Box("不存在需要上传明细的记录!");
    return;
  }
  int rows = 0, kept = 0;
  for (const std::string& line : gvTradeListLines) {
    TradeListRow row;
    TradeListRowKind kind = MakeTradeListRow(line.c_str(), &row);
    if (kind == TRADE_ROW_HIDDEN) continue;
    if (kind == TRADE_ROW_BAD) {
      // Kept in the file, as every line with 8 "|" is, but not shown: it cannot be entered.
      ++kept;
      // The length is cut by one to leave the line end out of the log.
      LOG_ERROR(kTag, "tradelist.dat line not shown (%s): [%.*s]", row.reason, (int)line.size() - 1, line.c_str());
      continue;
    }
    // Rows are numbered by rows, not by the line's place in the file, so skipped lines leave no
    // gaps. For lines shown, hidden, shown the items are 0 and 1.
    int item = m_wndList.InsertItem(rows, row.merchant);
    m_wndList.SetItemText(item, COL_TERMINAL, row.terminal);
    m_wndList.SetItemText(item, COL_BATCH, row.batch);
    m_wndList.SetItemText(item, COL_VOUCHER, row.voucher);
    m_wndList.SetItemText(item, COL_CASH_TRACE, row.cashTrace);
    m_wndList.SetItemText(item, COL_TIME, row.time);
    m_wndList.SetItemText(item, COL_TYPE, row.typeText);
    m_wndList.SetItemText(item, COL_AMOUNT, row.amount);
    bool filled = haveRecords && IsTradeKeyFilled(record, line.c_str()) == 1;
    m_wndList.SetItemText(item, COL_FILLED, filled ? "已填" : "待填");
    ++rows;
  }
  if (rows == 0) {
    // Hidden lines do not count here: a file holding only hidden lines is deleted, while a single
    // bad line is enough to keep it.
    if (kept == 0) ::DeleteFileA(list);
    Box("不存在需要上传明细的记录!");
  }
}

void CTradeListDlg::OnListDblClk(NMHDR* nm, LRESULT* result) {
  *result = 0;
  int item = ((NMITEMACTIVATE*)nm)->iItem;
  // A double-click on the empty area below the rows gives an item of -1.
  if (item < 0 || item >= m_wndList.GetItemCount()) return;
  CTradeRecordDlg dlg;
  // m_bExisting goes in as "details are stored", which makes the dialog load them and replace the
  // line on saving. It comes back as 1 after a successful save as well, so a cancelled first entry
  // leaves the row unchanged.
  if (m_wndList.GetItemText(item, COL_FILLED).Find("已") == 0) dlg.m_bExisting = 1;
  CString key = m_wndList.GetItemText(item, COL_MERCHANT) + "|" + m_wndList.GetItemText(item, COL_TERMINAL) + "|" +
                m_wndList.GetItemText(item, COL_BATCH) + "|" + m_wndList.GetItemText(item, COL_VOUCHER);
  // SetTrade copies the texts into the dialog, so these temporary strings need not outlive the
  // call.
  dlg.SetTrade(key, m_wndList.GetItemText(item, COL_CASH_TRACE), m_wndList.GetItemText(item, COL_TIME),
               m_wndList.GetItemText(item, COL_TYPE), m_wndList.GetItemText(item, COL_AMOUNT));
  dlg.DoModal();
  if (dlg.m_bExisting == 1) m_wndList.SetItemText(item, COL_FILLED, "已填");
}

void CTradeListDlg::OnOK() {
  char record[KIVO_PATH_MAX + 32];
  BasePath(record, sizeof record, "record\\traderecord.txt");
  if (FileExists(record) != 0) {
    Box("不存在需要上传明细的记录!");
    LOG_ERROR(kTag, "文件[%s]不存在,没有需要上传明细的记录!", record);
    return;
  }
  // An unbound UpTrade is treated like its answer -1 and gets the first message of
  // kUploadMessages.
  int rc = gpfnUpTrade ? gpfnUpTrade(record) : -1;
  if (rc < 0) {
    for (const auto& m : kUploadMessages) {
      if (m.result != rc) continue;
      LOG_ERROR(kTag, "%s", m.text);
      Box(m.text);
    }
    // Answers below -4 have no text in the table, so they are only logged and no box appears.
    // After any negative answer both files stay as they are and the dialog stays open for another
    // try.
    if (rc < -4) LOG_ERROR(kTag, "UpTrade: %d", rc);
    return;
  }
  Reconcile();
}

void CTradeListDlg::Reconcile() {
  char record[KIVO_PATH_MAX + 32], list[KIVO_PATH_MAX + 16];
  BasePath(record, sizeof record, "record\\traderecord.txt");
  BasePath(list, sizeof list, "tradelist.dat");
  int retained = 0;
  // The cached lines are those FillList read at opening. The three failure cases return before
  // EndDialog and leave the dialog open.
  switch (ReconcileTradeFiles(list, record, &gvTradeListLines, &retained)) {
    case 0:
      break;
    case -1:
      Box("上传明细文件不存在!");
      LOG_ERROR(kTag, "打开[%s]文件失败", record);
      return;
    case -2:
      Box("重新创建交易列表文件失败!");
      LOG_ERROR(kTag, "Open or Create [%s] file fail!", list);
      return;
    default:
      Box("重新创建上传明细文件失败!");
      LOG_ERROR(kTag, "Open or Create [%s] file fail!", record);
      return;
  }
  // Trades that were not uploaded are a partial success: the message differs, but the dialog
  // closes as it does when none are left.
  if (retained > 0) {
    LOG_DEBUG(kTag, "上传明细完成,但存在上传失败的记录!");
    Box("上传明细完成,但存在上传失败的记录!");
  } else {
    LOG_INFO(kTag, "上传明细完成!");
    Box("上传明细完成!");
  }
  EndDialog(IDOK);
}

void CTradeListDlg::OnDestroy() {
  CSkinDialog::OnDestroy();
  gvTradeListLines.clear();
  FreeTradepostLibrary();
}
