// The control wrappers in a running dialog: a report-view list with an editor over a cell whose
// notifications reach the list's own map, a combo box, tabs with a child page, a progress bar
// and a date picker with its data exchange.
#include <gtest/gtest.h>

#include <string>

#include "Afx.h"
#include "afx_test_ids.h"
#include "afx_test_util.h"

namespace {

// Carries the number of the test step in wParam. The WM_APP range keeps it apart from system and
// control messages.
enum { WM_STEP = WM_APP + 1 };

// The goods grid's pattern: a click on a cell opens an edit over it, losing the focus commits it.
class CGridList : public CListCtrl {
 public:
  CEdit m_editor;
  // The cell under edit, remembered from the click so that the commit knows where to write; -1
  // until a cell has been clicked.
  int m_editItem = -1, m_editSub = -1;
  CRect m_editorRect;
  int m_commits = 0;

 protected:
  // Runs in the list itself, by reflection of the NM_CLICK that its parent receives. It records
  // the cell before the editor takes the focus, because losing that focus later writes back to the
  // recorded cell.
  void OnClickCell(NMHDR* nm, LRESULT* result) {
    NMITEMACTIVATE* click = (NMITEMACTIVATE*)nm;
    *result = 0;
    // A click beside the rows comes with item -1 and opens nothing. The same call fills the
    // rectangle that the editor is then created with.
    if (click->iItem < 0 || !GetSubItemRect(click->iItem, click->iSubItem, LVIR_BOUNDS, m_editorRect)) return;
    m_editItem = click->iItem;
    m_editSub = click->iSubItem;
    m_editor.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, m_editorRect, this, IDC_CELL_EDITOR);
    m_editor.SetWindowText(GetItemText(m_editItem, m_editSub));
    m_editor.SetFocus();
    // With the whole text selected, the first character typed replaces it: 'X' typed over "b1"
    // gives "X", not "b1X".
    m_editor.SetSel(0, -1);
  }
  // The text must be read before DestroyWindow, since it goes away with the edit window. The list
  // gets this notification because it is the editor's parent.
  void OnEditorKillFocus() {
    CString text;
    m_editor.GetWindowText(text);
    SetItemText(m_editItem, m_editSub, text);
    ++m_commits;
    m_editor.DestroyWindow();
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CGridList, CListCtrl)
  ON_NOTIFY_REFLECT(NM_CLICK, OnClickCell)
  ON_EN_KILLFOCUS(IDC_CELL_EDITOR, OnEditorKillFocus)
END_MESSAGE_MAP()

class CControlsDlg : public CDialog {
 public:
  CControlsDlg() : CDialog(IDD_CONTROLS) {}
  CGridList m_list;
  CComboBox m_combo;
  CTabCtrl m_tab;
  CProgressCtrl m_progress;
  CDialog m_page;
  // The start value that the first data exchange puts into the picker; the exchange at the end
  // overwrites it with what the picker then holds.
  COleDateTime m_date = COleDateTime(2024, 3, 5, 0, 0, 0);
  int m_tabChanges = 0;

  // Observations.
  int m_count = 0, m_headerColumns = 0, m_column1Width = 0, m_selected = -1, m_hitItem = -1, m_hitSub = -1;
  std::string m_cell, m_editedCell;
  bool m_editorGone = false;
  int m_comboSel = -1, m_comboExact = -1, m_comboSelect = -1, m_comboCount = -1;
  std::string m_comboText;
  int m_tabCount = 0, m_tabSel = -1;
  HWND m_pageParent = NULL;
  int m_prevPos = -1, m_pos = -1, m_low = -1, m_high = -1;
  std::string m_pickerDate;
  BOOL m_setInvalid = TRUE;

  // Serves both directions: at start-up it attaches the wrappers to the template's controls and
  // fills the picker, and UpdateData(TRUE) in the last step reads the date back.
  void DoDataExchange(CDataExchange* dx) override {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_LIST, m_list);
    DDX_Control(dx, IDC_COMBO, m_combo);
    DDX_Control(dx, IDC_TAB, m_tab);
    DDX_Control(dx, IDC_PROGRESS, m_progress);
    DDX_DateTimeCtrl(dx, IDC_DATE, m_date);
  }
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    // Posted rather than called, so that the first step runs from the modal loop, after
    // initialisation has finished.
    PostMessage(WM_STEP, 0);
    return TRUE;
  }

 protected:
  void OnTabChange(NMHDR*, LRESULT* result) {
    ++m_tabChanges;
    *result = 0;
  }
  // The work is split in two because the character posted to the cell editor is only handled once
  // control returns to the message loop. Step 0 fills the list and opens the editor; step 1
  // commits the edit, tries the other controls and ends the dialog.
  LRESULT OnStep(WPARAM step, LPARAM) {
    if (step == 0) {
      m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
      m_list.InsertColumn(0, "名称", LVCFMT_LEFT, 80);
      m_list.InsertColumn(1, "数量", LVCFMT_RIGHT, 60);
      m_list.InsertColumn(2, "金额", LVCFMT_CENTER, 60);
      // Each cell holds its column's letter and its row number, so a mix-up of row and column is
      // visible: row 1, column 2 is "c1".
      for (int row = 0; row < 2; ++row) {
        std::string r = std::to_string(row);
        m_list.InsertItem(row, ("a" + r).c_str());
        m_list.SetItemText(row, 1, ("b" + r).c_str());
        m_list.SetItemText(row, 2, ("c" + r).c_str());
      }
      m_count = m_list.GetItemCount();
      m_headerColumns = m_list.GetHeaderCtrl()->GetItemCount();
      m_column1Width = m_list.GetColumnWidth(1);
      m_cell = (const char*)m_list.GetItemText(1, 2);
      m_list.SetItemState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
      m_selected = m_list.GetNextItem(-1, LVNI_SELECTED);
      CRect cell;
      // A round trip: the centre of the rectangle given for row 1, column 1 must hit-test back to
      // row 1, column 1.
      m_list.GetSubItemRect(1, 1, LVIR_BOUNDS, cell);
      LVHITTESTINFO hit = {};
      hit.pt = cell.CenterPoint();
      m_list.SubItemHitTest(&hit);
      m_hitItem = hit.iItem;
      m_hitSub = hit.iSubItem;

      // The click as the list view reports it to its parent.
      NMITEMACTIVATE click = {};
      click.hdr.hwndFrom = m_list.m_hWnd;
      click.hdr.idFrom = IDC_LIST;
      click.hdr.code = NM_CLICK;
      click.iItem = 1;
      click.iSubItem = 1;
      click.ptAction = cell.CenterPoint();
      // Sent, not posted, so the editor already exists when its handle is used for the next
      // message. The dialog receives the notification and hands it back to the list.
      SendMessage(WM_NOTIFY, IDC_LIST, (LPARAM)&click);
      ::PostMessageA(m_list.m_editor.m_hWnd, WM_CHAR, 'X', 1);
      // Queued behind the 'X', so the editor has taken the character before step 1 moves the focus
      // away.
      PostMessage(WM_STEP, 1);
    } else if (step == 1) {
      // The kill-focus notification is sent during this call, so the cell text and the editor's
      // handle can be checked straight after it.
      m_combo.SetFocus();  // the editor loses the focus
      m_editedCell = (const char*)m_list.GetItemText(1, 1);
      m_editorGone = m_list.m_editor.m_hWnd == NULL;

      m_combo.AddString("一");
      m_combo.AddString("二");
      m_combo.AddString("三");
      m_combo.SetCurSel(1);
      m_comboSel = m_combo.GetCurSel();
      CString text;
      m_combo.GetLBText(2, text);
      m_comboText = (const char*)text;
      m_comboExact = m_combo.FindStringExact(-1, "二");
      m_comboSelect = m_combo.SelectString(-1, "三");
      m_combo.ResetContent();
      m_comboCount = m_combo.GetCount();

      m_tab.InsertItem(0, "通讯");
      m_tab.InsertItem(1, "商户");
      m_tab.SetCurSel(1);
      m_tabCount = m_tab.GetItemCount();
      m_tabSel = m_tab.GetCurSel();
      if (m_page.Create(IDD_PAGE, &m_tab)) {
        CRect area;
        m_tab.GetClientRect(&area);
        // FALSE turns the tab control's whole client area into the part below the tabs, where the
        // page belongs.
        m_tab.AdjustRect(FALSE, &area);
        m_page.MoveWindow(&area);
        m_pageParent = ::GetParent(m_page.m_hWnd);
      }
      // SetCurSel does not send TCN_SELCHANGE, so the notification is made by hand; the expected
      // count of one covers this message alone.
      NMHDR change = {m_tab.m_hWnd, IDC_TAB, (UINT)TCN_SELCHANGE};
      SendMessage(WM_NOTIFY, IDC_TAB, (LPARAM)&change);

      m_progress.SetRange32(0, 1000);
      // SetPos returns the position it replaces, here the initial 0, while GetPos then gives 250.
      m_prevPos = m_progress.SetPos(250);
      m_pos = m_progress.GetPos();
      m_progress.GetRange(m_low, m_high);

      CDateTimeCtrl* picker = (CDateTimeCtrl*)GetDlgItem(IDC_DATE);
      COleDateTime shown;
      // Read before the picker is changed, to show that the dialog's start-up exchange delivered
      // 2024-03-05.
      picker->GetTime(shown);
      m_pickerDate = (const char*)shown.Format("%Y-%m-%d");
      picker->SetTime(COleDateTime(2023, 12, 31, 8, 0, 0));
      COleDateTime invalid;
      // 30 February does not exist, so the value is invalid and SetTime is expected to refuse it.
      // The picker must keep 31 December 08:00, which the exchange below then reads.
      invalid.SetDate(2023, 2, 30);
      m_setInvalid = picker->SetTime(invalid);
      UpdateData(TRUE);
      EndDialog(IDOK);
    }
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CControlsDlg, CDialog)
  ON_NOTIFY(TCN_SELCHANGE, IDC_TAB, OnTabChange)
  ON_MESSAGE(WM_STEP, OnStep)
END_MESSAGE_MAP()

TEST(Controls, WrappersInARunningDialog) {
  // Declared before the dialog starts, so a loop that never reaches EndDialog is ended and the
  // first assertion fails.
  afxtest::Watchdog dog;
  CControlsDlg dlg;
  ASSERT_EQ(dlg.DoModal(), IDOK);
  ASSERT_FALSE(dog.Fired());

  EXPECT_EQ(dlg.m_count, 2);
  EXPECT_EQ(dlg.m_headerColumns, 3);
  EXPECT_EQ(dlg.m_column1Width, 60);
  EXPECT_EQ(dlg.m_cell, "c1");
  EXPECT_EQ(dlg.m_selected, 1);
  EXPECT_EQ(dlg.m_hitItem, 1);
  EXPECT_EQ(dlg.m_hitSub, 1);

  EXPECT_EQ(dlg.m_list.m_editItem, 1);
  // 60 is the width given to column 1; a wrong column or the whole row would give another number.
  EXPECT_EQ(dlg.m_list.m_editorRect.Width(), 60) << "the editor covers the cell";
  EXPECT_EQ(dlg.m_list.m_commits, 1) << "EN_KILLFOCUS of the editor reached the list's map";
  EXPECT_EQ(dlg.m_editedCell, "X");
  EXPECT_TRUE(dlg.m_editorGone);

  EXPECT_EQ(dlg.m_comboSel, 1);
  EXPECT_EQ(dlg.m_comboText, "三");
  EXPECT_EQ(dlg.m_comboExact, 1);
  EXPECT_EQ(dlg.m_comboSelect, 2);
  EXPECT_EQ(dlg.m_comboCount, 0);

  EXPECT_EQ(dlg.m_tabCount, 2);
  EXPECT_EQ(dlg.m_tabSel, 1);
  EXPECT_EQ(dlg.m_tabChanges, 1);
  EXPECT_NE(dlg.m_pageParent, (HWND)NULL);

  EXPECT_EQ(dlg.m_prevPos, 0);
  EXPECT_EQ(dlg.m_pos, 250);
  EXPECT_EQ(dlg.m_low, 0);
  EXPECT_EQ(dlg.m_high, 1000);

  EXPECT_EQ(dlg.m_pickerDate, "2024-03-05") << "DDX wrote the member into the picker";
  EXPECT_FALSE(dlg.m_setInvalid);
  EXPECT_STREQ(dlg.m_date.Format("%Y-%m-%d %H:%M"), "2023-12-31 08:00") << "and read it back";
}

}  // namespace
