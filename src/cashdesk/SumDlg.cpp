// The daily totals dialog: the whole figures of the journal, its frames and lines, the print.
#include "SumDlg.h"

#include <stdio.h>

#include "BackOfficeIds.h"
#include "CashdeskGlobals.h"
#include "DialogKeys.h"
#include "JournalText.h"
#include "NoteLog.h"
#include "TracePrint.h"
#include "TradeTotals.h"

namespace {

// Shows the journal's sale, void and refund figures in a modal dialog and prints the matching
// summary. OnInitDialog sets the fonts and calls FillTotals, which turns the computed sums into
// the six strings that DoDataExchange moves to the controls. OnPaint adds the frames and
// connecting lines, and OnCtlColor colours the fields and labels. Printing does not use the shown
// strings: OnPrint has the report built afresh from the journal. The id tables tie these steps
// together, so their order matters.
const int kFields[6] = {IDC_SUM_SALE_COUNT, IDC_SUM_SALE_SUM,    IDC_SUM_VOID_COUNT,
                        IDC_SUM_VOID_SUM,   IDC_SUM_REFUND_COUNT, IDC_SUM_REFUND_SUM};
const int kCategoryLabels[3] = {IDC_SUM_SALE_LABEL, IDC_SUM_VOID_LABEL, IDC_SUM_REFUND_LABEL};
// Two labels per category, in the order of kCategoryLabels: OnPaint finds them at c * 2 + row, so
// category 2 owns entries 4 and 5.
const int kFieldLabels[6] = {IDC_SUM_SALE_COUNT_LABEL, IDC_SUM_SALE_SUM_LABEL,    IDC_SUM_VOID_COUNT_LABEL,
                             IDC_SUM_VOID_SUM_LABEL,   IDC_SUM_REFUND_COUNT_LABEL, IDC_SUM_REFUND_SUM_LABEL};

const DialogKey kKeys[] = {{'1', IDC_SUM_PRINT}, {'2', IDCANCEL}};
const int kKeyCount = sizeof kKeys / sizeof kKeys[0];

bool IsOneOf(int id, const int* ids, int n) {
  for (int i = 0; i < n; ++i)
    if (ids[i] == id) return true;
  return false;
}

// Pads to at least three digits and never cuts: 7 gives "007", 1200 gives "1200".
CString CountText(long long count) {
  CString s;
  s.Format("%03lld", count);
  return s;
}

CString SumText(unsigned long long fen) {
  char text[32];
  FormatFen(fen, text, sizeof text);
  return CString(text);
}

}  // namespace

BEGIN_MESSAGE_MAP(CSumDlg, CSkinDialog)
  ON_BN_CLICKED(IDC_SUM_PRINT, OnPrint)
  ON_WM_PAINT()
  ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CSumDlg::CSumDlg(CWnd* parent) : CSkinDialog(IDD_SUM, parent) {
  // The fonts and the brush are members because the controls and OnCtlColor hand out only their
  // handles; they must live as long as the window uses them.
  m_fontLarge.CreateFont(25, 0, 0, 0, 100, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                         CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "MS Sans Serif");
  m_fontSmall.CreateFont(20, 0, 0, 0, 100, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                         CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "宋体");
  m_brWhite.CreateSolidBrush(RGB(255, 255, 255));
}

void CSumDlg::DoDataExchange(CDataExchange* dx) {
  CSkinDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_SUM_PRINT, m_btnPrint);
  DDX_Control(dx, IDCANCEL, m_btnClose);
  DDX_Text(dx, IDC_SUM_SALE_COUNT, m_strSaleCount);
  DDX_Text(dx, IDC_SUM_SALE_SUM, m_strSaleSum);
  DDX_Text(dx, IDC_SUM_VOID_COUNT, m_strVoidCount);
  DDX_Text(dx, IDC_SUM_VOID_SUM, m_strVoidSum);
  DDX_Text(dx, IDC_SUM_REFUND_COUNT, m_strRefundCount);
  DDX_Text(dx, IDC_SUM_REFUND_SUM, m_strRefundSum);
}

BOOL CSumDlg::OnInitDialog() {
  // The base call comes first: it runs DoDataExchange, which attaches the two buttons that are
  // styled below.
  CSkinDialog::OnInitDialog();
  for (int id : kCategoryLabels)
    if (CWnd* w = GetDlgItem(id)) w->SetFont(&m_fontLarge);
  for (int id : kFields)
    if (CWnd* w = GetDlgItem(id)) w->SetFont(&m_fontLarge);
  for (int id : kFieldLabels)
    if (CWnd* w = GetDlgItem(id)) w->SetFont(&m_fontSmall);
  CSkinButton* buttons[] = {&m_btnPrint, &m_btnClose};
  for (CSkinButton* b : buttons) {
    b->SetButtonFont(&m_fontSmall);
    b->SetTextColor(RGB(0, 0, 0));
  }
  FillTotals();
  return TRUE;
}

void CSumDlg::FillTotals() {
  // With an invalid message type, or when ComputeTotals fails, the function returns before any
  // string is set, so the fields stay empty.
  if (!MessageTypeValid()) {
    LOG_ERROR(kViewTag, "gszMessageType错误[%d]", giMessageType);
    return;
  }
  TradeTotals record;
  JournalSums sums;
  if (ComputeTotals(&record, &sums) != TOTALS_OK) return;
  // The whole figures, not the record's cut widths: 1,200 sales show as 1200.
  m_strSaleCount = CountText(sums.saleCount);
  m_strSaleSum = SumText(sums.saleFen);
  m_strVoidCount = CountText(sums.voidCount);
  m_strVoidSum = SumText(sums.voidFen);
  m_strRefundCount = CountText(sums.refundCount);
  m_strRefundSum = SumText(sums.refundFen);
  // FALSE moves the strings to the controls; without this call the window would not show the new
  // values.
  UpdateData(FALSE);
}

void CSumDlg::OnPrint() {
  if (!MessageTypeValid()) {
    LOG_ERROR(kViewTag, "gszMessageType错误[%d]", giMessageType);
    return;
  }
  // Mode 1 is the summary, and false selects the totals dialog's message texts.
  ShowPrintResult(m_hWnd, PrintTraceReport(1), false);
}

BOOL CSumDlg::PreTranslateMessage(MSG* msg) {
  // The keys are tried before the base class sees the message; TRUE ends the processing of a key
  // that was handled here.
  if (TranslateDialogKey(this, msg, kKeys, kKeyCount)) return TRUE;
  return CSkinDialog::PreTranslateMessage(msg);
}

void CSumDlg::OnPaint() {
  CSkinDialog::OnPaint();
  // A client DC is used because this drawing comes after the base class has done its own painting,
  // and it is not limited to the update region.
  CClientDC dc(this);
  CBrush frame;
  frame.CreateSolidBrush(RGB(139, 139, 139));
  for (int id : kFields) {
    CWnd* w = GetDlgItem(id);
    if (!w) continue;
    CRect rc;
    w->GetWindowRect(&rc);
    ScreenToClient(&rc);
    // FrameRect draws just inside its rectangle, so growing it by one pixel puts the grey frame
    // around the control instead of over its edge.
    rc.InflateRect(1, 1);
    dc.FrameRect(&rc, &frame);
  }
  // Each category label joined to the labels of its two rows.
  CPen pen(PS_SOLID, 1, RGB(0, 255, 0));
  HGDIOBJ old = dc.SelectObject(&pen);
  for (int c = 0; c < 3; ++c) {
    CWnd* category = GetDlgItem(kCategoryLabels[c]);
    if (!category) continue;
    CRect from;
    category->GetWindowRect(&from);
    ScreenToClient(&from);
    for (int row = 0; row < 2; ++row) {
      CWnd* label = GetDlgItem(kFieldLabels[c * 2 + row]);
      if (!label) continue;
      CRect to;
      label->GetWindowRect(&to);
      ScreenToClient(&to);
      // From the middle of the category's right edge to two pixels before the label's left edge,
      // at mid-height: a label from top 100 to bottom 120 is met at 110.
      dc.MoveTo(from.right, (from.top + from.bottom) / 2);
      dc.LineTo(to.left - 2, (to.top + to.bottom) / 2);
    }
  }
  // The pen must be out of the DC before its destructor deletes it at the end of the function.
  dc.SelectObject(old);
}

HBRUSH CSumDlg::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) {
  HBRUSH brush = CSkinDialog::OnCtlColor(dc, wnd, ctlColor);
  // Without a window the id is 0, which the lookups below treat like any other id.
  int id = wnd ? ::GetDlgCtrlID(wnd->m_hWnd) : 0;
  if (IsOneOf(id, kFields, 6)) {
    // Transparent text lets the white brush returned below show behind the digits.
    dc->SetBkMode(TRANSPARENT);
    return (HBRUSH)m_brWhite.GetSafeHandle();
  }
  if (IsOneOf(id, kCategoryLabels, 3) || IsOneOf(id, kFieldLabels, 6)) dc->SetTextColor(RGB(255, 0, 0));
  return brush;
}
