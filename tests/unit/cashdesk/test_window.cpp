// The main window on the display: its title, place above all windows, open flag, prompt and the
// grid of function buttons (the template's, a permuted one, the signed-out states), the painted
// caption and client area, a second start, the tray and the caption buttons.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "deskkit.h"
#include "testkit.h"
#include "twkit.h"
#include "uidriver.h"

using deskkit::Desk;
using deskkit::Settings;
using deskkit::Shown;

namespace {

const char kTitle[] = "VelmoraKIVO终端健康卡支付系统 Ver1.4 [10000001]";
const char kPrompt[] = "操作提示:\r\n请按数字键选择交易\r\n按确认键确认...\r\n";
const COLORREF kCaptionGrey = 0xBABABA;
const COLORREF kCaptionText = 0x757575;
const COLORREF kBack = 0xE0E0E0;
// A COLORREF is 0x00BBGGRR, red in the lowest byte: this is red F0, green 5A, blue 22, an orange.
// The greys above read the same either way round.
const COLORREF kBoxFrame = 0x225AF0;
const COLORREF kLogo = RGB(31, 78, 140);
const COLORREF kClose = RGB(176, 48, 48);
const COLORREF kMinimize = RGB(72, 96, 128);
const COLORREF kCloseHover = RGB(232, 16, 16);
const COLORREF kVelmora = RGB(30, 90, 170);
// In the order of deskkit::kSectionButton: the function number directly followed by the title. The
// number has one digit for the first nine entries and two from the tenth on, which the permuted
// layout test relies on when it cuts it off.
const char* const kTemplateCaptions[15] = {"1消费",  "2查余",   "3签到",     "4签退",    "5重打印",
                                           "6结算",  "7查流水", "8当日合计", "9印结算单", "10撤销",
                                           "11退货", "12参数配置", "13上传明细", "14自检", "15管理"};

class MainWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { twkit::StartHostService("cd-host"); }
  static void TearDownTestSuite() { twkit::RemoveHostService(); }
};

// Counts the pixels of exactly colour c. Right and bottom are exclusive and the rectangle is
// clipped to the image, so RECT{10, 16, 17, 23} covers 7 x 7 = 49 pixels and parts outside the
// image count as nothing.
int CountColour(const uidriver::Image& img, RECT r, COLORREF c) {
  int n = 0;
  for (int y = r.top < 0 ? 0 : r.top; y < r.bottom && y < img.height; ++y)
    for (int x = r.left < 0 ? 0 : r.left; x < r.right && x < img.width; ++x)
      if (img.At(x, y) == c) ++n;
  return n;
}

// A control's rectangle in the main window's client coordinates.
RECT ClientRectOf(HWND main, int id) {
  RECT r = uidriver::WindowRect(uidriver::Control(main, id));
  // A null source window stands for screen coordinates; the count of 2 converts the rectangle as
  // its two corner points.
  MapWindowPoints(nullptr, main, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// Asks the thread that owns the window, because GetActiveWindow would answer only for the calling
// thread. GetGUIThreadInfo needs cbSize set beforehand.
bool Active(HWND w) {
  GUITHREADINFO info = {};
  info.cbSize = sizeof info;
  return GetGUIThreadInfo(GetWindowThreadProcessId(w, nullptr), &info) && info.hwndActive == w;
}

// Takes an image of the whole window, caption and borders included. The buttons and the right
// border are measured from the right edge, so the checks hold for different widths.
void ExpectCaptionWhole(const uidriver::Image& img) {
  int w = img.width;
  // Text, logo and buttons cover part of a row, so more than half in grey is enough; a row left
  // unpainted fails and is named by its number.
  for (int y = 0; y < 39; ++y)
    EXPECT_GT(CountColour(img, RECT{0, y, w, y + 1}, kCaptionGrey), w / 2) << "caption row " << y;
  EXPECT_EQ(CountColour(img, RECT{10, 16, 17, 23}, kLogo), 49) << "the logo at (10, 16)";
  EXPECT_GT(CountColour(img, RECT{w - 30, 12, w - 16, 26}, kClose), 100) << "the close button";
  EXPECT_GT(CountColour(img, RECT{w - 50, 12, w - 36, 26}, kMinimize), 100) << "the minimise button";
  // A title cut off at the top would still pass the count below, hence the separate look at the
  // uppermost strip.
  EXPECT_GT(CountColour(img, RECT{25, 9, w - 60, 16}, kCaptionText), 0) << "the top of the title";
  EXPECT_GT(CountColour(img, RECT{25, 16, w - 60, 30}, kCaptionText), 10) << "the title";
  EXPECT_EQ(img.At(1, img.height / 2), kBack) << "left border";
  EXPECT_EQ(img.At(w - 2, img.height / 2), kBack) << "right border";
  EXPECT_EQ(img.At(w / 2, img.height - 2), kBack) << "bottom border";
}

TEST_F(MainWindow, StartsAboveAllWindowsWithTitlePromptAndTheSignedOutGrid) {
  Desk desk("cd-start");
  Shown run(desk);
  HWND main = run.Main();
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(uidriver::Text(main), kTitle);
  EXPECT_TRUE(GetWindowLongA(main, GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_EQ(desk.Terminf("KIVO_ISOPEN"), "1");
  EXPECT_EQ(uidriver::Text(uidriver::Control(main, 1021)), kPrompt);
  EXPECT_TRUE(uidriver::WaitFocus(uidriver::Control(main, 1022), deskkit::kSettle)) << "the function box";
  for (int id : {1000, 1001}) EXPECT_FALSE(uidriver::IsEnabled(uidriver::Control(main, id))) << id;
  for (int id : {1032, 1033, 1034, 1035}) EXPECT_FALSE(uidriver::IsVisible(uidriver::Control(main, id))) << id;
  for (int i = 0; i < 15; ++i) {
    HWND b = uidriver::Control(main, deskkit::kSectionButton[i]);
    SCOPED_TRACE(kTemplateCaptions[i]);
    EXPECT_EQ(uidriver::Text(b), kTemplateCaptions[i]);
    EXPECT_TRUE(uidriver::IsVisible(b));
    // Indexes 2 and 3 are the captions "3签到" and "4签退".
    bool signInOrOut = i == 2 || i == 3;
    EXPECT_EQ(uidriver::IsEnabled(b), signInOrOut) << "gbIssignon 2: only sign-in and sign-out";
  }

  EXPECT_TRUE(deskkit::WaitGridPainted(main));
  uidriver::Image img;
  // Painting goes on after the window has appeared, so the capture is repeated until the logo is
  // there with all its 49 pixels.
  ASSERT_TRUE(uidriver::WaitUntil(
      [&] { return uidriver::CaptureWindow(main, &img) && CountColour(img, RECT{10, 16, 17, 23}, kLogo) == 49; },
      deskkit::kSettle));
  uidriver::SavePng(img, uidriver::ShotPath("cashdesk_main").c_str());
  ExpectCaptionWhole(img);
  // The client area: frames one pixel outside the three boxes, the logo in its place.
  RECT wr = uidriver::WindowRect(main), cr = uidriver::ClientRectOnScreen(main);
  // The image counts from the window's corner, the controls from the client area's; dx and dy lead
  // from one to the other.
  int dx = cr.left - wr.left, dy = cr.top - wr.top;
  EXPECT_EQ(dy, 39) << "the client area starts below the caption";
  for (int id : {1000, 1001, 1022}) {
    RECT r = ClientRectOf(main, id);
    EXPECT_EQ(img.At(dx + r.left - 1, dy + (r.top + r.bottom) / 2), kBoxFrame) << "frame left of " << id;
    // A rectangle's bottom is exclusive, so r.bottom is already the first row below the box; on
    // the left it takes the - 1 to step outside.
    EXPECT_EQ(img.At(dx + (r.left + r.right) / 2, dy + r.bottom), kBoxFrame) << "frame below " << id;
  }
  RECT logo = ClientRectOf(main, 1024);
  EXPECT_EQ(img.At(dx + logo.left + 4, dy + logo.top + 4), kVelmora) << "velmora.bmp in its place";

  // Esc in the function box is the ordinary way out: exit code 0 and the open flag back to 0.
  ASSERT_TRUE(uidriver::Key(uidriver::Control(main, 1022), VK_ESCAPE));
  DWORD code = 99;
  ASSERT_TRUE(run.WaitExit(&code));
  EXPECT_EQ(code, 0u);
  EXPECT_EQ(desk.Terminf("KIVO_ISOPEN"), "0");
}

// Each shown function sits on the template place of its POSITION_ID (1014 and 1013 included),
// shows its code and title, and follows ENABLE once signed on; a hidden one needs only VISIABLE.
TEST_F(MainWindow, PermutedLayoutPutsEachButtonOnItsPosition) {
  std::map<int, RECT> place;  // template place of each position, from a start with the template layout
  {
    // The inner block ends this front end before the permuted one starts; while one is running, a
    // second start merely shows it and ends.
    Desk desk("cd-layout");
    Shown run(desk);
    HWND main = run.Main();
    ASSERT_NE(main, nullptr);
    for (int p = 1; p <= 15; ++p) place[p] = ClientRectOf(main, deskkit::kPlaceButton[p - 1]);
  }
  Settings s;
  s.Set("gbIssignon", "1");
  // Entry i is the position given to section i, 0 meaning hidden. Each position from 1 to 15
  // occurs once except 5, which stays empty.
  const int position[15] = {15, 14, 1, 2, 3, 4, 0, 6, 7, 8, 9, 13, 12, 11, 10};  // IDC_TRACE hidden
  for (int i = 0; i < 15; ++i) {
    if (position[i] == 0) continue;
    // Positions are written with two digits, so 6 becomes "06".
    s.Section(deskkit::kSections[i], "POSITION_ID", position[i] < 10 ? "0" + std::to_string(position[i])
                                                                      : std::to_string(position[i]));
    // Numbers from 20 on differ from the template's, so a caption still built from the old number
    // is noticed.
    s.Section(deskkit::kSections[i], "FUNCTION_ID", std::to_string(20 + i));
  }
  s.Hide("IDC_TRACE");
  // The section at index 7, the one button expected to be disabled below.
  s.Section("IDC_SUM", "ENABLE", "0");
  Desk desk("cd-layout", s);
  Shown run(desk);
  HWND main = run.Main();
  ASSERT_NE(main, nullptr);
  deskkit::Shot(main, "cashdesk_permuted");
  for (int i = 0; i < 15; ++i) {
    HWND b = uidriver::Control(main, deskkit::kSectionButton[i]);
    SCOPED_TRACE(deskkit::kSections[i]);
    if (position[i] == 0) {
      EXPECT_FALSE(uidriver::IsVisible(b)) << "hidden";
      continue;
    }
    RECT r = ClientRectOf(main, deskkit::kSectionButton[i]);
    const RECT& want = place[position[i]];
    EXPECT_TRUE(r.left == want.left && r.top == want.top && r.right == want.right && r.bottom == want.bottom)
        << "at position " << position[i];
    // Drops the template's number and puts the new one in front: "10撤销" at index 9 becomes "29撤销".
    EXPECT_EQ(uidriver::Text(b), std::to_string(20 + i) + std::string(kTemplateCaptions[i]).substr(i < 9 ? 1 : 2));
    EXPECT_EQ(uidriver::IsEnabled(b), i != 7) << "signed on: ENABLE decides";
  }
}

TEST_F(MainWindow, ASecondStartShowsTheHiddenFirstWindowWithoutActivatingItAndEnds) {
  Desk desk("cd-twice");
  Shown first(desk);
  HWND main = first.Main();
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(PostMessageA(main, WM_SYSCOMMAND, SC_MINIMIZE, 0));
  ASSERT_TRUE(uidriver::WaitUntil([&] { return !IsWindowVisible(main); }, deskkit::kSettle)) << "into the tray";
  // Read while the first window is hidden, as the state that the second start must leave
  // untouched.
  std::string before = testkit::ReadFile(desk.Dir() + "setbench.ini");

  // Runs on the same desk, and so from the same folder, as the first.
  Shown second(desk);
  DWORD code = 99;
  ASSERT_TRUE(second.WaitExit(&code));
  EXPECT_EQ(code, 0u);
  EXPECT_TRUE(uidriver::WaitUntil([&] { return IsWindowVisible(main) != FALSE; }, deskkit::kSettle))
      << "the first window is shown again";
  EXPECT_FALSE(Active(main)) << "without being activated";
  EXPECT_EQ(testkit::ReadFile(desk.Dir() + "setbench.ini"), before) << "the second start reads and writes nothing";
}

// The tray icon's left click and double click show the window without activating it; its right
// click does nothing; the caption's minimise button and a minimise command hide the window.
TEST_F(MainWindow, TrayAndMinimise) {
  Desk desk("cd-tray");
  Shown run(desk);
  HWND main = run.Main();
  ASSERT_NE(main, nullptr);
  // Both helpers wait, because posted messages take effect only when the window's thread gets to
  // them.
  auto hidden = [&] { return uidriver::WaitUntil([&] { return !IsWindowVisible(main); }, deskkit::kSettle); };
  auto shown = [&] { return uidriver::WaitUntil([&] { return IsWindowVisible(main) != FALSE; }, deskkit::kSettle); };
  ASSERT_TRUE(PostMessageA(main, WM_SYSCOMMAND, SC_MINIMIZE, 0));
  ASSERT_TRUE(hidden());
  // The form in which a tray icon reports to its window: a message of the program's own, the
  // icon's number in wParam and the mouse message in lParam.
  ASSERT_TRUE(PostMessageA(main, 0x401, 128, WM_RBUTTONDOWN));
  // Nothing should happen, so there is no change to wait for; the pause lets the message be
  // handled first.
  Sleep(300);
  EXPECT_FALSE(IsWindowVisible(main)) << "a right click does nothing";
  ASSERT_TRUE(PostMessageA(main, 0x401, 128, WM_LBUTTONDOWN));
  EXPECT_TRUE(shown());
  EXPECT_FALSE(Active(main));

  RECT wr = uidriver::WindowRect(main);
  // The middle of the minimise button, which ExpectCaptionWhole looks for from w - 50 to w - 36
  // and from row 12 to 26.
  ASSERT_TRUE(uidriver::ClickAt(main, (wr.right - wr.left) - 43, 19, uidriver::Origin::kWindow));
  EXPECT_TRUE(hidden()) << "the caption's minimise button";
  ASSERT_TRUE(PostMessageA(main, 0x401, 128, WM_LBUTTONDBLCLK));
  EXPECT_TRUE(shown());
  EXPECT_FALSE(IsIconic(main) && !IsWindowVisible(main));
  EXPECT_EQ(desk.Terminf("KIVO_ISOPEN"), "1") << "still running";
}

TEST_F(MainWindow, CloseButtonLightsUnderTheMouse) {
  Desk desk("cd-hover");
  Shown run(desk);
  HWND main = run.Main();
  ASSERT_NE(main, nullptr);
  RECT wr = uidriver::WindowRect(main);
  int w = wr.right - wr.left;
  // WM_NCMOUSEMOVE carries screen coordinates, hence the window's corner is added. The hit code
  // says caption, so the button has to be recognised by the position: w - 25 lies within its w -
  // 30 to w - 16.
  ASSERT_TRUE(PostMessageA(main, WM_NCMOUSEMOVE, HTCAPTION, MAKELPARAM(wr.left + w - 25, wr.top + 15)));
  EXPECT_TRUE(uidriver::WaitPixel(main, w - 28, 13, uidriver::Origin::kWindow, kCloseHover, deskkit::kSettle));
  // Still on the caption but far from the button, which must go back to its normal colour.
  ASSERT_TRUE(PostMessageA(main, WM_NCMOUSEMOVE, HTCAPTION, MAKELPARAM(wr.left + 100, wr.top + 15)));
  EXPECT_TRUE(uidriver::WaitPixel(main, w - 28, 13, uidriver::Origin::kWindow, kClose, deskkit::kSettle));
}

}  // namespace
