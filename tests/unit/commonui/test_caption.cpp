// The function code at the head of a hover button's caption: the leading digits, at most two,
// so the title after it always starts on a whole GBK character.
#include <gtest/gtest.h>

#include <string>

#include "SkinButton.h"

const SkinButtonBitmapIds gSkinButtonBitmaps = {133, 134, 135};

namespace {

TEST(SkinCaption, TheCodeIsTheLeadingDigitsAtMostTwo) {
  struct {
    const char* caption;
    int code;
  } cases[] = {{"9印结算单", 1}, {"1消费", 1},   {"10撤销", 2}, {"01消费", 2}, {"123查询", 2},
               {"消费", 0},     {"", 0},       {"7", 1},      {"A1消费", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caption);
    EXPECT_EQ(SkinCaptionCodeLength(c.caption), c.code);
    std::string title = std::string(c.caption).substr((size_t)SkinCaptionCodeLength(c.caption));
    if (!title.empty() && (unsigned char)title[0] >= 0x80) {
      EXPECT_TRUE(IsDBCSLeadByteEx(936, (BYTE)title[0])) << "the title starts on a whole character";
    }
  }
  EXPECT_EQ(SkinCaptionCodeLength(nullptr), 0);
}

}  // namespace
