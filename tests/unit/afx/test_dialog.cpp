// The modal loop: pre-translation of queued keys, the owner rule, nested dialogs and the ways a
// dialog ends. Real dialogs on the test display; each run ends by posted messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Afx.h"
#include "afx_test_ids.h"
#include "afx_test_util.h"

namespace {

enum { WM_STEP = WM_APP + 1 };

// Records every queued message that reaches PreTranslateMessage for its edit, then ends when
// the posted WM_STEP comes (queued after the keys).
class CKeysDlg : public CDialog {
 public:
  CKeysDlg() : CDialog(IDD_KEYS) {}
  std::vector<UINT> m_seen;
  std::string m_textAtEnd;
  HWND m_ownerAtInit = NULL;
  BOOL m_ownerEnabledAtInit = TRUE;
  bool m_postKeys = true;

  BOOL PreTranslateMessage(MSG* msg) override {
    if (msg->hwnd == ::GetDlgItem(m_hWnd, IDC_EDIT)) m_seen.push_back(msg->message);
    return CDialog::PreTranslateMessage(msg);
  }
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    m_ownerAtInit = ::GetWindow(m_hWnd, GW_OWNER);
    if (m_ownerAtInit) m_ownerEnabledAtInit = ::IsWindowEnabled(m_ownerAtInit);
    HWND edit = ::GetDlgItem(m_hWnd, IDC_EDIT);
    if (m_postKeys) {
      ::PostMessageA(edit, WM_KEYDOWN, 'K', 0x00250001);
      ::PostMessageA(edit, WM_CHAR, 'k', 0x00250001);
      ::PostMessageA(edit, WM_KEYUP, 'K', 0xC0250001);
    }
    PostMessage(WM_STEP);
    return TRUE;
  }

 protected:
  LRESULT OnStep(WPARAM, LPARAM) {
    GetDlgItem(IDC_EDIT)->GetWindowText(m_text);
    m_textAtEnd = (const char*)m_text;
    EndDialog(IDOK);
    return 0;
  }
  CString m_text;
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CKeysDlg, CDialog)
  ON_MESSAGE(WM_STEP, OnStep)
END_MESSAGE_MAP()

TEST(DoModal, PreTranslateSeesKeysPostedToTheChildEdit) {
  afxtest::Watchdog dog;
  CKeysDlg dlg;
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_FALSE(dog.Fired());
  std::vector<UINT> want = {WM_KEYDOWN, WM_CHAR, WM_KEYUP};
  ASSERT_GE(dlg.m_seen.size(), 3u);
  EXPECT_EQ(std::vector<UINT>(dlg.m_seen.begin(), dlg.m_seen.begin() + 3), want);
  EXPECT_EQ(dlg.m_textAtEnd, "k");
  EXPECT_EQ(dlg.m_hWnd, (HWND)NULL) << "the window is destroyed when DoModal returns";
}

TEST(DoModal, SameObjectRunsAgain) {
  afxtest::Watchdog dog;
  CKeysDlg dlg;
  dlg.m_postKeys = false;
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_FALSE(dog.Fired());
}

TEST(DoModal, MissingTemplateGivesMinusOneAndLeavesOwnerEnabled) {
  CDialog owner;
  ASSERT_TRUE(owner.Create(IDD_OWNER));
  owner.SetActiveWindow();
  CDialog dlg(4242);
  EXPECT_EQ(dlg.DoModal(), -1);
  EXPECT_TRUE(owner.IsWindowEnabled());
  owner.DestroyWindow();
}

// A dialog without a parent is owned by the thread's active window, which is disabled while it
// runs, enabled and active again afterwards; with a parent, the parent's top-level window.
TEST(DoModal, OwnerIsDisabledMeanwhileAndActiveAfter) {
  afxtest::Watchdog dog;
  CDialog owner;
  ASSERT_TRUE(owner.Create(IDD_OWNER));
  owner.SetActiveWindow();
  ASSERT_EQ(::GetActiveWindow(), owner.m_hWnd);

  CKeysDlg parentless;
  parentless.m_postKeys = false;
  EXPECT_EQ(parentless.DoModal(), IDOK);
  EXPECT_EQ(parentless.m_ownerAtInit, owner.m_hWnd);
  EXPECT_FALSE(parentless.m_ownerEnabledAtInit);
  EXPECT_TRUE(owner.IsWindowEnabled());
  EXPECT_EQ(::GetActiveWindow(), owner.m_hWnd);

  CKeysDlg child;
  child.m_postKeys = false;
  child.m_pParentWnd = owner.GetDlgItem(IDC_EDIT);  // a child window: its top-level window owns
  ::SetActiveWindow(NULL);
  EXPECT_EQ(child.DoModal(), IDOK);
  EXPECT_EQ(child.m_ownerAtInit, owner.m_hWnd);
  EXPECT_FALSE(child.m_ownerEnabledAtInit);
  EXPECT_TRUE(owner.IsWindowEnabled());

  owner.DestroyWindow();
  EXPECT_FALSE(dog.Fired());
}

// Outer A opens inner B; B ends A first and then itself. A's loop goes on until B's DoModal has
// returned into A's handler, so the two unwind in order.
class CNestedDlg : public CDialog {
 public:
  CNestedDlg(std::vector<std::string>* log, CNestedDlg* outer, bool innerQuits = false)
      : CDialog(IDD_KEYS), m_log(log), m_outer(outer), m_innerQuits(innerQuits) {}
  std::vector<std::string>* m_log;
  CNestedDlg* m_outer;
  bool m_innerQuits;
  BOOL m_outerEnabledInside = TRUE;
  BOOL m_outerEnabledAfter = FALSE;

  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    if (m_outer && m_innerQuits)
      ::PostQuitMessage(5);
    else
      PostMessage(WM_STEP);
    return TRUE;
  }

 protected:
  LRESULT OnStep(WPARAM, LPARAM) {
    if (!m_outer) {
      CNestedDlg inner(m_log, this, m_innerQuits);
      int r = inner.DoModal();
      m_log->push_back("inner returned " + std::to_string(r));
      m_outerEnabledInside = inner.m_outerEnabledInside;
      m_outerEnabledAfter = IsWindowEnabled();
      m_log->push_back(m_hWnd ? "outer still open" : "outer gone");
    } else {
      m_outerEnabledInside = m_outer->IsWindowEnabled();
      m_outer->EndDialog(IDOK);
      m_log->push_back("outer ended");
      EndDialog(IDCANCEL);
      m_log->push_back("inner ended");
    }
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CNestedDlg, CDialog)
  ON_MESSAGE(WM_STEP, OnStep)
END_MESSAGE_MAP()

TEST(DoModal, NestedDialogsUnwindInOrder) {
  afxtest::Watchdog dog;
  std::vector<std::string> log;
  CNestedDlg outer(&log, nullptr);
  int r = outer.DoModal();
  log.push_back("outer returned " + std::to_string(r));
  std::vector<std::string> want = {"outer ended", "inner ended", "inner returned 2", "outer still open",
                                   "outer returned 1"};
  EXPECT_EQ(log, want);
  EXPECT_FALSE(outer.m_outerEnabledInside) << "the outer dialog owns the inner one and is disabled";
  EXPECT_TRUE(outer.m_outerEnabledAfter);
  EXPECT_FALSE(dog.Fired());
}

// A WM_QUIT that reaches a nested loop ends every loop and stays queued for the program's own.
TEST(DoModal, QuitEndsNestedLoopsAndIsPostedAgain) {
  std::vector<std::string> log;
  CNestedDlg outer(&log, nullptr, true);
  EXPECT_EQ(outer.DoModal(), -1);
  MSG msg;
  ASSERT_TRUE(::PeekMessageA(&msg, NULL, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 5u);
  EXPECT_EQ(log.front(), "inner returned -1");
}

// The ways a modal dialog ends, each by one message posted to it or to its edit.
struct EndCase {
  const char* name;
  bool toEdit;
  UINT message;
  WPARAM wParam;
  int expected;
};

class CEndDlg : public CDialog {
 public:
  explicit CEndDlg(const EndCase& c) : CDialog(IDD_KEYS), m_case(c) {}
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    HWND target = m_case.toEdit ? ::GetDlgItem(m_hWnd, IDC_EDIT) : m_hWnd;
    ::PostMessageA(target, m_case.message, m_case.wParam, 0x00010001);
    return TRUE;
  }
  const EndCase& m_case;
};

TEST(DoModal, EndsByKeyCloseAndCommand) {
  const EndCase cases[] = {
      {"Enter in the edit presses the default button", true, WM_KEYDOWN, VK_RETURN, IDOK},
      {"Esc in the edit cancels", true, WM_KEYDOWN, VK_ESCAPE, IDCANCEL},
      {"WM_CLOSE cancels", false, WM_CLOSE, 0, IDCANCEL},
      {"IDOK command", false, WM_COMMAND, IDOK, IDOK},
      {"IDCANCEL command", false, WM_COMMAND, IDCANCEL, IDCANCEL},
  };
  for (const EndCase& c : cases) {
    afxtest::Watchdog dog;
    CEndDlg dlg(c);
    EXPECT_EQ(dlg.DoModal(), c.expected) << c.name;
    EXPECT_FALSE(dog.Fired()) << c.name;
  }
}

// Commands without a control window (posted, accelerators: code 0 or 1) reach ON_BN_CLICKED;
// a notification of an edit whose id is IDCANCEL is not a cancel.
class CId2Dlg : public CDialog {
 public:
  CId2Dlg() : CDialog(IDD_ID2) {}
  int m_clicks = 0;
  bool m_stillOpen = false;
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    ::PostMessageA(::GetDlgItem(m_hWnd, IDCANCEL), WM_CHAR, 'x', 1);
    PostMessage(WM_COMMAND, MAKEWPARAM(IDC_COMMAND, 0), 0);
    PostMessage(WM_COMMAND, MAKEWPARAM(IDC_COMMAND, 1), 0);
    PostMessage(WM_STEP);
    return TRUE;
  }

 protected:
  void OnCommandButton() { ++m_clicks; }
  LRESULT OnStep(WPARAM, LPARAM) {
    m_stillOpen = true;
    EndDialog(IDOK);
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CId2Dlg, CDialog)
  ON_BN_CLICKED(IDC_COMMAND, OnCommandButton)
  ON_MESSAGE(WM_STEP, OnStep)
END_MESSAGE_MAP()

TEST(DoModal, CommandCodesRouteLikeClicksAndEditNotificationsDoNot) {
  afxtest::Watchdog dog;
  CId2Dlg dlg;
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_TRUE(dlg.m_stillOpen) << "EN_CHANGE of control 2 must not cancel";
  EXPECT_EQ(dlg.m_clicks, 2);
}

// EndDialog from a message sent by another thread: the loop wakes up without further input.
TEST(DoModal, EndDialogFromAnotherThreadWakesTheLoop) {
  afxtest::Watchdog dog;
  class CRemoteDlg : public CDialog {
   public:
    CRemoteDlg() : CDialog(IDD_KEYS) {}
    std::thread m_worker;
    BOOL OnInitDialog() override {
      CDialog::OnInitDialog();
      HWND h = m_hWnd;
      m_worker = std::thread([h] {
        ::Sleep(100);
        ::SendMessageA(h, WM_COMMAND, IDOK, 0);
      });
      return TRUE;
    }
  } dlg;
  EXPECT_EQ(dlg.DoModal(), IDOK);
  dlg.m_worker.join();
  EXPECT_FALSE(dog.Fired());
}

// Modeless dialogs: a top-level one and a child page inside another window.
TEST(Modeless, CreateShowAndDestroy) {
  class CCounting : public CDialog {
   public:
    int m_ncDestroyed = 0;
    void PostNcDestroy() override { ++m_ncDestroyed; }
  } top, page;
  ASSERT_TRUE(top.Create(IDD_OWNER));
  EXPECT_TRUE(top.IsWindowVisible());
  EXPECT_EQ(CWnd::FromHandlePermanent(top.m_hWnd), &top);
  EXPECT_EQ(afxtest::WindowText(top.m_hWnd), "owner window");

  ASSERT_TRUE(page.Create(IDD_PAGE, &top));
  EXPECT_EQ(::GetParent(page.m_hWnd), top.m_hWnd);
  EXPECT_TRUE(page.GetStyle() & WS_CHILD);

  EXPECT_FALSE(top.Create(IDD_OWNER)) << "one window per object";
  top.DestroyWindow();
  EXPECT_EQ(top.m_hWnd, (HWND)NULL);
  EXPECT_EQ(page.m_hWnd, (HWND)NULL) << "the page went with its parent";
  EXPECT_EQ(top.m_ncDestroyed, 1);
  EXPECT_EQ(page.m_ncDestroyed, 1);
}

// An object destroyed while its window lives destroys a window it made and releases one it
// only subclassed, so no message reaches a dead object.
TEST(Lifetime, DestructorReleasesTheWindow) {
  CDialog host;
  ASSERT_TRUE(host.Create(IDD_OWNER));
  HWND edit = ::GetDlgItem(host.m_hWnd, IDC_EDIT);
  WNDPROC original = (WNDPROC)::GetWindowLongPtrA(edit, GWLP_WNDPROC);
  HWND made;
  {
    CEdit bound;
    ASSERT_TRUE(bound.SubclassWindow(edit));
    EXPECT_FALSE(CEdit().SubclassWindow(edit)) << "a window has one object per module";
    CDialog modeless;
    ASSERT_TRUE(modeless.Create(IDD_OWNER));
    made = modeless.m_hWnd;
  }
  EXPECT_FALSE(::IsWindow(made));
  EXPECT_TRUE(::IsWindow(edit));
  EXPECT_EQ((WNDPROC)::GetWindowLongPtrA(edit, GWLP_WNDPROC), original);
  EXPECT_EQ(CWnd::FromHandlePermanent(edit), nullptr);
  ::SetWindowTextA(edit, "still works");
  EXPECT_EQ(afxtest::WindowText(edit), "still works");
  host.DestroyWindow();
}

}  // namespace
