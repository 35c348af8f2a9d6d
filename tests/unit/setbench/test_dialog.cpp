// The main dialog as a user meets it: one page per tab, the down arrow into the page, keys that
// must not save, the own caption with its hover close box, and the tab painting.
#include <gtest/gtest.h>

#include "toolkit.h"
#include "uikit.h"

using namespace toolkit;

namespace {

const COLORREF kCaptionGrey = RGB(186, 186, 186);
const COLORREF kFrameGrey = RGB(224, 224, 224);
const COLORREF kTextGrey = RGB(117, 117, 117);
// The shipped pictures (dist/image) the tool's caption bitmaps are made of.
const COLORREF kMark = uikit::kLogo;
const COLORREF kClose = uikit::kClose;
const COLORREF kCloseHover = uikit::kCloseHover;

class MainDialog : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(Open(run_)); }
  void Open(ToolRun& run) {
    ASSERT_TRUE(run.Start(Ini::Default()));
    ASSERT_NE(run.WaitMain(), nullptr);
    main_ = run.Main();
    tab_ = uidriver::Control(main_, 1000);
    ASSERT_NE(tab_, nullptr);
    // Painted once the caption shows its grey.
    ASSERT_TRUE(uidriver::WaitPixel(main_, 4, 4, uidriver::Origin::kWindow, kCaptionGrey, kSettle));
    before_ = run.Settings();
  }
  int Width() {
    RECT r = uidriver::WindowRect(main_);
    return r.right - r.left;
  }
  COLORREF At(int x, int y) { return uidriver::Pixel(main_, x, y, uidriver::Origin::kWindow); }
  void ExpectCaption();

  ToolRun run_;
  HWND main_ = nullptr;
  HWND tab_ = nullptr;
  std::string before_;
};

TEST_F(MainDialog, OnePagePerTabAndTheDownArrowGoesIntoIt) {
  struct Row {
    Page page;
    int firstField;  // 0: the down arrow leaves the focus alone
    const char* shot;
  } rows[] = {{kComm, 1001, "comm"}, {kMerchant, 1007, "merchant"}, {kSystem, 1012, "system"}, {kFunction, 0, "function"}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.shot);
    ASSERT_TRUE(run_.SelectTab(r.page)) << "the right and left arrows move between the tabs";
    for (Page p : {kComm, kMerchant, kSystem, kFunction})
      EXPECT_EQ(uidriver::IsVisible(run_.PageWindow(p)), p == r.page) << "page " << p;
    Sleep(300);
    run_.Shot(r.shot, main_);
    HWND before = uidriver::FocusOf(main_);
    ASSERT_TRUE(uidriver::Key(tab_, VK_DOWN));
    if (r.firstField) {
      EXPECT_TRUE(uidriver::WaitFocus(run_.Field(r.page, r.firstField), kSettle));
    } else {
      Sleep(500);
      EXPECT_EQ(uidriver::FocusOf(main_), before) << "nothing on the function page";
    }
  }
}

TEST_F(MainDialog, EnterAndEscInAPageNeverSaveAndEnterOnCancelEnds) {
  HWND host = run_.Field(kComm, 1001);
  HWND port = run_.Field(kComm, 1002);
  ASSERT_TRUE(uidriver::Type(port, "9"));
  ASSERT_TRUE(uidriver::WaitUntil([&] { return uidriver::Text(port).size() == 5; }, kSettle));
  for (HWND field : {host, port}) {
    ASSERT_TRUE(uidriver::Key(field, VK_RETURN));
    ASSERT_TRUE(uidriver::Key(field, VK_ESCAPE));
  }
  ASSERT_TRUE(run_.SelectTab(kFunction));
  ASSERT_TRUE(uidriver::Key(run_.Field(kFunction, 2), VK_RETURN)) << "the position field whose id is IDCANCEL";
  ASSERT_TRUE(uidriver::Type(run_.Field(kFunction, 2), "5"));
  Box box;
  EXPECT_FALSE(run_.TakeBox("提示", &box, 2500)) << "no save: " << box.text;
  EXPECT_TRUE(uidriver::IsVisible(main_));
  EXPECT_TRUE(uidriver::IsVisible(run_.PageWindow(kFunction)));
  EXPECT_EQ(run_.Settings(), before_);

  // The dialog's tab order: the tab control, "确认", "取消".
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(uidriver::Key(uidriver::FocusOf(main_), VK_TAB));
  ASSERT_TRUE(uidriver::WaitFocus(uidriver::Control(main_, 1002), kSettle));
  ASSERT_TRUE(uidriver::Key(uidriver::Control(main_, 1002), VK_RETURN));
  EXPECT_TRUE(run_.WaitEnd());
  EXPECT_EQ(run_.Settings(), before_) << "Enter on 取消 ends without saving";
}

TEST_F(MainDialog, EnterOnTheDialogPressesConfirm) {
  ASSERT_TRUE(uidriver::Key(tab_, VK_RETURN));
  Box box;
  ASSERT_TRUE(run_.TakeBox("提示", &box));
  EXPECT_EQ(box.text, "参数设置成功！");
  EXPECT_TRUE(uidriver::IsVisible(main_)) << "the tool stays open";
}

void MainDialog::ExpectCaption() {
  EXPECT_EQ(GetWindowLongA(main_, GWL_STYLE) & WS_CAPTION, 0) << "no system caption to reserve room for";
  int w = Width();
  EXPECT_EQ(At(w / 2, 0), kCaptionGrey);
  EXPECT_EQ(At(w / 2, 29), kCaptionGrey) << "the strip is 30 pixels";
  RECT client = uidriver::ClientRectOnScreen(main_), outer = uidriver::WindowRect(main_);
  EXPECT_EQ(client.top - outer.top, 30);
  EXPECT_EQ(At(13, 19), kMark) << "the 7 x 7 mark at (10, 16)";
  EXPECT_EQ(At(1, 200), kFrameGrey) << "left frame strip";
  EXPECT_EQ(At(w - 2, 200), kFrameGrey) << "right frame strip";
  EXPECT_EQ(At(w - 23, 19), kClose) << "the close box at (width - 30, 12)";
  uidriver::Image caption;
  RECT title = {outer.left + 25, outer.top + 8, outer.left + 300, outer.top + 28};
  ASSERT_TRUE(uidriver::CaptureRect(title, &caption));
  int textPixels = 0;
  for (uint32_t p : caption.pixels) textPixels += p == kTextGrey;
  EXPECT_GT(textPixels, 50) << "the title in its grey";
}

TEST_F(MainDialog, CaptionAndTabsAreSelfPainted) {
  ExpectCaption();
  // The tab strip: grey ground, the selected tab framed in the text grey.
  RECT strip = uidriver::ClientRectOnScreen(tab_);
  uidriver::Image tabs;
  ASSERT_TRUE(uidriver::CaptureRect({strip.left, strip.top, strip.right, strip.top + 24}, &tabs));
  EXPECT_EQ(tabs.At(tabs.width - 5, 3), kFrameGrey);
  int frame = 0;
  for (uint32_t p : tabs.pixels) frame += p == kTextGrey;
  EXPECT_GT(frame, 60) << "frame and texts";
  run_.Shot("caption", main_);
}

// Wine on X draws frames itself (the test prefix's setting) or leaves them to a window manager
// (its default), which shows only what lies below a system caption: the painted caption shows
// whole either way. This copy runs under a name of its own with Wine's defaults.
TEST_F(MainDialog, CaptionShowsWholeWhenFramesAreLeftToAManager) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Wine\\AppDefaults\\setbenchwm.exe\\X11 Driver", 0, nullptr,
                            0, KEY_SET_VALUE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  for (const char* value : {"Decorated", "Managed"})
    RegSetValueExA(key, value, 0, REG_SZ, reinterpret_cast<const BYTE*>("Y"), 2);
  RegCloseKey(key);
  ToolRun managed("setbenchwm.exe");
  ASSERT_NO_FATAL_FAILURE(Open(managed));
  ExpectCaption();
  managed.Shot("caption_manager", main_);
}

TEST_F(MainDialog, CloseBoxHoversAndAPressEndsAtOnce) {
  int w = Width();
  ASSERT_TRUE(uidriver::MoveTo(main_, w - 23, 19, uidriver::Origin::kWindow));
  EXPECT_TRUE(uidriver::WaitPixel(main_, w - 23, 19, uidriver::Origin::kWindow, kCloseHover, kSettle));
  ASSERT_TRUE(uidriver::MoveTo(main_, w / 2, 15, uidriver::Origin::kWindow));
  EXPECT_TRUE(uidriver::WaitPixel(main_, w - 23, 19, uidriver::Origin::kWindow, kClose, kSettle));
  // A press alone, never released: the tool ends anyway.
  RECT outer = uidriver::WindowRect(main_);
  ASSERT_TRUE(PostMessageA(main_, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(outer.right - 23, outer.top + 19)));
  EXPECT_TRUE(run_.WaitEnd()) << "the press ends the tool before any release";
  EXPECT_EQ(run_.Settings(), before_);
}

}  // namespace
