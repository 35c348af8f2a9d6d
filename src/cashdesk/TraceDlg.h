// CTraceDlg: the journal (template 111, "操作流水查询结果"): every record of tradelog in a list of
// fourteen columns, shown maximised; the key 1 prints the journal list.
#pragma once
#include "Afx.h"
#include "EngineRecords.h"

class CTraceDlg : public CDialog {
 public:
  explicit CTraceDlg(CWnd* parent = NULL);  // reads the masking settings

  enum { kColumns = 14 };

 protected:
  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* msg) override;
  void DoDataExchange(CDataExchange* dx) override;

  // One row at the end of the list per whole record of the journal; none when it is missing.
  void FillTraceList();
  void AddTraceRow(const DynData& record);
  static bool AddRowVisitor(const DynData& record, long long recNo, void* ctx);
  // The list 5 pixels inside the window's right and bottom edges, the label 520 wide centred
  // from 40 to 80 pixels below its top.
  void PlaceControls();

  void OnSize(UINT type, int cx, int cy);
  void OnPaint();
  HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor);

  CListCtrl m_list;
  CStatic m_label;
  HICON m_hIcon;
  CFont m_fontLabel;
  CFont m_fontList;
  CRect m_rcLabel;  // client coordinates
  char m_szCell[kColumns][48];

  DECLARE_MESSAGE_MAP()
};
