// The skinned frame on a screenshot: the 39-pixel caption with logo, window text and close
// button, the frame strips from the background picture, the grey client and static texts; the
// close button's hover picture; a missing picture; and a dialog shown by a library.
#include <gtest/gtest.h>

#include <string>

#include "uikit.h"

using uikit::CountColour;
using uikit::HasColour;
using uikit::HostRun;

namespace {

const char kCaption[] = "皮肤样例";
const int kTextId = 7101;   // IDC_SAMPLE_TEXT of the host's sample
const int kSwapsId = 7102;  // IDC_SAMPLE_SWAPS
const int kInitId = 7103;   // IDC_SAMPLE_INIT
const COLORREF kCaptionGrey = 0xBABABA;
const COLORREF kClientGrey = 0xD9D9D9;
const COLORREF kLight = 0xF5F5F5;
const COLORREF kCaptionText = 0x757575;
const COLORREF kStaticText = 0x4D4D4D;

struct Frame {
  uidriver::Image image;
  int w = 0, h = 0;
};

bool Capture(HWND dlg, Frame* f) {
  if (!uidriver::CaptureWindow(dlg, &f->image)) return false;
  f->w = f->image.width;
  f->h = f->image.height;
  return f->w > 60 && f->h > 60;
}

RECT Box(int l, int t, int r, int b) { return RECT{l, t, r, b}; }

// The close button's 14 x 14 box at (width - 30, 12).
RECT CloseBox(const Frame& f) { return Box(f.w - 30, 12, f.w - 16, 26); }

// The caption, the logo and the close button, each where the frame puts it. Every one of the
// caption's 39 rows shows (the caption grey fills most of each row), the title's top rows
// included, and the client area begins right below.
void ExpectCaption(const Frame& f, COLORREF logo) {
  for (int y = 0; y < 39; ++y)
    EXPECT_GT(CountColour(f.image, Box(0, y, f.w - 7, y + 1), kCaptionGrey), (f.w - 7) / 2)
        << "caption row " << y;
  EXPECT_GT(CountColour(f.image, Box(8, 39, f.w - 16, 40), kClientGrey), (f.w - 24) / 2) << "the client below";
  EXPECT_TRUE(HasColour(f.image, Box(25, 8, f.w - 32, 16), kCaptionText)) << "the top of the title";
  EXPECT_EQ(CountColour(f.image, Box(10, 16, 17, 23), logo), 49) << "the 7 x 7 logo at (10, 16)";
  EXPECT_EQ(CountColour(f.image, Box(0, 0, 10, 39), logo), 0);
  EXPECT_EQ(CountColour(f.image, CloseBox(f), uikit::kClose), 14 * 14) << "the normal close button";
  EXPECT_FALSE(HasColour(f.image, Box(f.w - 16, 0, f.w, 39), uikit::kCloseRing))
      << "only 14 x 14 of the close picture are drawn";
  EXPECT_TRUE(HasColour(f.image, Box(25, 8, f.w - 32, 32), kCaptionText)) << "the window text at (25, 10)";
}

// A mouse move over the caption, posted alone: the real cursor stays parked away from the
// dialog (uidriver's moves also move it, and under Wine its own moves for that path can arrive
// after the posted ones).
bool PostCaptionMove(HWND dlg, int x, int y) {
  RECT r = uidriver::WindowRect(dlg);
  return PostMessageA(dlg, WM_NCMOUSEMOVE, HTCAPTION, MAKELPARAM(r.left + x, r.top + y)) != FALSE;
}

bool WaitPixel(HWND dlg, int x, int y, COLORREF colour) {
  return uidriver::WaitUntil([&] { return uidriver::Pixel(dlg, x, y, uidriver::Origin::kWindow) == colour; },
                             uikit::kSettle);
}

TEST(SkinnedFrame, DrawsCaptionFrameAndClientFromThePictures) {
  HostRun host;
  HWND dlg = host.Start("skin", kCaption);
  ASSERT_NE(dlg, nullptr);
  ASSERT_TRUE(uikit::WaitControlText(dlg, kInitId, "init=1")) << "every picture loaded";
  RECT wr = uidriver::WindowRect(dlg);
  RECT cr = uidriver::ClientRectOnScreen(dlg);
  EXPECT_EQ(cr.top - wr.top, 39) << "the client area starts below the caption";
  EXPECT_EQ(cr.left - wr.left, GetSystemMetrics(SM_CXDLGFRAME));
  EXPECT_EQ(wr.right - cr.right, GetSystemMetrics(SM_CXDLGFRAME) + 4);
  EXPECT_EQ(wr.bottom - cr.bottom, GetSystemMetrics(SM_CYDLGFRAME) + 4);
  RECT sr = uidriver::WindowRect(uidriver::Control(dlg, kTextId));
  RECT text = Box(sr.left - wr.left, sr.top - wr.top, sr.right - wr.left, sr.bottom - wr.top);
  Frame f;
  EXPECT_TRUE(uidriver::WaitUntil(
      [&] {
        return Capture(dlg, &f) && HasColour(f.image, CloseBox(f), uikit::kClose) &&
               HasColour(f.image, text, kStaticText);
      },
      uikit::kSettle))
      << "the close button, and the static text in its colour";
  host.Shot(dlg, "commonui_skin_frame");
  ExpectCaption(f, uikit::kLogo);

  EXPECT_EQ(f.image.At(3, f.h / 2), kClientGrey) << "left strip";
  EXPECT_EQ(f.image.At(f.w - 3, f.h / 2), uikit::kBgPiece) << "right strip: the background piece";
  EXPECT_EQ(f.image.At(f.w / 2, f.h - 3), uikit::kBgPiece) << "bottom strip: the background piece";
  EXPECT_EQ(f.image.At(2, f.h - 2), kLight) << "lower left corner";
  EXPECT_EQ(f.image.At(f.w - 2, 5), kLight) << "upper right corner";
  EXPECT_FALSE(HasColour(f.image, Box(0, 0, f.w, f.h), uikit::kBgUnused)) << "only the 4 x 2 piece at (0, 8)";

  RECT client = Box(cr.left - wr.left, cr.top - wr.top, cr.right - wr.left, cr.bottom - wr.top);
  int clientArea = (client.right - client.left) * (client.bottom - client.top);
  EXPECT_GT(CountColour(f.image, client, kClientGrey), clientArea * 3 / 4) << "the client grey";
  int textArea = (text.right - text.left) * (text.bottom - text.top);
  EXPECT_GT(CountColour(f.image, text, kClientGrey), textArea / 2) << "on the client grey";

  ASSERT_TRUE(uidriver::Key(dlg, VK_ESCAPE));
  ASSERT_TRUE(host.Finish());
  EXPECT_EQ(host.Result(), IDCANCEL);
}

// Wine on X draws a window's frame itself (the test prefix's setting) or leaves it to a window
// manager (its default): then only the part of a window below a system caption is shown. Neither
// may cut the painted caption. The second host runs under a name of its own with Wine's defaults.
TEST(SkinnedFrame, CaptionShowsWholeWhetherWineDrawsFramesOrLeavesThemToAManager) {
  struct {
    const char* name;
    const char* exe;
  } cases[] = {{"Wine draws frames", "dialoghost.exe"}, {"frames left to a manager", "skinhost.exe"}};
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Wine\\AppDefaults\\skinhost.exe\\X11 Driver", 0, nullptr, 0,
                            KEY_SET_VALUE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  for (const char* value : {"Decorated", "Managed"})
    RegSetValueExA(key, value, 0, REG_SZ, reinterpret_cast<const BYTE*>("Y"), 2);
  RegCloseKey(key);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HostRun host("dialoghost.exe", c.exe);
    HWND dlg = host.Start("skin", kCaption);
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(uikit::WaitControlText(dlg, kInitId, "init=1"));
    EXPECT_EQ(GetWindowLongA(dlg, GWL_STYLE) & WS_CAPTION, 0) << "no system caption to reserve room for";
    Frame f;
    EXPECT_TRUE(uidriver::WaitUntil(
        [&] { return Capture(dlg, &f) && CountColour(f.image, CloseBox(f), uikit::kClose) == 14 * 14; },
        uikit::kSettle));
    host.Shot(dlg, c.exe[0] == 's' ? "commonui_skin_frame_manager" : "commonui_skin_frame_drawn");
    ExpectCaption(f, uikit::kLogo);
    ASSERT_TRUE(uidriver::Key(dlg, VK_ESCAPE));
    ASSERT_TRUE(host.Finish(uikit::kAppear));
    EXPECT_EQ(host.Result(), IDCANCEL);
  }
}

TEST(SkinnedFrame, CloseButtonSwapsToItsHoverPictureOnceEachWay) {
  HostRun host;
  HWND dlg = host.Start("skin", kCaption);
  ASSERT_NE(dlg, nullptr);
  ASSERT_TRUE(uikit::WaitControlText(dlg, kInitId, "init=1"));
  RECT wr = uidriver::WindowRect(dlg);
  int w = wr.right - wr.left;
  ASSERT_TRUE(PostCaptionMove(dlg, w - 23, 19));
  EXPECT_TRUE(WaitPixel(dlg, w - 23, 19, uikit::kCloseHover)) << "the hover picture under the mouse";
  EXPECT_TRUE(uikit::WaitControlText(dlg, kSwapsId, "swaps=1"));
  host.Shot(dlg, "commonui_skin_hover");
  ASSERT_TRUE(PostCaptionMove(dlg, w - 19, 15));  // still inside
  ASSERT_TRUE(PostCaptionMove(dlg, w - 60, 19));  // out, along the caption
  EXPECT_TRUE(WaitPixel(dlg, w - 23, 19, uikit::kClose)) << "the normal picture again";
  EXPECT_TRUE(uikit::WaitControlText(dlg, kSwapsId, "swaps=2"));
  ASSERT_TRUE(PostCaptionMove(dlg, w - 80, 20));  // still out

  ASSERT_TRUE(uidriver::Key(dlg, VK_ESCAPE));
  ASSERT_TRUE(host.Finish());
  EXPECT_EQ(host.Result(), IDCANCEL);
  EXPECT_EQ(host.Value("swaps"), "2") << "one swap in, one out";
}

TEST(SkinnedFrame, OpensWithoutTheHoverPicture) {
  HostRun host;
  host.RemovePicture("closeHover.bmp");
  HWND dlg = host.Start("skin", kCaption);
  ASSERT_NE(dlg, nullptr);
  ASSERT_TRUE(uikit::WaitControlText(dlg, kInitId, "init=0")) << "the base reports the missing picture";
  Frame f;
  ASSERT_TRUE(uidriver::WaitUntil([&] { return Capture(dlg, &f) && HasColour(f.image, CloseBox(f), uikit::kClose); },
                                  uikit::kSettle));
  host.Shot(dlg, "commonui_skin_no_hover_picture");
  ExpectCaption(f, uikit::kLogo);
  EXPECT_FALSE(HasColour(f.image, Box(0, 0, f.w, f.h), uikit::kBgPiece)) << "bgbg.bmp comes later: not loaded";

  ASSERT_TRUE(PostCaptionMove(dlg, f.w - 23, 19));
  EXPECT_TRUE(uikit::WaitControlText(dlg, kSwapsId, "swaps=1"));
  EXPECT_EQ(uidriver::Pixel(dlg, f.w - 23, 19, uidriver::Origin::kWindow), uikit::kClose)
      << "no hover picture to draw";
  ASSERT_TRUE(uidriver::Key(dlg, VK_ESCAPE));
  ASSERT_TRUE(host.Finish());
  EXPECT_EQ(host.Result(), IDCANCEL);
}

// The library's dialog: its template (caption), its folder's pictures (logo colour), and the
// program's window disabled while it is up.
TEST(SkinnedFrame, DialogOfALibraryUsesTheLibrarysTemplateAndPictures) {
  const COLORREF kLibLogo = RGB(255, 128, 0);
  HostRun host;
  host.AddLibrary(kLibLogo);
  HWND dlg = host.Start("dll", "库中的皮肤样例");
  ASSERT_NE(dlg, nullptr) << "the library's own template";
  HWND main = uidriver::WaitWindow("#32770", "对话框宿主", uikit::kSettle);
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(GetWindow(dlg, GW_OWNER), main) << "owned by the program's active window";
  EXPECT_FALSE(uidriver::IsEnabled(main)) << "the program's window is disabled meanwhile";
  ASSERT_TRUE(uikit::WaitControlText(dlg, kInitId, "init=1"));
  Frame f;
  ASSERT_TRUE(uidriver::WaitUntil([&] { return Capture(dlg, &f) && HasColour(f.image, CloseBox(f), uikit::kClose); },
                                  uikit::kSettle));
  host.Shot(dlg, "commonui_skin_library");
  ExpectCaption(f, kLibLogo);

  ASSERT_TRUE(uidriver::Key(dlg, VK_ESCAPE));
  ASSERT_TRUE(host.Finish());
  EXPECT_EQ(host.Result(), IDCANCEL);
  EXPECT_EQ(host.Value("lib_init"), "1");
  EXPECT_EQ(host.Value("host_enabled_after"), "1") << "enabled again afterwards";
}

}  // namespace
