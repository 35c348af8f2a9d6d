// The hover button on the host's button page: the normal, hover and pressed pictures with their
// captions (split code and title, centred white, centred moved by one pixel), the embossed grey
// caption of a disabled button, and a double click counted as two clicks.
#include <gtest/gtest.h>

#include <string>

#include "uikit.h"

using uikit::CountColour;
using uikit::HasColour;
using uikit::HostRun;

namespace {

// Drives the button page in a separate host process and judges it from screenshots. SetUp starts
// the page and finds the two buttons; a test then changes a button's state with the cursor or
// posted mouse messages, and Face polls captures until the new face colour dominates, so the
// caption checks run on a settled picture. Clicks are read from the kClicksId control while the
// page is open, and from the host's reported values once it has ended.
const char kCaption[] = "按钮样例";
const int kEnabledId = 7201;
const int kDisabledId = 7202;
const int kClicksId = 7203;
const COLORREF kOwnerText = RGB(255, 255, 0);  // the page's text colour
// COLORREF is laid out as 0x00BBGGRR, so this is red 0xF0, green 0x5A, blue 0x22.
const COLORREF kCodeColour = 0x225AF0;
const COLORREF kWhite = 0xFFFFFF;

class SkinButton : public ::testing::Test {
 protected:
  void SetUp() override {
    dlg_ = host_.Start("buttons", kCaption);
    ASSERT_NE(dlg_, nullptr);
    enabled_ = uidriver::Control(dlg_, kEnabledId);
    disabled_ = uidriver::Control(dlg_, kDisabledId);
    ASSERT_TRUE(enabled_ && disabled_);
  }
  void TearDown() override {
    // DoubleClickGivesTwoClicks ends the host itself, so Escape goes only to a page that is still
    // open.
    if (IsWindow(dlg_)) {
      uidriver::Key(dlg_, VK_ESCAPE);
      host_.Finish();
    }
  }

  // The button as shown, once its face has the colour (the paint after a state change).
  bool Face(HWND button, COLORREF face, uidriver::Image* out) {
    return uidriver::WaitUntil(
        [&] {
          if (!uidriver::CaptureWindow(button, out)) return false;
          RECT all = {0, 0, out->width, out->height};
          // More than half the pixels must match, so caption pixels cannot spoil the test and two
          // faces cannot both pass: a 100 x 30 button needs at least 1501.
          return CountColour(*out, all, face) > out->width * out->height / 2;
        },
        uikit::kSettle);
  }
  void PostMouse(HWND button, UINT message, WPARAM keys) {
    RECT r;
    GetClientRect(button, &r);
    // Client coordinates of the button's centre; posting keeps the messages in order and leaves
    // the real cursor where it is.
    ASSERT_TRUE(PostMessageA(button, message, keys, MAKELPARAM(r.right / 2, r.bottom / 2)));
  }
  // Leaves the buttons: the real cursor goes to an empty part of the page.
  void MoveAway() {
    RECT c = uidriver::ClientRectOnScreen(dlg_);
    ASSERT_TRUE(uidriver::MoveTo(dlg_, 10, (c.bottom - c.top) - 8, uidriver::Origin::kClient));
  }

  HostRun host_;
  HWND dlg_ = nullptr, enabled_ = nullptr, disabled_ = nullptr;
};

TEST_F(SkinButton, NormalHoverAndPressedLooks) {
  MoveAway();
  uidriver::Image img;
  ASSERT_TRUE(Face(enabled_, uikit::kButtonNormal, &img)) << "the normal picture";
  // The right edge is exclusive: columns 0 to 28 hold the code, and the title begins at column 29.
  RECT code = {0, 0, 29, img.height};
  RECT title = {29, 0, img.width, img.height};
  EXPECT_TRUE(HasColour(img, code, kCodeColour)) << "the function code at the left in its own colour";
  EXPECT_FALSE(HasColour(img, title, kCodeColour));
  EXPECT_TRUE(HasColour(img, title, kOwnerText)) << "the title in the owner's colour";
  EXPECT_FALSE(HasColour(img, code, kOwnerText));
  host_.Shot(dlg_, "commonui_button_normal");

  ASSERT_TRUE(uidriver::Hover(enabled_));
  ASSERT_TRUE(Face(enabled_, uikit::kButtonHover, &img)) << "the hover picture under the mouse";
  RECT all = {0, 0, img.width, img.height};
  // The middle half of the button: a width of 100 gives columns 25 to 74.
  RECT middle = {img.width / 4, 0, img.width * 3 / 4, img.height};
  EXPECT_TRUE(HasColour(img, middle, kWhite)) << "the whole caption centred in white";
  EXPECT_FALSE(HasColour(img, all, kCodeColour));
  EXPECT_FALSE(HasColour(img, all, kOwnerText));
  host_.Shot(dlg_, "commonui_button_hover");

  PostMouse(enabled_, WM_LBUTTONDOWN, MK_LBUTTON);
  ASSERT_TRUE(Face(enabled_, uikit::kButtonPressed, &img)) << "the pressed picture";
  EXPECT_TRUE(HasColour(img, middle, kOwnerText)) << "the centred caption in the owner's colour";
  EXPECT_FALSE(HasColour(img, all, kCodeColour));
  host_.Shot(dlg_, "commonui_button_pressed");
  PostMouse(enabled_, WM_LBUTTONUP, 0);
  // The release is only posted, so the count has to be waited for.
  EXPECT_TRUE(uikit::WaitControlText(dlg_, kClicksId, "clicks=1"));

  MoveAway();
  EXPECT_TRUE(Face(enabled_, uikit::kButtonNormal, &img)) << "back to normal once the mouse has left";
}

TEST_F(SkinButton, PressedCaptionIsTheCentredOneMovedByOnePixel) {
  uidriver::Image hover, pressed;
  ASSERT_TRUE(uidriver::Hover(enabled_));
  ASSERT_TRUE(Face(enabled_, uikit::kButtonHover, &hover));
  PostMouse(enabled_, WM_LBUTTONDOWN, MK_LBUTTON);
  ASSERT_TRUE(Face(enabled_, uikit::kButtonPressed, &pressed));
  PostMouse(enabled_, WM_LBUTTONUP, 0);
  // Each caption pixel of the hover look (white) has its pressed counterpart one down and right.
  int white = 0, matched = 0;
  // Both loops stop one short of the edge because the partner pixel is read at (x + 1, y + 1).
  for (int y = 0; y + 1 < hover.height; ++y)
    for (int x = 0; x + 1 < hover.width; ++x)
      if (hover.At(x, y) == kWhite) {
        ++white;
        if (pressed.At(x + 1, y + 1) == kOwnerText) ++matched;
      }
  // Without this, a capture with no white at all would pass the next check as 0 == 0.
  ASSERT_GT(white, 10);
  EXPECT_EQ(matched, white);
}

TEST_F(SkinButton, DisabledButtonShowsAnEmbossedGreyCaption) {
  uidriver::Image img;
  ASSERT_TRUE(Face(disabled_, uikit::kButtonNormal, &img));
  RECT all = {0, 0, img.width, img.height};
  EXPECT_TRUE(HasColour(img, all, GetSysColor(COLOR_GRAYTEXT))) << "grey text";
  EXPECT_TRUE(HasColour(img, all, GetSysColor(COLOR_3DHILIGHT))) << "its light copy";
  EXPECT_FALSE(HasColour(img, all, kOwnerText)) << "the owner's colour is not used";
  EXPECT_FALSE(HasColour(img, all, kCodeColour));
  host_.Shot(dlg_, "commonui_button_disabled");
}

TEST_F(SkinButton, DoubleClickGivesTwoClicks) {
  ASSERT_TRUE(uidriver::Hover(enabled_));
  PostMouse(enabled_, WM_LBUTTONDOWN, MK_LBUTTON);
  PostMouse(enabled_, WM_LBUTTONUP, 0);
  // Windows reports the second press of a double click with this message in place of
  // WM_LBUTTONDOWN, so a button that counted only plain presses would stop at one.
  PostMouse(enabled_, WM_LBUTTONDBLCLK, MK_LBUTTON);
  PostMouse(enabled_, WM_LBUTTONUP, 0);
  // Both clicks must be counted before Escape closes the page, or the value read after Finish
  // could fall short.
  EXPECT_TRUE(uikit::WaitControlText(dlg_, kClicksId, "clicks=2"));
  ASSERT_TRUE(uidriver::Key(dlg_, VK_ESCAPE));
  ASSERT_TRUE(host_.Finish());
  EXPECT_EQ(host_.Value("clicks"), "2");
}

}  // namespace
