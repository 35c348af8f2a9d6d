// Message routing: reflection of commands, notifications, control colours and owner drawing to
// a subclassed child first, the parent's handler otherwise; Default() and DefWindowProc.
#include <gtest/gtest.h>

#include "Afx.h"
#include "afx_test_ids.h"
#include "afx_test_util.h"

namespace {

// Runs dialogs and plain windows on the layer and checks which object's handler gets each message,
// and in which order. The reflection and timer dialogs post WM_STEP to themselves from
// OnInitDialog; its handler then drives the controls inside the modal loop, stores what it saw in
// members and ends the dialog. The tests read those members once DoModal has returned. The
// remaining cases look at messages that arrive while a window is still being created, and at the
// mapping from handles to objects.
enum { WM_STEP = WM_APP + 1 };

// The static keeps one handle for the whole run, so comparing handles tells whether the child or,
// with ParentBrush, the dialog answered a colour message.
HBRUSH ChildBrush() {
  static HBRUSH b = ::CreateSolidBrush(RGB(1, 2, 3));
  return b;
}
HBRUSH ParentBrush() {
  static HBRUSH b = ::CreateSolidBrush(RGB(4, 5, 6));
  return b;
}

// An owner-drawn button that handles its own click and colour.
class CReflectButton : public CButton {
 public:
  int m_draws = 0;
  int m_clicks = 0;
  int m_colours = 0;
  // While this is set, CtlColor returns NULL and so hands the question on to the parent; OnStep
  // sets it between two otherwise equal messages.
  bool m_declineColour = false;
  void DrawItem(LPDRAWITEMSTRUCT dis) override {
    ++m_draws;
    ::FillRect(dis->hDC, &dis->rcItem, ChildBrush());
  }

 protected:
  // Reached when BM_CLICK makes the button send BN_CLICKED to its parent and the parent's side
  // reflects it back here.
  void OnReflectedClick() { ++m_clicks; }
  HBRUSH CtlColor(CDC*, UINT) {
    ++m_colours;
    return m_declineColour ? NULL : ChildBrush();
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CReflectButton, CButton)
  ON_CONTROL_REFLECT(BN_CLICKED, OnReflectedClick)
  ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

// A static that handles one notification code itself.
class CReflectLabel : public CStatic {
 public:
  int m_clicks = 0;

 protected:
  // The result 77 differs from the 11 and 12 of the dialog's handlers, so the value SendMessage
  // returns names the handler that ran.
  void OnReflectedNmClick(NMHDR*, LRESULT* result) {
    ++m_clicks;
    *result = 77;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CReflectLabel, CStatic)
  ON_NOTIFY_REFLECT(NM_CLICK, OnReflectedNmClick)
END_MESSAGE_MAP()

class CReflectDlg : public CDialog {
 public:
  CReflectDlg() : CDialog(IDD_REFLECT) {}
  CReflectButton m_drawn;
  CReflectLabel m_label;
  int m_parentDrawnClicks = 0;
  int m_parentPlainClicks = 0;
  int m_parentDrawItems = 0;
  int m_parentColours = 0;
  int m_parentLabelClicks = 0;
  int m_parentLabelDblClicks = 0;
  // Results gathered inside the running dialog.
  LRESULT m_colourDrawn = 0, m_colourDeclined = 0, m_colourPlain = 0, m_notifyClick = 0, m_notifyDbl = 0;
  int m_drawsAfterRedraw = 0;

  // Binds objects to two controls only. IDC_PLAIN stays without one, so its messages have just the
  // dialog's handlers to go to.
  void DoDataExchange(CDataExchange* dx) override {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_DRAWN, m_drawn);
    DDX_Control(dx, IDC_LABEL, m_label);
  }
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    // Posted rather than sent, so OnStep runs from the modal loop after OnInitDialog has returned
    // and the controls are bound.
    PostMessage(WM_STEP);
    return TRUE;
  }

 protected:
  void OnDrawnClicked() { ++m_parentDrawnClicks; }
  void OnPlainClicked() { ++m_parentPlainClicks; }
  void OnDrawItem(int, LPDRAWITEMSTRUCT) { ++m_parentDrawItems; }
  HBRUSH OnCtlColor(CDC*, CWnd*, UINT) {
    ++m_parentColours;
    return ParentBrush();
  }
  void OnLabelClick(NMHDR*, LRESULT* result) {
    ++m_parentLabelClicks;
    *result = 11;
  }
  void OnLabelDblClick(NMHDR*, LRESULT* result) {
    ++m_parentLabelDblClicks;
    *result = 12;
  }
  LRESULT OnStep(WPARAM, LPARAM) {
    HDC dc = ::GetDC(m_hWnd);
    HWND drawn = m_drawn.m_hWnd, plain = ::GetDlgItem(m_hWnd, IDC_PLAIN);
    // Sends the dialog what a button sends its parent before painting, with the button's handle in
    // lParam. The three answers should be the child's brush, then the parent's after the child
    // declines, then the parent's for the control without an object.
    m_colourDrawn = SendMessage(WM_CTLCOLORBTN, (WPARAM)dc, (LPARAM)drawn);
    m_drawn.m_declineColour = true;
    m_colourDeclined = SendMessage(WM_CTLCOLORBTN, (WPARAM)dc, (LPARAM)drawn);
    m_colourPlain = SendMessage(WM_CTLCOLORBTN, (WPARAM)dc, (LPARAM)plain);
    ::ReleaseDC(m_hWnd, dc);

    ::SendMessageA(drawn, BM_CLICK, 0, 0);
    ::SendMessageA(plain, BM_CLICK, 0, 0);

    // The notification is built by hand and sent to the dialog as if from the label. NM_CLICK is
    // in the label's own map and gives 77; NM_DBLCLK is not, so the dialog's handler gives 12.
    NMHDR nm = {m_label.m_hWnd, IDC_LABEL, (UINT)NM_CLICK};
    m_notifyClick = SendMessage(WM_NOTIFY, IDC_LABEL, (LPARAM)&nm);
    nm.code = (UINT)NM_DBLCLK;
    m_notifyDbl = SendMessage(WM_NOTIFY, IDC_LABEL, (LPARAM)&nm);

    // The button may have drawn already while the dialog came up, so only the difference counts.
    // It is read right after RedrawWindow, which therefore has to paint before it returns.
    int before = m_drawn.m_draws;
    m_drawn.RedrawWindow();
    m_drawsAfterRedraw = m_drawn.m_draws - before;
    EndDialog(IDOK);
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CReflectDlg, CDialog)
  ON_BN_CLICKED(IDC_DRAWN, OnDrawnClicked)
  ON_BN_CLICKED(IDC_PLAIN, OnPlainClicked)
  ON_WM_DRAWITEM()
  ON_WM_CTLCOLOR()
  ON_NOTIFY(NM_CLICK, IDC_LABEL, OnLabelClick)
  ON_NOTIFY(NM_DBLCLK, IDC_LABEL, OnLabelDblClick)
  ON_MESSAGE(WM_STEP, OnStep)
END_MESSAGE_MAP()

TEST(Reflection, SubclassedChildHandlesFirstParentOtherwise) {
  afxtest::Watchdog dog;
  CReflectDlg dlg;
  ASSERT_EQ(dlg.DoModal(), IDOK);
  ASSERT_FALSE(dog.Fired());

  EXPECT_EQ(dlg.m_drawn.m_clicks, 1) << "the button's own BN_CLICKED entry wins";
  EXPECT_EQ(dlg.m_parentDrawnClicks, 0);
  EXPECT_EQ(dlg.m_parentPlainClicks, 1) << "a control without an object goes to the parent";

  EXPECT_EQ(dlg.m_colourDrawn, (LRESULT)ChildBrush());
  EXPECT_EQ(dlg.m_colourDeclined, (LRESULT)ParentBrush()) << "a NULL brush lets the parent answer";
  EXPECT_EQ(dlg.m_colourPlain, (LRESULT)ParentBrush());

  EXPECT_EQ(dlg.m_notifyClick, 77);
  EXPECT_EQ(dlg.m_label.m_clicks, 1);
  EXPECT_EQ(dlg.m_parentLabelClicks, 0);
  EXPECT_EQ(dlg.m_notifyDbl, 12) << "a code the child does not handle reaches the parent";
  EXPECT_EQ(dlg.m_parentLabelDblClicks, 1);

  // A lower bound, because the system may ask for more than one drawing per redraw.
  EXPECT_GE(dlg.m_drawsAfterRedraw, 1) << "a real WM_DRAWITEM reaches DrawItem";
  EXPECT_EQ(dlg.m_parentDrawItems, 0);
  EXPECT_EQ(dlg.m_drawn.m_hWnd, (HWND)NULL) << "a bound control lets go when its window goes";
}

// A handler that calls its base gets the window's own processing; an overridden DefWindowProc
// sees it; handlers of a derived class come before the base class's entries.
class CBaseWnd : public CDialog {
 public:
  CBaseWnd() : CDialog(IDD_KEYS) {}
  int m_baseTimers = 0;

 protected:
  void OnTimer(UINT_PTR) { ++m_baseTimers; }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CBaseWnd, CDialog)
  ON_WM_TIMER()
END_MESSAGE_MAP()

class CDerivedWnd : public CBaseWnd {
 public:
  int m_derivedTimers = 0;
  int m_defaultSetText = 0;
  LRESULT m_getTextLength = 0;
  // OnSetText handles WM_SETTEXT first, so the message is counted here only because Default()
  // passes it on. Without the call to the base the window would not store the text.
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_SETTEXT) ++m_defaultSetText;
    return CBaseWnd::DefWindowProc(message, wParam, lParam);
  }
  BOOL OnInitDialog() override {
    CBaseWnd::OnInitDialog();
    // Posted messages come out in the order they went in, so the timer message is handled before
    // WM_STEP ends the dialog. No real timer is needed.
    PostMessage(WM_TIMER, 7);
    PostMessage(WM_STEP);
    return TRUE;
  }

 protected:
  void OnTimer(UINT_PTR id) {
    ++m_derivedTimers;
    // The base handler runs through this direct call, not through its map entry. With id 7 both
    // counters end at 1; if routing also visited the base entry, m_baseTimers would be 2.
    if (id == 7) CBaseWnd::OnTimer(id);
  }
  // Ignores its parameters because Default() works on the message being handled.
  LRESULT OnSetText(WPARAM, LPARAM) { return Default(); }
  LRESULT OnStep(WPARAM, LPARAM) {
    SetWindowText("titled");
    m_getTextLength = GetWindowTextLength();
    EndDialog(IDOK);
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CDerivedWnd, CBaseWnd)
  ON_WM_TIMER()
  ON_MESSAGE(WM_SETTEXT, OnSetText)
  ON_MESSAGE(WM_STEP, OnStep)
END_MESSAGE_MAP()

TEST(Routing, DerivedEntriesFirstAndDefaultReachesTheWindow) {
  afxtest::Watchdog dog;
  CDerivedWnd dlg;
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.m_derivedTimers, 1);
  EXPECT_EQ(dlg.m_baseTimers, 1);
  EXPECT_EQ(dlg.m_defaultSetText, 1);
  // "titled" has six characters, so 6 shows that the window itself stored the text.
  EXPECT_EQ(dlg.m_getTextLength, 6) << "Default() let the window keep the text";
}

// A dialog's object sees the frame calculation of its creation, before WM_INITDIALOG: a
// dialog that draws its own frame sizes it there.
class CFrameDlg : public CDialog {
 public:
  CFrameDlg() : CDialog(IDD_KEYS) {}
  int m_calcsBeforeInit = 0;
  bool m_initDone = false;
  BOOL OnInitDialog() override {
    // Set before the base call, so frame calculations caused by the initialisation itself are not
    // counted as early ones.
    m_initDone = true;
    CDialog::OnInitDialog();
    EndDialog(IDOK);
    return TRUE;
  }

 protected:
  void OnNcCalcSize(BOOL calcValidRects, NCCALCSIZE_PARAMS* params) {
    if (!m_initDone) ++m_calcsBeforeInit;
    CDialog::OnNcCalcSize(calcValidRects, params);
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CFrameDlg, CDialog)
  ON_WM_NCCALCSIZE()
END_MESSAGE_MAP()

TEST(Routing, DialogSeesItsCreationFrameMessages) {
  afxtest::Watchdog dog;
  CFrameDlg dlg;
  EXPECT_EQ(dlg.DoModal(), IDOK) << "EndDialog inside OnInitDialog skips the loop";
  EXPECT_GE(dlg.m_calcsBeforeInit, 1);
  EXPECT_FALSE(dog.Fired());
}

// Windows made by the layer see their first messages; FromHandle wraps a foreign window.
class CCreated : public CWnd {
 public:
  bool m_sawNcCreate = false;
  bool m_sawCreate = false;
  // WM_NCCREATE is noted here, ahead of the message map, while WM_CREATE is noted by a map entry;
  // together they cover both ways a message reaches the object.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_NCCREATE) m_sawNcCreate = true;
    return CWnd::WindowProc(message, wParam, lParam);
  }

 protected:
  int OnCreate(LPCREATESTRUCTA cs) {
    m_sawCreate = true;
    // The base's result is returned because -1 from WM_CREATE would make the creation fail.
    return CWnd::OnCreate(cs);
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CCreated, CWnd)
  ON_WM_CREATE()
END_MESSAGE_MAP()

TEST(Routing, CreatedWindowSeesItsFirstMessages) {
  CCreated w;
  // Both messages are sent before the system's create call returns, so the object must be tied to
  // the handle during creation, not after it.
  ASSERT_TRUE(w.CreateEx(0, "STATIC", "made", WS_POPUP, 0, 0, 50, 20, NULL, NULL));
  EXPECT_TRUE(w.m_sawNcCreate);
  EXPECT_TRUE(w.m_sawCreate);
  EXPECT_EQ(CWnd::FromHandlePermanent(w.m_hWnd), &w);

  // Made with the plain API, so no object owns this window: the permanent lookup finds nothing,
  // while FromHandle supplies a wrapper and returns the same one when asked again.
  HWND foreign = ::CreateWindowExA(0, "STATIC", "foreign", WS_POPUP, 0, 0, 10, 10, NULL, NULL, NULL, NULL);
  CWnd* temp = CWnd::FromHandle(foreign);
  ASSERT_NE(temp, nullptr);
  EXPECT_EQ(temp, CWnd::FromHandle(foreign)) << "one wrapper per window";
  EXPECT_EQ(CWnd::FromHandlePermanent(foreign), nullptr);
  CString text;
  temp->GetWindowText(text);
  EXPECT_STREQ(text, "foreign");
  ::DestroyWindow(foreign);
  EXPECT_EQ(CWnd::FromHandle(NULL), nullptr);
  EXPECT_TRUE(w.DestroyWindow());
  EXPECT_EQ(w.m_hWnd, (HWND)NULL);
}

}  // namespace
