// CRefundInfoDlg (template 7002): the date (MMDD) and the reference number of the trade to
// refund. Enter in a filled date edit moves on to the reference; OK hands both over.
#pragma once
#include "SkinDialog.h"

class CRefundInfoDlg : public CSkinDialog {
 public:
  explicit CRefundInfoDlg(CWnd* parent = NULL);
  ~CRefundInfoDlg() override;

  CString m_strDate;
  CString m_strRefer;
  CFont m_fontLabel;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* msg) override;
  void OnOK() override;

  void OnShowWindow(BOOL show, UINT status);

  DECLARE_MESSAGE_MAP()
};
