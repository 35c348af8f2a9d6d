// Amounts as yuan text, the static-buffer number texts, and the local date and time stamps.
#include <gtest/gtest.h>
#include <windows.h>

#include <cctype>
#include <cstring>
#include <string>

#include "TimeUtil.h"

namespace {

// Empty text counts as not all digits. The cast matters because isdigit is undefined for negative
// values, which a high-bit char would give.
bool AllDigits(const std::string& s) {
  for (char c : s)
    if (!isdigit((unsigned char)c)) return false;
  return !s.empty();
}

}  // namespace

TEST(FenToYuanStr, TwoDecimalsInOneStaticBuffer) {
  struct Case {
    // An amount in fen, a hundredth of a yuan: 12345 gives 123 and 45, and a small remainder is
    // padded, so 5 gives "0.05". The largest case is the top of the 32-bit long on Windows.
    long fen;
    const char* want;
  } cases[] = {
      {0, "0.00"}, {5, "0.05"}, {100, "1.00"}, {12345, "123.45"}, {2147483647L, "21474836.47"},
  };
  for (const Case& c : cases) EXPECT_STREQ(FenToYuanStr(c.fen), c.want) << c.fen;
  const char* a = FenToYuanStr(1);
  const char* b = FenToYuanStr(99);
  EXPECT_EQ(a, b);
  EXPECT_STREQ(a, "0.99");
}

TEST(IntToStr, DecimalTextInTwelveBytes) {
  EXPECT_STREQ(IntToStr(0), "0");
  EXPECT_STREQ(IntToStr(-42), "-42");
  EXPECT_STREQ(IntToStr(2147483647), "2147483647");
  // The longest text: 11 characters and the terminator fill the twelve bytes. The value is written
  // as a subtraction because 2147483648 does not fit an int.
  EXPECT_STREQ(IntToStr(-2147483647 - 1), "-2147483648");
}

TEST(GetTimeStamp, OtherModesLeaveTheBufferUntouched) {
  for (int mode : {0, 3, -1, 100}) {
    char out[20];
    memset(out, '#', sizeof out);
    GetTimeStamp(out, mode);
    // Built with an explicit length, since the untouched buffer has no terminator.
    EXPECT_EQ(std::string(out, sizeof out), std::string(sizeof out, '#')) << mode;
  }
}

TEST(DateAndTime, AllFormsAgreeWithTheLocalClock) {
  // Retried so that a second boundary between the calls cannot fail the comparison.
  for (int attempt = 0; attempt < 5; ++attempt) {
    SYSTEMTIME before, after;
    GetLocalTime(&before);
    // The two stamps take 14 and 10 characters; the one byte beyond each is a guard that must keep
    // its '#'.
    char date[9], dateTime[21], stamp1[15], stamp2[11];
    memset(stamp1, '#', sizeof stamp1);
    memset(stamp2, '#', sizeof stamp2);
    ASSERT_EQ(GetCurDate(date), 0);
    ASSERT_EQ(GetCurDateTime(dateTime), 0);
    GetTimeStamp(stamp1, 1);
    GetTimeStamp(stamp2, 2);
    // Copied at once, because the function returns its static buffer.
    std::string bracket = GetBracketTime();
    GetLocalTime(&after);
    // If the second changed, the calls may have seen different times, so the round is dropped and
    // tried again.
    if (before.wSecond != after.wSecond) continue;

    char want[64];
    snprintf(want, sizeof want, "%04u%02u%02u", before.wYear, before.wMonth, before.wDay);
    EXPECT_STREQ(date, want);
    snprintf(want, sizeof want, "%04u-%02u-%02u %02u:%02u:%02u", before.wYear, before.wMonth,
             before.wDay, before.wHour, before.wMinute, before.wSecond);
    EXPECT_STREQ(dateTime, want);
    snprintf(want, sizeof want, "%04u%02u%02u%02u%02u%02u", before.wYear, before.wMonth, before.wDay,
             before.wHour, before.wMinute, before.wSecond);
    EXPECT_EQ(std::string(stamp1, 14), want);
    EXPECT_EQ(stamp1[14], '#');  // no terminator
    // Mode 2 is the mode 1 stamp without its year: 20240305090807 from offset 4 is 0305090807.
    EXPECT_EQ(std::string(stamp2, 10), std::string(want + 4));
    EXPECT_EQ(stamp2[10], '#');
    snprintf(want, sizeof want, "[%04u-%02u-%02u][%02u:%02u:%02u]", before.wYear, before.wMonth,
             before.wDay, before.wHour, before.wMinute, before.wSecond);
    EXPECT_EQ(bracket, want);
    EXPECT_TRUE(AllDigits(std::string(stamp1, 14)));
    return;
  }
  // Reached when all five rounds crossed a second boundary; a round that compares returns before
  // this.
  FAIL() << "the clock never stayed within one second";
}

TEST(DateAndTime, NoBufferIsRefused) {
  EXPECT_EQ(GetCurDate(nullptr), -1);
  EXPECT_EQ(GetCurDateTime(nullptr), -1);
}

TEST(GetBracketTime, OneStaticBuffer) {
  const char* a = GetBracketTime();
  const char* b = GetBracketTime();
  EXPECT_EQ(a, b);
  // 12 characters for the bracketed date and 10 for the bracketed time.
  EXPECT_EQ(strlen(a), 22u);
}
