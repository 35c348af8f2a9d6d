// The text conversion between GBK and UTF-8, both ways, on the edges that reach it: empty text,
// plain ASCII, Chinese, and a GBK lead byte cut off at the end.
#include <gtest/gtest.h>

#include "Utf8Text.h"

namespace {

TEST(Utf8Text, ConvertsBothWays) {
  struct {
    const char* name;
    std::string gbk;
    std::string utf8;
  } cases[] = {
      {"empty", "", ""},
      {"ascii", "ok 00=success", "ok 00=success"},
      // "交易成功" in the source becomes GBK through the compiler flags.
      {"chinese", "交易成功", "\xe4\xba\xa4\xe6\x98\x93\xe6\x88\x90\xe5\x8a\x9f"},
      {"mixed", "A0=MAC错", "A0=MAC\xe9\x94\x99"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CString t(c.gbk.c_str());
    AnsiToUtf8(t);
    EXPECT_EQ(std::string(t), c.utf8);
    Utf8ToAnsi(t);
    EXPECT_EQ(std::string(t), c.gbk);
  }
}

TEST(Utf8Text, ACutDoubleByteCharacterStillGivesText) {
  std::string gbk = std::string("成功") + "\xb3";  // a lone lead byte at the end
  CString t(gbk.c_str());
  AnsiToUtf8(t);
  std::string out(t);
  ASSERT_GE(out.size(), 6u);
  EXPECT_EQ(out.substr(0, 6), "\xe6\x88\x90\xe5\x8a\x9f");
}

}  // namespace
