// Test-only host of the front end's trade dialogs: shows the one the command line names and
// writes its result and members as key=value lines to the --out file.
//
// tradeshost.exe consume [<rows file>] | grid | origtrace  --out=<file>
// A rows file holds one grid row per line, its five cells separated by tabs; the rows are put
// into the purchase-items grid before it shows (the grid's total follows them).
#include <stdio.h>
#include <string.h>

#include <string>

#include "ConsumeTypeDlg.h"
#include "OrigTraceDlg.h"
#include "OrigTraceIds.h"
#include "Paths.h"
#include "ViewMessages.h"
#include "hostreport.h"
#include "tradeshost_ids.h"

namespace {

using hostreport::Report;

void ReportRows(CListCtrl& grid) {
  Report("rows", (long)grid.GetItemCount());
  for (int r = 0; r < grid.GetItemCount(); ++r) {
    std::string cells;
    for (int c = 0; c < GOODS_COLUMNS; ++c) cells += std::string(c ? "\t" : "") + (const char*)grid.GetItemText(r, c);
    Report(("row" + std::to_string(r)).c_str(), cells.c_str());
  }
}

class CHostConsumeDlg : public CConsumeTypeDlg {
 public:
  explicit CHostConsumeDlg(const char* rowsFile) : m_rowsFile(rowsFile) {}

 protected:
  BOOL OnInitDialog() override {
    BOOL r = CConsumeTypeDlg::OnInitDialog();
    FILE* f = m_rowsFile ? fopen(m_rowsFile, "r") : nullptr;
    if (!f) return r;
    char line[4096];
    while (fgets(line, sizeof line, f)) {
      line[strcspn(line, "\r\n")] = '\0';
      int row = m_wndGoods.InsertItem(m_wndGoods.GetItemCount(), "");
      char* cell = line;
      for (int c = 0; c < GOODS_COLUMNS && cell; ++c) {
        char* tab = strchr(cell, '\t');
        if (tab) *tab = '\0';
        m_wndGoods.SetItemText(row, c, cell);
        cell = tab ? tab + 1 : nullptr;
      }
    }
    fclose(f);
    m_wndGoods.m_dTotal = m_wndGoods.SumAmounts();
    PostMessage(WM_GOODS_TOTAL_CHANGED);
    return r;
  }

 private:
  const char* m_rowsFile;
};

// The goods grid alone with all five columns editable, as the item-detail dialog has it.
class CHostGridDlg : public CDialog {
 public:
  CHostGridDlg() : CDialog(IDD_TRADESHOST_GRID) {}
  CGoodsListCtrl m_wndGoods;

 protected:
  void DoDataExchange(CDataExchange* dx) override {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_TRADESHOST_GRID, m_wndGoods);
  }
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    m_wndGoods.SetExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    m_wndGoods.InitEditors();
    m_wndGoods.InsertGoodsColumns();
    for (int c = 0; c < GOODS_COLUMNS; ++c) m_wndGoods.SetColumnEditable(c, 1);
    return TRUE;
  }
  void OnOK() override {
    ReportRows(m_wndGoods);
    CDialog::OnOK();
  }
  LRESULT OnTotal(WPARAM, LPARAM) {
    CString total;
    total.Format("%0.2f", m_wndGoods.m_dTotal);
    SetDlgItemText(IDC_TRADESHOST_TOTAL, total);
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CHostGridDlg, CDialog)
  ON_MESSAGE(WM_GOODS_TOTAL_CHANGED, OnTotal)
END_MESSAGE_MAP()

// The trace dialog, noting what its edit holds when Enter ends it.
class CHostOrigTraceDlg : public COrigTraceDlg {
 protected:
  void OnOK() override {
    CString text;
    GetDlgItemText(IDC_ORIGTRACE_EDIT, text);
    Report("trace", text);
    COrigTraceDlg::OnOK();
  }
};

int RunConsume(const char* rowsFile) {
  CHostConsumeDlg dlg(rowsFile);
  int r = dlg.DoModal();
  Report("amount", dlg.m_szAmount);
  Report("tradeno", dlg.m_strTradeNo);
  Report("record", dlg.m_strRecord);
  Report("incomplete", (long)dlg.m_bDetailsIncomplete);
  Report("total", dlg.m_strTotal);
  return r;
}

int RunGrid() {
  CHostGridDlg dlg;
  return dlg.DoModal();
}

int RunOrigTrace() {
  CHostOrigTraceDlg dlg;
  return dlg.DoModal();
}

class CHostApp : public CWinApp {
 public:
  CHostApp() : CWinApp("tradeshost") {}
  BOOL InitInstance() override {
    InitPaths();
    hostreport::Args args = hostreport::Parse(__argc, __argv);
    const char* mode = args.mode;
    int r = -2;
    if (strcmp(mode, "consume") == 0)
      r = RunConsume(args.arg);
    else if (strcmp(mode, "grid") == 0)
      r = RunGrid();
    else if (strcmp(mode, "origtrace") == 0)
      r = RunOrigTrace();
    hostreport::Write(args.out, r);
    return FALSE;
  }
};

CHostApp theApp;

}  // namespace
