// The amount entry (template 7000) driven by posted keys: digits shift in from the right, "." and
// letters never change the amount, eight digits before the point at most, Enter hands the shown
// text over, Esc and the skinned close button cancel, and text forced into the edit is undone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SharedDlgIds.h"
#include "uikit.h"

using uikit::HostRun;

namespace {

const char kCaption[] = "输入金额";

// One key and what the edit shows once it is handled. "<BS>" is Backspace.
struct Step {
  const char* key;
  const char* shown;
};

struct Case {
  const char* name;
  const char* preset;  // gszInputAmount at show time
  std::vector<Step> steps;
  const char* amount;  // gszInputAmount after Enter
};

void Press(HWND edit, const char* key) {
  if (std::string(key) == "<BS>")
    ASSERT_TRUE(uidriver::Key(edit, VK_BACK));
  else
    ASSERT_TRUE(uidriver::Type(edit, key));
}

// A key that changes nothing is followed by one that does, so that its wait proves the first
// was handled (the keys are handled in order).
const std::vector<Case> kCases = {
    {"digits_shift_in", "", {{"1", "0.01"}, {"2", "0.12"}, {"5", "1.25"}, {"<BS>", "0.12"}}, "0.12"},
    {"leading_zeros", "", {{"0", "0.00"}, {"0", "0.00"}, {"7", "0.07"}}, "0.07"},
    {"point_first", "", {{".", "."}, {"5", "0.05"}}, "0.05"},
    {"point_and_letters_ignored", "", {{"1", "0.01"}, {".", "0.01"}, {"a", "0.01"}, {"Z", "0.01"}, {"2", "0.12"}},
     "0.12"},
    {"eight_digits_before_the_point", "",
     {{"1234567890", "12345678.90"}, {"1", "12345678.90"}, {".", "12345678.90"}, {"<BS>", "1234567.89"}},
     "1234567.89"},
    {"backspace_on_empty", "", {{"<BS>", "0.00"}, {"<BS>", "0.00"}, {"3", "0.03"}}, "0.03"},
    {"nothing_typed", "", {}, ""},
    {"preset_in_fen", "1234", {}, "12.34"},
};

TEST(AmountEntry, KeysGiveTheShownAmountAndEnterHandsItOver) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    HostRun host;
    std::string args = std::string("amount ") + (c.preset[0] ? c.preset : "");
    HWND dlg = host.Start(args, kCaption);
    ASSERT_NE(dlg, nullptr);
    HWND edit = uidriver::Control(dlg, IDC_AMOUNT_EDIT);
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(uidriver::WaitFocus(edit, uikit::kSettle)) << "the edit takes the focus when shown";
    if (c.preset[0]) {
      EXPECT_TRUE(uidriver::WaitText(edit, c.amount, uikit::kSettle)) << uidriver::Text(edit);
      DWORD start = 1, end = 0;
      ASSERT_TRUE(uidriver::Selection(edit, &start, &end));
      EXPECT_EQ(start, 0u);
      EXPECT_EQ(end, (DWORD)strlen(c.amount)) << "the whole preset is selected";
    }
    for (const Step& s : c.steps) {
      Press(edit, s.key);
      EXPECT_TRUE(uidriver::WaitText(edit, s.shown, uikit::kSettle))
          << "after " << s.key << " shows " << uidriver::Text(edit) << ", not " << s.shown;
    }
    host.Shot(dlg, (std::string("commonui_amount_") + c.name).c_str());
    ASSERT_TRUE(uidriver::Key(edit, VK_RETURN));
    ASSERT_TRUE(host.Finish());
    EXPECT_EQ(host.Result(), IDOK);
    EXPECT_EQ(host.Value("amount"), c.amount);
  }
}

TEST(AmountEntry, EscAndTheCloseButtonCancel) {
  for (bool closeButton : {false, true}) {
    SCOPED_TRACE(closeButton ? "close button" : "Esc");
    HostRun host;
    HWND dlg = host.Start("amount", kCaption);
    ASSERT_NE(dlg, nullptr);
    HWND edit = uidriver::Control(dlg, IDC_AMOUNT_EDIT);
    ASSERT_TRUE(uidriver::Type(edit, "9"));
    ASSERT_TRUE(uidriver::WaitText(edit, "0.09", uikit::kSettle));
    ASSERT_TRUE(uikit::Dismiss(dlg, edit, closeButton));
    ASSERT_TRUE(host.Finish());
    EXPECT_EQ(host.Result(), IDCANCEL);
    EXPECT_EQ(host.Value("amount"), "") << "a cancel hands nothing over";
  }
}

// Text set from outside the edit's limit is replaced by the shown amount at once, so the
// 13-byte hand-over never sees it.
TEST(AmountEntry, TextForcedIntoTheEditIsUndone) {
  HostRun host;
  HWND dlg = host.Start("amount", kCaption);
  ASSERT_NE(dlg, nullptr);
  HWND edit = uidriver::Control(dlg, IDC_AMOUNT_EDIT);
  ASSERT_TRUE(uidriver::Type(edit, "12"));
  ASSERT_TRUE(uidriver::WaitText(edit, "0.12", uikit::kSettle));
  const char kLong[] = "123456789012345678901234567890.99";
  DWORD_PTR r = 0;
  ASSERT_TRUE(SendMessageTimeoutA(edit, WM_SETTEXT, 0, (LPARAM)kLong, SMTO_ABORTIFHUNG, uikit::kSettle, &r));
  EXPECT_TRUE(uidriver::WaitText(edit, "0.12", uikit::kSettle)) << uidriver::Text(edit);
  ASSERT_TRUE(uidriver::Type(edit, "3"));
  ASSERT_TRUE(uidriver::WaitText(edit, "1.23", uikit::kSettle));
  ASSERT_TRUE(uidriver::Key(edit, VK_RETURN));
  ASSERT_TRUE(host.Finish());
  EXPECT_EQ(host.Result(), IDOK);
  EXPECT_EQ(host.Value("amount"), "1.23");
  EXPECT_EQ(host.Value("keys"), "1.23");
}

}  // namespace
