// Dialog data exchange in a running dialog: texts written only when they differ, an EN_CHANGE
// handler that writes back, integers, check boxes and the length limit of an edit.
#include <gtest/gtest.h>

#include <string>

#include "Afx.h"
#include "afx_test_ids.h"
#include "afx_test_util.h"

namespace {

// The dialogs here drive themselves. OnInitDialog posts a step message, so the work runs inside
// the modal loop once the controls exist, and each step copies what it sees into members. The
// tests check those members after DoModal has returned, when the window can no longer be asked.
// CDdxDlg takes two steps, the second queued behind posted characters; CBadInputDlg shares its
// exchange but replaces the steps with a single read that is expected to fail.
enum { WM_STEP = WM_APP + 1 };

class CDdxDlg : public CDialog {
 public:
  CDdxDlg() : CDialog(IDD_DDX) {}
  CString m_text = "abc";
  int m_number = 42;
  // 5 is no button state, so the first write has to fall back to 0; the read in step 1 then
  // replaces it with BST_INDETERMINATE, which is 2.
  int m_check = 5;
  CString m_limited;
  int m_changes = 0;
  bool m_writeBack = false;

  // Observations of the steps.
  int m_changesAfterInit = -1, m_changesAfterSame = -1, m_changesAfterNew = -1, m_handlerRuns = -1;
  std::string m_numberShown, m_textAfterWriteBack, m_limitedTyped;
  int m_readNumber = 0;
  // -1 is no button state either, so a step that never ran cannot pass for an unchecked box.
  int m_checkShown = -1;
  BOOL m_saveOk = FALSE;

  void DoDataExchange(CDataExchange* dx) override {
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, IDC_TEXT, m_text);
    DDX_Text(dx, IDC_NUMBER, m_number);
    DDX_Check(dx, IDC_CHECK, m_check);
    DDX_Text(dx, IDC_LIMITED, m_limited);
    // Takes no control id, so it must directly follow the DDX_Text of the same member: the limit
    // and the focus after a failure belong to the control exchanged last.
    DDV_MaxChars(dx, m_limited, 4);
  }
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    PostMessage(WM_STEP, 0);
    return TRUE;
  }

 protected:
  // The amount dialog's pattern: every change of the edit writes the member back.
  void OnChangeText() {
    // Counted before the write-back, because UpdateData(FALSE) changes the edit and enters this
    // handler again before it returns. Typing q gives run 1, writing "fixed" gives run 2, and run
    // 2 finds the text equal and writes nothing, which ends the recursion.
    ++m_changes;
    if (m_writeBack) {
      m_text = "fixed";
      UpdateData(FALSE);
    }
  }
  LRESULT OnStep(WPARAM step, LPARAM) {
    HWND text = ::GetDlgItem(m_hWnd, IDC_TEXT), limited = ::GetDlgItem(m_hWnd, IDC_LIMITED);
    switch (step) {
      case 0:
        m_changesAfterInit = m_changes;
        // The edit already holds "abc", so this write must not raise the count; the one after
        // "xyz" must raise it from 1 to 2.
        UpdateData(FALSE);
        m_changesAfterSame = m_changes;
        m_text = "xyz";
        UpdateData(FALSE);
        m_changesAfterNew = m_changes;
        m_numberShown = afxtest::WindowText(::GetDlgItem(m_hWnd, IDC_NUMBER));
        m_checkShown = (int)::SendDlgItemMessageA(m_hWnd, IDC_CHECK, BM_GETCHECK, 0, 0);
        m_writeBack = true;
        // Restarts the count so that m_handlerRuns covers only the typed q and its write-back.
        m_changes = 0;
        ::PostMessageA(text, WM_CHAR, 'q', 1);
        // Posted after the q on purpose: the write-back exchanges all four members and would
        // replace typed text with the still empty m_limited.
        for (char c : std::string("abcdef")) ::PostMessageA(limited, WM_CHAR, (WPARAM)c, 1);
        // Posted messages keep their order, so step 1 runs only after both edits have handled
        // their characters.
        PostMessage(WM_STEP, 1);
        break;
      case 1:
        m_writeBack = false;
        m_handlerRuns = m_changes;
        m_textAfterWriteBack = afxtest::WindowText(text);
        m_limitedTyped = afxtest::WindowText(limited);
        ::SetDlgItemTextA(m_hWnd, IDC_NUMBER, " -17 ");
        ::SendDlgItemMessageA(m_hWnd, IDC_CHECK, BM_SETCHECK, BST_INDETERMINATE, 0);
        // Reads all controls back: the spaces around -17 are accepted, and m_text and m_limited
        // take what their edits show.
        m_saveOk = UpdateData(TRUE);
        m_readNumber = m_number;
        EndDialog(IDOK);
        break;
    }
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CDdxDlg, CDialog)
  ON_EN_CHANGE(IDC_TEXT, OnChangeText)
  ON_MESSAGE(WM_STEP, OnStep)
END_MESSAGE_MAP()

TEST(Ddx, TextIsWrittenOnlyWhenItDiffers) {
  afxtest::Watchdog dog;
  CDdxDlg dlg;
  ASSERT_EQ(dlg.DoModal(), IDOK);
  ASSERT_FALSE(dog.Fired());
  EXPECT_EQ(dlg.m_changesAfterInit, 1) << "the first write of \"abc\"";
  EXPECT_EQ(dlg.m_changesAfterSame, 1) << "the same text is not written again";
  EXPECT_EQ(dlg.m_changesAfterNew, 2);
  EXPECT_EQ(dlg.m_handlerRuns, 2) << "the typed change and the one write-back, nothing more";
  EXPECT_EQ(dlg.m_textAfterWriteBack, "fixed");
}

TEST(Ddx, IntegersChecksAndLimits) {
  afxtest::Watchdog dog;
  CDdxDlg dlg;
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.m_numberShown, "42");
  EXPECT_EQ(dlg.m_checkShown, BST_UNCHECKED) << "a check value outside 0..2 is written as 0";
  EXPECT_EQ(dlg.m_limitedTyped, "abcd") << "typing stops at the limit";
  EXPECT_TRUE(dlg.m_saveOk);
  EXPECT_EQ(dlg.m_readNumber, -17);
  EXPECT_EQ(dlg.m_check, BST_INDETERMINATE);
  EXPECT_STREQ(dlg.m_limited, "abcd");
  EXPECT_STREQ(dlg.m_text, "fixed");
}

// Reading refuses what it cannot store: the box names the problem, the focus goes to the
// control, UpdateData returns FALSE and leaves the member as it was.
class CBadInputDlg : public CDdxDlg {
 public:
  const char* m_badNumber = "";
  const char* m_badLimited = "";
  std::string m_focusId;
  int m_numberAfter = 0;
  BOOL OnInitDialog() override {
    // Calls CDialog directly and skips CDdxDlg::OnInitDialog, which would post WM_STEP and start
    // the inherited steps that end the dialog.
    CDialog::OnInitDialog();
    PostMessage(WM_STEP + 1);
    return TRUE;
  }

 protected:
  LRESULT OnCheck(WPARAM, LPARAM) {
    ::SetDlgItemTextA(m_hWnd, IDC_NUMBER, m_badNumber);
    ::SetDlgItemTextA(m_hWnd, IDC_LIMITED, m_badLimited);  // WM_SETTEXT passes the limit
    m_saveOk = UpdateData(TRUE);
    m_numberAfter = m_number;
    // Taken before EndDialog, while the dialog and its focus still exist.
    m_focusId = std::to_string(::GetDlgCtrlID(::GetFocus()));
    EndDialog(IDOK);
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CBadInputDlg, CDdxDlg)
  ON_MESSAGE(WM_STEP + 1, OnCheck)
END_MESSAGE_MAP()

TEST(Ddx, BadInputFailsWithABox) {
  struct Case {
    const char* number;
    const char* limited;
    const char* boxText;
    int focusId;
  } cases[] = {
      {"12x", "ok", "请输入一个整数。", IDC_NUMBER},
      {"", "ok", "请输入一个整数。", IDC_NUMBER},
      {"99999999999", "ok", "请输入一个整数。", IDC_NUMBER},
      {"7", "toolong", "最多只能输入4个字符。", IDC_LIMITED},
  };
  for (const Case& c : cases) {
    afxtest::Watchdog dog;
    // Must exist before DoModal, because the box holds up UpdateData inside OnCheck until
    // something closes it.
    afxtest::BoxCloser closer(AfxGetAppName());
    CBadInputDlg dlg;
    dlg.m_badNumber = c.number;
    dlg.m_badLimited = c.limited;
    ASSERT_EQ(dlg.DoModal(), IDOK) << c.number;
    EXPECT_TRUE(closer.Found()) << c.number;
    EXPECT_EQ(closer.Text(), c.boxText);
    EXPECT_FALSE(dlg.m_saveOk) << c.number;
    EXPECT_EQ(dlg.m_focusId, std::to_string(c.focusId)) << c.number;
    // The number is exchanged before the limited text, so in the last case 7 may already be stored
    // when the seven characters of "toolong" break the limit of 4. Only a bad number has to leave
    // 42 in place.
    if (c.focusId == IDC_NUMBER) {
      EXPECT_EQ(dlg.m_numberAfter, 42) << c.number;
    }
  }
}

}  // namespace
