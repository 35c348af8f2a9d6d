// The password entry (template 6000): at most six digits, Enter hands the text over and clears
// the edit, WM_CLOSE hands it over and cancels, Esc and the close button leave gszPassword as it
// was, and text forced in past the edit's limit never overruns the 7-byte hand-over.
#include <gtest/gtest.h>

#include <string>

#include "SharedDlgIds.h"
#include "uikit.h"

using uikit::HostRun;

namespace {

// Runs the password dialog in a host process, works its edit with keys or messages, and compares
// the result code and values the host reports after it exits. Show comes first because it fills
// dlg_ and edit_, which the typing helpers use; Finish comes last because the values can be read
// only once the process has ended.
const char kCaption[] = "请输入密码";
// Differs from every text the tests enter, so an untouched password cannot pass for one handed
// over.
const char kSentinel[] = "777";  // gszPassword before the dialog

class PasswordEntry : public ::testing::Test {
 protected:
  // Shows the dialog with gszPassword preset to the sentinel.
  void Show() {
    dlg_ = host_.Start(std::string("password ") + kSentinel, kCaption);
    ASSERT_NE(dlg_, nullptr);
    edit_ = uidriver::Control(dlg_, IDC_PASSWORD_EDIT);
    ASSERT_NE(edit_, nullptr);
  }
  // The expected text is separate from the keys because the edit drops some: "12a3" shows "123".
  void TypeAndWait(const char* keys, const char* shown) {
    ASSERT_TRUE(uidriver::Type(edit_, keys));
    ASSERT_TRUE(uidriver::WaitText(edit_, shown, uikit::kSettle)) << uidriver::Text(edit_);
  }
  void ForceText(const char* text) {
    DWORD_PTR r = 0;
    // An edit's length limit applies to typing, not to WM_SETTEXT, so this gets longer text in.
    // The timeout keeps a hung host from blocking the test.
    ASSERT_TRUE(SendMessageTimeoutA(edit_, WM_SETTEXT, 0, (LPARAM)text, SMTO_ABORTIFHUNG, uikit::kSettle, &r));
    ASSERT_TRUE(uidriver::WaitText(edit_, text, uikit::kSettle));
  }
  void Finish(int result, const char* password) {
    ASSERT_TRUE(host_.Finish());
    EXPECT_EQ(host_.Result(), result);
    EXPECT_EQ(host_.Value("password"), password);
    EXPECT_EQ(host_.Value("member_left"), "0") << "no copy stays in the dialog's string";
  }

  HostRun host_;
  HWND dlg_ = nullptr;
  HWND edit_ = nullptr;
};

TEST_F(PasswordEntry, TakesAtMostSixDigitsAndEnterHandsThemOverAndClearsTheEdit) {
  Show();
  TypeAndWait("12a3", "123");
  // The edit already holds "123", so 4, 5 and 6 fill it and the 7 is dropped.
  TypeAndWait("4567", "123456");
  host_.Shot(dlg_, "commonui_password_six_digits");
  ASSERT_TRUE(uidriver::Key(edit_, VK_RETURN));
  Finish(IDOK, "123456");
  EXPECT_EQ(host_.Value("edit_after_ok"), "");
}

TEST_F(PasswordEntry, EnterOnAnEmptyEditGivesAnEmptyPassword) {
  Show();
  ASSERT_TRUE(uidriver::Key(edit_, VK_RETURN));
  // Empty rather than "777" shows that the hand-over took place.
  Finish(IDOK, "");
}

TEST_F(PasswordEntry, CloseMessageHandsTheTextOverAndCancels) {
  Show();
  TypeAndWait("42", "42");
  ASSERT_TRUE(PostMessageA(dlg_, WM_CLOSE, 0, 0));
  Finish(IDCANCEL, "42");
}

TEST_F(PasswordEntry, EscAndTheCloseButtonLeaveThePasswordAlone) {
  for (bool closeButton : {false, true}) {
    SCOPED_TRACE(closeButton ? "close button" : "Esc");
    // Each way of closing needs a fresh process and preset, so the fixture's own host_ is not
    // started here.
    HostRun host;
    HWND dlg = host.Start(std::string("password ") + kSentinel, kCaption);
    ASSERT_NE(dlg, nullptr);
    HWND edit = uidriver::Control(dlg, IDC_PASSWORD_EDIT);
    ASSERT_TRUE(uidriver::Type(edit, "99"));
    ASSERT_TRUE(uidriver::WaitText(edit, "99", uikit::kSettle));
    ASSERT_TRUE(uikit::Dismiss(dlg, edit, closeButton));
    ASSERT_TRUE(host.Finish());
    EXPECT_EQ(host.Result(), IDCANCEL);
    EXPECT_EQ(host.Value("password"), kSentinel);
  }
}

TEST_F(PasswordEntry, TextPastTheLimitIsCutOnCloseAndRefusedOnEnter) {
  Show();
  ForceText("12345678901234567890");
  ASSERT_TRUE(uidriver::Key(edit_, VK_RETURN));
  // Dialogs and message boxes share the class #32770, so the caption tells this box from the
  // password dialog.
  HWND box = uidriver::WaitWindow("#32770", "dialoghost", uikit::kSettle);
  ASSERT_NE(box, nullptr) << "the data exchange refuses the text with its box";
  EXPECT_EQ(uidriver::Text(uidriver::Control(box, 0xFFFF)), "最多只能输入6个字符。");
  ASSERT_TRUE(PostMessageA(box, WM_COMMAND, IDOK, 0));
  ASSERT_TRUE(uidriver::WaitGone(box, uikit::kSettle));
  EXPECT_TRUE(uidriver::IsVisible(dlg_)) << "the dialog stays open";
  ASSERT_TRUE(PostMessageA(dlg_, WM_CLOSE, 0, 0));
  // Of the 20 characters forced in, the first six remain, which with the terminating zero fill 7
  // bytes.
  Finish(IDCANCEL, "123456");
}

}  // namespace
