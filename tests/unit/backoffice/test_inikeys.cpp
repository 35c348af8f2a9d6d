// The operator list's section reader: keys in file order two blanks apart, the lines it skips,
// its four refusals, and the 1,024-character limit with the buffer's last byte untouched.
#include <gtest/gtest.h>

#include <string>

#include "IniSectionKeys.h"
#include "testkit.h"

namespace {

class IniKeys : public ::testing::Test {
 protected:
  void SetUp() override { path_ = testkit::ScratchDir() + "oper.ini"; }
  // The result, and the buffer's text in *out; a guard byte after the 1,024 must stay.
  int List(const std::string& ini, std::string* out, const char* section = "OPER") {
    EXPECT_TRUE(testkit::WriteFile(path_, ini));
    char buf[INI_KEYS_MAX + 1];
    memset(buf, 0, INI_KEYS_MAX);
    buf[INI_KEYS_MAX] = '#';
    int r = ListIniSectionKeys(path_.c_str(), section, buf, INI_KEYS_MAX);
    EXPECT_EQ(buf[INI_KEYS_MAX], '#') << "written past the buffer";
    *out = std::string(buf, strnlen(buf, INI_KEYS_MAX));
    return r;
  }
  std::string path_;
};

// count keys of width decimal digits (0, 1, ... from 0 again past the largest), as key=value lines.
std::string Keys(int count, int width) {
  std::string ini = "[OPER]\r\n";
  int wrap = width == 2 ? 100 : 1000;
  for (int i = 0; i < count; ++i) {
    char key[8];
    snprintf(key, sizeof key, "%0*d", width, i % wrap);
    ini += std::string(key) + "=0123456789ABCDEF\r\n";
  }
  return ini;
}

TEST_F(IniKeys, SectionsAndTheLinesSkipped) {
  struct Case {
    const char* ini;
    int result;
    const char* keys;
  } cases[] = {
      {"[OPER]\r\n01=A\r\n02=B\r\n03=C\r\n", INI_KEYS_OK, "01  02  03"},
      {"; head\r\n[APP]\r\ngiRunMode=1\r\n[OPER]\r\n# note\r\n\r\n  07 = X  \r\nnoequals\r\n;08=Y\r\n09=\r\n[MANAGEOPER]\r\n00=Z\r\n",
       INI_KEYS_OK, "07   09"},  // the text before "=" as it stands, blank included
      {"[OPER]\n01=A\n", INI_KEYS_OK, "01"},  // LF line ends
      {"[OPER]\r\n", INI_KEYS_NONE, ""},
      {"[OPER]\r\n; only a comment\r\nnokey\r\n[NEXT]\r\n01=A\r\n", INI_KEYS_NONE, ""},
      {"[APP]\r\ngiRunMode=1\r\n", INI_KEYS_NO_SECTION, ""},
      {"  [OPER]  \r\n05=A\r\n", INI_KEYS_OK, "05"},  // the header line is trimmed
      {"[OPERATORS]\r\n05=A\r\n", INI_KEYS_NO_SECTION, ""},
      {"", INI_KEYS_NO_SECTION, ""},
  };
  for (const Case& c : cases) {
    std::string keys;
    EXPECT_EQ(List(c.ini, &keys), c.result) << c.ini;
    EXPECT_EQ(keys, c.keys) << c.ini;
  }
}

TEST_F(IniKeys, NoFile) {
  char buf[INI_KEYS_MAX] = "";
  EXPECT_EQ(ListIniSectionKeys((path_ + ".absent").c_str(), "OPER", buf, sizeof buf), INI_KEYS_NO_FILE);
  EXPECT_STREQ(buf, "");
}

TEST_F(IniKeys, TheLimitOf1024Characters) {
  std::string keys;
  // 256 keys of two digits: 1,024 characters with their blanks, exactly at the limit.
  ASSERT_EQ(List(Keys(256, 2), &keys), INI_KEYS_OK);
  EXPECT_EQ(keys.size(), 1022u);
  EXPECT_EQ(keys.substr(0, 6), "00  01");
  EXPECT_EQ(keys.substr(keys.size() - 6), "54  55");

  // One more key passes it: the keys that fitted, each with its blanks, as far as the buffer holds.
  for (int count : {257, 400}) {
    ASSERT_EQ(List(Keys(count, 2), &keys), INI_KEYS_TOO_LONG) << count;
    EXPECT_EQ(keys.size(), 1023u) << count;
    EXPECT_EQ(keys.substr(keys.size() - 7), "54  55 ") << count;
  }

  // Keys of three digits stop short of the limit: 204 fit, the 205th would pass it.
  ASSERT_EQ(List(Keys(205, 3), &keys), INI_KEYS_TOO_LONG);
  EXPECT_EQ(keys.size(), 1020u);
  EXPECT_EQ(keys.substr(keys.size() - 5), "203  ");
}

}  // namespace
