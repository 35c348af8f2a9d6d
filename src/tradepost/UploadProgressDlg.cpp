// The upload's progress dialog and the state the worker hands it.
#include "UploadProgressDlg.h"

// Keeps the upload's state under m_lock and mirrors it to the window while there is one. Setters
// store and post under the same lock that OnInitDialog holds to publish the handles and replay the
// state, so no update falls between the two. BeginUpload must come before the worker's first call,
// or it wipes what was set.
BEGIN_MESSAGE_MAP(CUploadProgressDlg, CDialog)
  ON_WM_DESTROY()
END_MESSAGE_MAP()

CUploadProgressDlg::CUploadProgressDlg()
    : CDialog(IDD_UPLOAD_PROGRESS), m_hDialog(NULL), m_hBar(NULL), m_upper(-1), m_pos(-1), m_ended(false) {
  ::InitializeCriticalSection(&m_lock);
}

CUploadProgressDlg::~CUploadProgressDlg() { ::DeleteCriticalSection(&m_lock); }

void CUploadProgressDlg::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_UPLOAD_PROGRESS, m_Progress);
}

void CUploadProgressDlg::BeginUpload() {
  ::EnterCriticalSection(&m_lock);
  m_upper = -1;
  m_pos = -1;
  // Left true from an earlier upload, this would close the next dialog as it opens.
  m_ended = false;
  ::LeaveCriticalSection(&m_lock);
}

void CUploadProgressDlg::SetRange(long upper) {
  ::EnterCriticalSection(&m_lock);
  m_upper = upper;
  // Posted, not sent: a send would hold m_lock while waiting for the dialog's thread, which may
  // itself be waiting for m_lock.
  if (m_hBar) ::PostMessageA(m_hBar, PBM_SETRANGE32, 0, (LPARAM)upper);
  ::LeaveCriticalSection(&m_lock);
}

void CUploadProgressDlg::SetPos(long pos) {
  ::EnterCriticalSection(&m_lock);
  m_pos = pos;
  if (m_hBar) ::PostMessageA(m_hBar, PBM_SETPOS, (WPARAM)pos, 0);
  ::LeaveCriticalSection(&m_lock);
}

void CUploadProgressDlg::EndUpload() {
  ::EnterCriticalSection(&m_lock);
  m_ended = true;
  if (m_hDialog) ::PostMessageA(m_hDialog, WM_CLOSE, 0, 0);
  ::LeaveCriticalSection(&m_lock);
}

BOOL CUploadProgressDlg::OnInitDialog() {
  // Must come first: it runs DoDataExchange, which attaches m_Progress and so gives the bar its
  // handle.
  CDialog::OnInitDialog();
  ::EnterCriticalSection(&m_lock);
  m_hDialog = m_hWnd;
  m_hBar = m_Progress.m_hWnd;
  if (m_upper >= 0) m_Progress.SetRange32(0, (int)m_upper);
  if (m_pos >= 0) m_Progress.SetPos((int)m_pos);
  bool ended = m_ended;
  ::LeaveCriticalSection(&m_lock);
  // The worker ended before the window existed: its WM_CLOSE had nowhere to go.
  if (ended) EndDialog(IDCANCEL);
  return TRUE;
}

void CUploadProgressDlg::OnDestroy() {
  ::EnterCriticalSection(&m_lock);
  m_hDialog = NULL;
  m_hBar = NULL;
  ::LeaveCriticalSection(&m_lock);
  CDialog::OnDestroy();
}
