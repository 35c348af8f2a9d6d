// The original-trace-number dialog (template 109): six characters at most, Enter ends with
// IDOK and the text still in the edit, Esc with IDCANCEL; orange frame along the client edge.
#include <gtest/gtest.h>

#include "OrigTraceIds.h"
#include "tradekit.h"
#include "uidriver.h"

namespace {

class OrigTrace : public ::testing::Test {
 protected:
  void SetUp() override {
    dlg_ = host_.Start("origtrace", "请输入原始消费流水号");
    ASSERT_NE(dlg_, nullptr);
    edit_ = uidriver::Control(dlg_, IDC_ORIGTRACE_EDIT);
    ASSERT_TRUE(uidriver::WaitFocus(edit_, uikit::kSettle));
  }
  tradekit::Host host_;
  HWND dlg_ = nullptr;
  HWND edit_ = nullptr;
};

TEST_F(OrigTrace, EnterTakesSixCharacters) {
  EXPECT_EQ(uidriver::Text(uidriver::Control(dlg_, IDC_ORIGTRACE_LABEL)), "6位流水号:");
  ASSERT_TRUE(uidriver::Type(edit_, "1234567"));
  ASSERT_TRUE(uidriver::WaitText(edit_, "123456", uikit::kSettle)) << uidriver::Text(edit_);
  EXPECT_TRUE(uidriver::WaitPixel(dlg_, 0, 0, uidriver::Origin::kClient, RGB(255, 192, 0), uikit::kSettle));
  EXPECT_EQ(uidriver::Pixel(dlg_, 1, 1, uidriver::Origin::kClient), RGB(255, 192, 0)) << "two pixels wide";
  host_.Run().Shot(dlg_, "tradedlgs_origtrace");
  ASSERT_TRUE(uidriver::Key(edit_, VK_RETURN));
  ASSERT_TRUE(host_.Run().Finish());
  EXPECT_EQ(host_.Run().Result(), IDOK);
  EXPECT_EQ(host_.Run().Value("trace"), "123456");
}

TEST_F(OrigTrace, EscCancels) {
  ASSERT_TRUE(uidriver::Key(edit_, VK_ESCAPE));
  ASSERT_TRUE(host_.Run().Finish());
  EXPECT_EQ(host_.Run().Result(), IDCANCEL);
  EXPECT_EQ(host_.Run().Value("trace"), "");
}

}  // namespace
