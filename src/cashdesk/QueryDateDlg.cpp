// The date range dialog: the two pickers, and the Enter that checks the range before OK takes it.
#include "QueryDateDlg.h"

#include <math.h>

#include "BackOfficeIds.h"
#include "CDateTimeCtrl.h"

namespace {
// An Enter copies both pickers into the m_dtPick members, compares them by calendar day and hands
// them on as m_dtFrom and m_dtTo when the span is 0 to 90 days. The key then goes to the base
// class.
const double kDefaultSpanDays = 10;

// floor drops the time of day: 45000.9 to 45001.1 counts as one day, although just 0.2 days lie
// between.
long DayNumber(const COleDateTime& t) { return (long)floor(t.m_dt); }
}  // namespace

BEGIN_MESSAGE_MAP(CQueryDateDlg, CSkinDialog)
END_MESSAGE_MAP()

CQueryDateDlg::CQueryDateDlg(CWnd* parent) : CSkinDialog(IDD_QUERY_DATE, parent) {
  m_dtPickTo = COleDateTime::GetCurrentTime();
  m_dtPickFrom = m_dtPickTo - COleDateTimeSpan(kDefaultSpanDays);
}

long CQueryDateDlg::WholeDays(const COleDateTime& from, const COleDateTime& to) {
  return DayNumber(to) - DayNumber(from);
}

void CQueryDateDlg::DoDataExchange(CDataExchange* dx) {
  CSkinDialog::DoDataExchange(dx);
  DDX_DateTimeCtrl(dx, IDC_QUERY_DATE_FROM, m_dtPickFrom);
  DDX_DateTimeCtrl(dx, IDC_QUERY_DATE_TO, m_dtPickTo);
}

BOOL CQueryDateDlg::PreTranslateMessage(MSG* msg) {
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) {
    if (!UpdateData(TRUE)) return TRUE;
    long days = WholeDays(m_dtPickFrom, m_dtPickTo);
    // Returning TRUE swallows the Enter, so the dialog stays open and the output range is
    // untouched.
    if (days < 0) {
      MessageBox("开始日期必须小于等于结束日期", "提示", MB_OK);
      return TRUE;
    }
    if (days > kMaxDays) {
      MessageBox("查询结算单周期最大为90天!", "提示", MB_OK);
      return TRUE;
    }
    m_dtFrom = m_dtPickFrom;
    m_dtTo = m_dtPickTo;
  }
  return CSkinDialog::PreTranslateMessage(msg);
}
