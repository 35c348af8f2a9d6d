// The original-trace-number dialog (template 109): six characters at most, Enter ends with
// IDOK and the text still in the edit, Esc with IDCANCEL; orange frame along the client edge.
#include <gtest/gtest.h>

#include "OrigTraceIds.h"
#include "tradekit.h"
#include "uidriver.h"

namespace {

const char kCaption[] = "请输入原始消费流水号";

TEST(OrigTrace, EnterTakesSixCharacters) {
  tradekit::Host host;
  HWND dlg = host.Start("origtrace", kCaption);
  ASSERT_NE(dlg, nullptr);
  HWND edit = uidriver::Control(dlg, IDC_ORIGTRACE_EDIT);
  ASSERT_TRUE(uidriver::WaitFocus(edit, uikit::kSettle));
  EXPECT_EQ(uidriver::Text(uidriver::Control(dlg, IDC_ORIGTRACE_LABEL)), "6位流水号:");
  ASSERT_TRUE(uidriver::Type(edit, "1234567"));
  ASSERT_TRUE(uidriver::WaitText(edit, "123456", uikit::kSettle)) << uidriver::Text(edit);
  EXPECT_TRUE(uidriver::WaitPixel(dlg, 0, 0, uidriver::Origin::kClient, RGB(255, 192, 0), uikit::kSettle));
  EXPECT_EQ(uidriver::Pixel(dlg, 1, 1, uidriver::Origin::kClient), RGB(255, 192, 0)) << "two pixels wide";
  host.Run().Shot(dlg, "tradedlgs_origtrace");
  ASSERT_TRUE(uidriver::Key(edit, VK_RETURN));
  ASSERT_TRUE(host.Run().Finish());
  EXPECT_EQ(host.Run().Result(), IDOK);
  EXPECT_EQ(host.Run().Value("trace"), "123456");
}

TEST(OrigTrace, EscCancels) {
  tradekit::Host host;
  HWND dlg = host.Start("origtrace", kCaption);
  ASSERT_NE(dlg, nullptr);
  HWND edit = uidriver::Control(dlg, IDC_ORIGTRACE_EDIT);
  ASSERT_TRUE(uidriver::WaitFocus(edit, uikit::kSettle));
  ASSERT_TRUE(uidriver::Key(edit, VK_ESCAPE));
  ASSERT_TRUE(host.Run().Finish());
  EXPECT_EQ(host.Run().Result(), IDCANCEL);
  EXPECT_EQ(host.Run().Value("trace"), "");
}

}  // namespace
