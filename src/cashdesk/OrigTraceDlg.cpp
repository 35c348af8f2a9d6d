// The original-trace-number dialog: fonts, a six-character edit, orange labels and frames.
#include "OrigTraceDlg.h"

#include "OrigTraceIds.h"

namespace {

// Draws the trace number dialog in its own fonts, with orange labels and frames, and limits the
// entry to six characters.
const COLORREF kOrange = RGB(255, 192, 0);

void MakeFont(CFont& font, int height, int weight, const char* face) {
  font.CreateFont(height, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                  CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face);
}

}  // namespace

BEGIN_MESSAGE_MAP(COrigTraceDlg, CDialog)
  ON_WM_CTLCOLOR()
  ON_WM_PAINT()
END_MESSAGE_MAP()

COrigTraceDlg::COrigTraceDlg(CWnd* parent) : CDialog(IDD_ORIG_TRACE, parent) {
  MakeFont(m_fontLabel, 20, 600, "宋体");
  MakeFont(m_fontNote, 20, 600, "仿宋_GB2312");
  MakeFont(m_fontEdit, 25, 400, "MS Sans Serif");
}

BOOL COrigTraceDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  if (CWnd* w = GetDlgItem(IDC_ORIGTRACE_LABEL)) w->SetFont(&m_fontLabel);
  if (CWnd* w = GetDlgItem(IDC_ORIGTRACE_NOTE)) w->SetFont(&m_fontNote);
  if (CEdit* edit = (CEdit*)GetDlgItem(IDC_ORIGTRACE_EDIT)) {
    edit->SetFont(&m_fontEdit);
    edit->LimitText(6);
  }
  return TRUE;
}

HBRUSH COrigTraceDlg::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) {
  // The base class runs first, as it sets the default colours and supplies the brush; only the
  // text colour of the two labels is then replaced.
  HBRUSH brush = CDialog::OnCtlColor(dc, wnd, ctlColor);
  int id = wnd ? wnd->GetDlgCtrlID() : 0;
  if (id == IDC_ORIGTRACE_LABEL || id == IDC_ORIGTRACE_NOTE) dc->SetTextColor(kOrange);
  return brush;
}

void COrigTraceDlg::OnPaint() {
  CPaintDC dc(this);
  CBrush orange(kOrange);
  if (CWnd* edit = GetDlgItem(IDC_ORIGTRACE_EDIT)) {
    CRect around;
    edit->GetWindowRect(&around);
    ScreenToClient(&around);
    // Growing the rectangle by one pixel puts the frame just outside the edit, whose own window
    // would otherwise cover it: 50,40 to 150,65 becomes 49,39 to 151,66.
    around.InflateRect(1, 1);
    dc.FrameRect(&around, &orange);
  }
  CRect client;
  GetClientRect(&client);
  dc.FrameRect(&client, &orange);
  // FrameRect draws a border one pixel wide, so a second frame one pixel further in makes it two.
  client.DeflateRect(1, 1);
  dc.FrameRect(&client, &orange);
}
