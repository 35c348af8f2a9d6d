// The journal dialog: the fourteen columns of each record, the maximised layout and its painting,
// and the key that prints the journal list.
#include "TraceDlg.h"

#include <stdio.h>
#include <string.h>

#include "BackOfficeIds.h"
#include "CashdeskGlobals.h"
#include "JournalFile.h"
#include "JournalText.h"
#include "NoteLog.h"
#include "Paths.h"
#include "TracePrint.h"
#include "TradeTotals.h"

namespace {

// Lists the journal in a maximised window, one row per record, and prints the list on the key 1.
// OnInitDialog creates the columns and then fills them through WalkJournal, which calls
// AddRowVisitor for each record and so AddTraceRow. The column table, the cell buffers and the
// list share one index, so a column moved in one must move in the others. PlaceControls works out
// the layout on each size change, while the label itself is moved later, in OnPaint.
struct Column {
  const char* heading;
  int format;
  int width;
};
const Column kColumnLook[CTraceDlg::kColumns] = {
    {"商户代码", LVCFMT_CENTER, 120}, {"终端号", LVCFMT_CENTER, 70},   {"操作员号", LVCFMT_LEFT, 60},
    {"交易流水号", LVCFMT_LEFT, 75},  {"发卡机构", LVCFMT_CENTER, 70}, {"交易类型", LVCFMT_CENTER, 60},
    {"状态", LVCFMT_LEFT, 50},        {"主账号", LVCFMT_CENTER, 150},  {"交易金额", LVCFMT_RIGHT, 80},
    {"交易日期", LVCFMT_CENTER, 70},  {"交易时间", LVCFMT_CENTER, 70}, {"批次号", LVCFMT_CENTER, 60},
    {"系统参考号", LVCFMT_CENTER, 100}, {"凭证号", LVCFMT_CENTER, 70},
};
const DWORD kListStyles = 0x131;  // grid lines, header drag and drop, full-row select, flat scroll bars
const int kEdge = 5;
const int kLabelWidth = 520;
const int kLabelTop = 40;
const int kLabelBottom = 80;

}  // namespace

BEGIN_MESSAGE_MAP(CTraceDlg, CDialog)
  ON_WM_SIZE()
  ON_WM_PAINT()
  ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CTraceDlg::CTraceDlg(CWnd* parent) : CDialog(IDD_TRACE, parent) {
  m_hIcon = ::LoadIconA(AfxGetInstanceHandle(), MAKEINTRESOURCEA(IDR_MAINFRAME));
  m_fontLabel.CreateFont(38, 0, 0, 0, 600, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                         CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "MS Sans Serif");
  m_fontList.CreateFont(16, 0, 0, 0, 100, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                        CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "MS Sans Serif");
  memset(m_szCell, 0, sizeof m_szCell);
  // The masking settings go into the global gTraceMask before any row is made; AddTraceRow reads
  // them there, and so does the print.
  LoadTraceMaskSettings(gsPOSINI, &gTraceMask);
}

void CTraceDlg::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_TRACE_LIST, m_list);
  DDX_Control(dx, IDC_TRACE_LABEL, m_label);
}

BOOL CTraceDlg::OnInitDialog() {
  // The base call attaches m_list and m_label through DoDataExchange; the calls below need their
  // windows.
  CDialog::OnInitDialog();
  SetIcon(m_hIcon, TRUE);
  SetIcon(m_hIcon, FALSE);
  m_label.SetFont(&m_fontLabel);
  m_list.SetFont(&m_fontList);
  m_list.SetBkColor(::GetSysColor(COLOR_BTNFACE));
  m_list.SetTextBkColor(::GetSysColor(COLOR_BTNFACE));
  m_list.SetExtendedStyle(kListStyles);
  for (int c = 0; c < kColumns; ++c) m_list.InsertColumn(c, kColumnLook[c].heading, kColumnLook[c].format, kColumnLook[c].width);
  m_list.DeleteAllItems();
  FillTraceList();
  // Maximising changes the size and so can already reach PlaceControls through OnSize; the direct
  // call below settles the layout in any case.
  ShowWindow(SW_MAXIMIZE);
  PlaceControls();
  return TRUE;
}

// A static function can serve as the walk's callback; ctx carries the dialog that FillTraceList
// passed as this. Returning true lets the walk go on to the next record.
bool CTraceDlg::AddRowVisitor(const DynData& record, long long, void* ctx) {
  static_cast<CTraceDlg*>(ctx)->AddTraceRow(record);
  return true;
}

void CTraceDlg::FillTraceList() { WalkJournal(gsTRADELOG, AddRowVisitor, this); }

void CTraceDlg::AddTraceRow(const DynData& r) {
  // Without a valid message type the trade type cell is left empty, and FormatTraceAmount is told
  // so through its second argument.
  bool known = MessageTypeValid();
  // The cells are reused for each record, so every one of the fourteen must be written here, or a
  // row would show the previous record's text.
  FieldText(r.resF042, 15, m_szCell[0]);
  FieldText(r.resF041, 8, m_szCell[1]);
  FieldText(r.casher, 6, m_szCell[2]);
  FieldText(r.counter_trace, 6, m_szCell[3]);
  FieldText(r.resF044, 8, m_szCell[4]);
  if (known)
    GetTradeTypeName(r.resF000, m_szCell[5], sizeof m_szCell[5]);
  else
    m_szCell[5][0] = '\0';
  snprintf(m_szCell[6], sizeof m_szCell[6], "%s", r.void_flag == 1 ? "已撤销" : "正常");
  MaskTraceCardNo(r, gTraceMask, m_szCell[7], sizeof m_szCell[7]);
  FormatTraceAmount(r, known, m_szCell[8], sizeof m_szCell[8]);
  FieldText(r.resF013, 4, m_szCell[9]);
  FieldText(r.resF012, 6, m_szCell[10]);
  TraceBatchNo(r, m_szCell[11]);
  FieldText(r.resF037, 12, m_szCell[12]);
  FieldText(r.resF011, 6, m_szCell[13]);
  // The first cell creates the row and the loop adds the others. A failed insert returns -1, and
  // the row >= 0 test then skips the loop.
  int row = m_list.InsertItem(m_list.GetItemCount(), m_szCell[0]);
  for (int c = 1; row >= 0 && c < kColumns; ++c) m_list.SetItemText(row, c, m_szCell[c]);
}

void CTraceDlg::PlaceControls() {
  // WM_SIZE can arrive while the dialog is being created, before the controls are attached.
  if (!m_list.m_hWnd || !m_label.m_hWnd) return;
  CRect window, list;
  GetWindowRect(&window);
  m_list.GetWindowRect(&list);
  // Only the right and bottom edges change; left and top keep the list's present place. The sums
  // are in screen coordinates and are converted before the move.
  list.right = window.right - kEdge;
  list.bottom = window.bottom - kEdge;
  ScreenToClient(&list);
  m_list.MoveWindow(&list);
  // Centred by halving the leftover width: a window 1024 wide starting at 0 gives (1024 - 520) / 2
  // = 252 and (1024 + 520) / 2 = 772, which is 520 apart.
  CRect label(window.left + (window.Width() - kLabelWidth) / 2, window.top + kLabelTop,
              window.left + (window.Width() + kLabelWidth) / 2, window.top + kLabelBottom);
  ScreenToClient(&label);
  m_rcLabel = label;
  // The repaint is what brings the label to the rectangle just stored.
  Invalidate();
}

void CTraceDlg::OnSize(UINT type, int cx, int cy) {
  CDialog::OnSize(type, cx, cy);
  PlaceControls();
}

void CTraceDlg::OnPaint() {
  // Constructed before the early return, because it validates the update region; otherwise Windows
  // would keep sending WM_PAINT.
  CPaintDC dc(this);
  if (!m_list.m_hWnd || !m_label.m_hWnd) return;
  CRect list;
  m_list.GetWindowRect(&list);
  ScreenToClient(&list);
  CPen pen(PS_SOLID, 1, RGB(0, 255, 0));
  HGDIOBJ old = dc.SelectObject(&pen);
  dc.MoveTo(list.left, list.top - 1);
  dc.LineTo(list.right, list.top - 1);
  dc.SelectObject(old);
  m_label.MoveWindow(&m_rcLabel);
}

HBRUSH CTraceDlg::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) {
  HBRUSH brush = CDialog::OnCtlColor(dc, wnd, ctlColor);
  if (wnd && wnd->m_hWnd == m_label.m_hWnd) dc->SetTextColor(RGB(255, 0, 0));
  return brush;
}

BOOL CTraceDlg::PreTranslateMessage(MSG* msg) {
  // Enter is swallowed so that it does not trigger the dialog's default command. The message is
  // tested too, since wParam means other things in other messages.
  if (msg->wParam == VK_RETURN && (msg->message == WM_KEYDOWN || msg->message == WM_KEYUP || msg->message == WM_CHAR))
    return TRUE;
  if (msg->message == WM_KEYDOWN && (msg->wParam == '1' || msg->wParam == VK_NUMPAD1)) {
    if (!MessageTypeValid()) {
      LOG_ERROR(kViewTag, "gszMessageType错误[%d]", giMessageType);
      return TRUE;
    }
    // Mode 0 is the journal list, and true selects this dialog's message texts.
    ShowPrintResult(m_hWnd, PrintTraceReport(0), true);
    return TRUE;
  }
  return CDialog::PreTranslateMessage(msg);
}
