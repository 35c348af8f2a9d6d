// CUploadProgressDlg: the modal "正在上传" dialog that UpTrade shows while its worker uploads.
//
// The worker thread never touches the window directly: the range, the position and the end of the
// upload go into one guarded state, and the worker posts the matching progress messages to the
// bar and WM_CLOSE to the dialog while their windows exist. A window made after the worker has
// set them (or has ended) takes the state over when it opens, so the dialog always closes.
#pragma once
#include "Afx.h"
#include "resource.h"

class CUploadProgressDlg : public CDialog {
 public:
  CUploadProgressDlg();
  ~CUploadProgressDlg() override;

  CProgressCtrl m_Progress;

  // Worker side (any thread).
  void BeginUpload();          // a new upload: no range, no position, the worker running
  void SetRange(long upper);   // 0 .. upper
  void SetPos(long pos);
  void EndUpload();            // closes the dialog, now or as soon as it opens

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  CRITICAL_SECTION m_lock;
  HWND m_hDialog;  // the dialog and its bar while they exist
  HWND m_hBar;
  long m_upper;    // -1 while no range was set
  long m_pos;      // -1 while no position was set
  bool m_ended;
};
