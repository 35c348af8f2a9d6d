// The checked setting readers: blanks and tabs trimmed, blank values refused, texts bounded by
// their field, numbers digits only from 0 to 999,999, and nothing written on a refusal.
#include <gtest/gtest.h>

#include <string>

#include "CfgItem.h"
#include "testkit.h"

namespace {

// N_PLAIN stands in both sections with different values, 7 and 8, so a reader that ignored the
// section name would show up in the Numbers table.
const std::string kFile = testkit::Lines({
    "[TERMINF]",
    "N_PLAIN=7",
    "N_PADDED= \t7\t ",
    "N_MAX=999999",
    "N_OVER=1000000",
    "N_ZEROS=0000000000000000000012",
    "N_HUGE=99999999999999999999999999",
    "N_ALPHA=12a",
    "N_NEG=-1",
    "N_INNER=1 2",
    "EMPTY=",
    "BLANK= \t ",
    "T4=abcd",
    "T5=abcde",
    "T_PADDED=\t ab c \t",
    "T_GBK=测试药房",
    "[LAST]",
    "N_PLAIN=8",
});

class CfgItemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = testkit::ScratchPath("items.ini");
    ASSERT_TRUE(testkit::WriteFile(path_, kFile));
  }
  std::string path_;
};

// The limit is on the value and not on the digit count: N_ZEROS has far more than six digits yet
// reads as 12, while N_OVER is refused at one above the maximum. N_HUGE would not fit an int at
// all, so it has to be refused without wrapping into range.
TEST_F(CfgItemTest, Numbers) {
  struct Row {
    const char* section;
    const char* key;
    int rc;
    int value;  // 4242: untouched
  } rows[] = {
      {"TERMINF", "N_PLAIN", 0, 7},     {"TERMINF", "N_PADDED", 0, 7},   {"TERMINF", "N_MAX", 0, 999999},
      {"TERMINF", "N_OVER", -1, 4242},  {"TERMINF", "N_ZEROS", 0, 12},   {"TERMINF", "N_HUGE", -1, 4242},
      {"TERMINF", "N_ALPHA", -1, 4242}, {"TERMINF", "N_NEG", -1, 4242},  {"TERMINF", "N_INNER", -1, 4242},
      {"TERMINF", "EMPTY", -1, 4242},   {"TERMINF", "BLANK", -1, 4242},  {"TERMINF", "MISSING", -1, 4242},
      {"NOSUCH", "N_PLAIN", -1, 4242},  {"LAST", "N_PLAIN", 0, 8},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.section) + "/" + r.key);
    // Set afresh for each row, so a refused read that still wrote to its output is caught.
    int v = 4242;
    EXPECT_EQ(ReadIntItem(path_.c_str(), r.section, r.key, &v), r.rc);
    EXPECT_EQ(v, r.value);
  }
  int v = 4242;
  EXPECT_EQ(ReadIntItem((path_ + "x").c_str(), "TERMINF", "N_PLAIN", &v), -1) << "no file";
  EXPECT_EQ(v, 4242);
}

// The size counts the terminator: "abcd" fits a size of 5, while "abcde" is refused at 5 and
// accepted at 6. A text that is too long is refused whole, never cut. T_GBK is four characters of
// two bytes each, so it needs 8 + 1 = 9.
TEST_F(CfgItemTest, TextsAreTrimmedAndBounded) {
  struct Row {
    const char* key;
    int size;
    int rc;
    const char* value;  // "untouched" when refused
  } rows[] = {
      {"T4", 5, 0, "abcd"},          {"T5", 5, -1, "untouched"},  {"T5", 6, 0, "abcde"},
      {"T_PADDED", 5, 0, "ab c"},    {"T_GBK", 9, 0, "测试药房"}, {"T_GBK", 8, -1, "untouched"},
      {"EMPTY", 5, -1, "untouched"}, {"BLANK", 5, -1, "untouched"}, {"MISSING", 5, -1, "untouched"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.key) + " size " + std::to_string(r.size));
    char out[CFG_ITEM_TEXT_BUF] = "untouched";
    EXPECT_EQ(ReadStrItemMax(path_.c_str(), "TERMINF", r.key, out, r.size), r.rc);
    EXPECT_STREQ(out, r.value);
  }
  // The unbounded form takes the longest value a settings line holds.
  const std::string longValue(253, 'v');
  // Replaces the fixture's file for the rest of this test. The line comes to 2 + 253 = 255
  // characters.
  ASSERT_TRUE(testkit::WriteFile(path_, testkit::Lines({"[S]", ("K=" + longValue).c_str()})));
  char out[CFG_ITEM_TEXT_BUF] = "";
  EXPECT_EQ(ReadStrItem(path_.c_str(), "S", "K", out), 0);
  EXPECT_EQ(std::string(out), longValue);
}

// A result of 0 means that the first n characters are digits, counted after the trim. The trim
// stays even when the check fails: " 1 2 " becomes "1 2" and is refused for its inner blank. "1"
// with n 2 fails because the terminator is not a digit, and n 0 passes with nothing to look at.
TEST(IsAllDigits, TrimsInPlaceAndLooksAtTheFirstN) {
  struct Row {
    const char* text;
    int n;
    int rc;
    const char* after;
  } rows[] = {
      {" \t12\t ", 2, 0, "12"}, {"12a", 2, 0, "12a"}, {"12a", 3, -1, "12a"},
      {"1", 2, -1, "1"},        {"", 0, 0, ""},       {" 1 2 ", 3, -1, "1 2"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string("[") + r.text + "] n " + std::to_string(r.n));
    char buf[32];
    // The function edits its argument, so it gets a writable copy and not the literal from the
    // table.
    snprintf(buf, sizeof buf, "%s", r.text);
    EXPECT_EQ(IsAllDigits(buf, r.n), r.rc);
    EXPECT_STREQ(buf, r.after);
  }
}

}  // namespace
