// COleDateTime: serial values, parts, validity, Format, arithmetic in days and comparisons.
#include <gtest/gtest.h>

#include <time.h>

#include <string>

#include "COleDateTime.h"

namespace {

// A date is held in m_dt as a number of days, and the tests enter it from three sides: from
// calendar parts, from a serial number and through spans. Status goes along with the value, so an
// impossible date gives -1 for its parts and an empty string from Format, and it stays invalid
// through arithmetic. Negative serials get cases of their own, because their numeric order is not
// their order in time.
TEST(COleDateTime, SerialValuesAndParts) {
  struct {
    int y, mo, d, h, mi, s;
    // The whole part counts days from 30 December 1899 and the size of the fraction is the time of
    // day. 36585.5 is noon on its day; -1.25 is one day back, then a quarter of a day forward, so
    // 06:00 on 29 December.
    double serial;
    // 1 is Sunday and 7 is Saturday.
    int dayOfWeek;
  } cases[] = {
      {1899, 12, 30, 0, 0, 0, 0.0, 7},     {1900, 1, 1, 0, 0, 0, 2.0, 2},
      {2000, 2, 29, 12, 0, 0, 36585.5, 3}, {2024, 12, 31, 18, 0, 0, 45657.75, 3},
      {1899, 12, 29, 6, 0, 0, -1.25, 6},   {9999, 12, 31, 23, 59, 59, 2958465.99998843, 6},
      {100, 1, 1, 0, 0, 0, -657434.0, 6},
  };
  for (const auto& c : cases) {
    COleDateTime t(c.y, c.mo, c.d, c.h, c.mi, c.s);
    ASSERT_EQ(t.GetStatus(), COleDateTime::valid) << c.y;
    // 1e-7 of a day is about 0.009 seconds, far below the one-second step of the parts.
    EXPECT_NEAR(t.m_dt, c.serial, 1e-7) << c.y;
    // Built from the table's serial and not from t, so an error in one direction cannot cancel out
    // in the other.
    COleDateTime back(c.serial);
    EXPECT_EQ(back.GetYear(), c.y);
    EXPECT_EQ(back.GetMonth(), c.mo);
    EXPECT_EQ(back.GetDay(), c.d);
    EXPECT_EQ(back.GetHour(), c.h);
    EXPECT_EQ(back.GetMinute(), c.mi);
    EXPECT_EQ(back.GetSecond(), c.s);
    EXPECT_EQ(back.GetDayOfWeek(), c.dayOfWeek) << c.y << "-" << c.mo << "-" << c.d;
  }
  EXPECT_EQ(COleDateTime(2024, 12, 31, 0, 0, 0).GetDayOfYear(), 366);
}

TEST(COleDateTime, OutOfRangeIsInvalid) {
  // Mostly values just past a limit: 1900 is no leap year though 2000 is, and years run from 100
  // to 9999.
  struct {
    int y, mo, d, h, mi, s;
  } bad[] = {{2023, 2, 29, 0, 0, 0}, {1900, 2, 29, 0, 0, 0}, {2024, 13, 1, 0, 0, 0}, {2024, 4, 31, 0, 0, 0},
             {2024, 1, 1, 24, 0, 0}, {2024, 1, 1, 0, 60, 0}, {2024, 1, 1, 0, 0, 60}, {99, 1, 1, 0, 0, 0},
             {10000, 1, 1, 0, 0, 0}, {2024, 0, 1, 0, 0, 0},  {2024, 1, 0, 0, 0, 0}};
  for (const auto& c : bad) {
    COleDateTime t;
    EXPECT_EQ(t.SetDateTime(c.y, c.mo, c.d, c.h, c.mi, c.s), 1) << c.y << "-" << c.mo << "-" << c.d;
    EXPECT_EQ(t.GetStatus(), COleDateTime::invalid);
    EXPECT_EQ(t.GetYear(), -1);
    EXPECT_EQ(t.GetDay(), -1);
    EXPECT_STREQ(t.Format("%Y"), "");
  }
  // The last valid day, 31 December 9999, is only 2958465.
  EXPECT_EQ(COleDateTime(1e9).GetStatus(), COleDateTime::invalid);
  COleDateTime leapless;
  leapless.SetDate(2023, 2, 29);
  EXPECT_EQ((leapless + COleDateTimeSpan(1.0)).GetStatus(), COleDateTime::invalid);
}

TEST(COleDateTime, Format) {
  COleDateTime t(2024, 3, 5, 7, 8, 9);
  EXPECT_STREQ(t.Format("%Y-%m-%d %H:%M:%S"), "2024-03-05 07:08:09");
  EXPECT_STREQ(t.Format("%Y%m%d"), "20240305");
  EXPECT_STREQ(t.Format("%Y年%m月%d日"), "2024年03月05日");
  EXPECT_STREQ(t.Format(nullptr), "");
}

TEST(COleDateTime, ArithmeticInDaysAndComparison) {
  COleDateTime to(2024, 3, 1, 10, 30, 0);
  COleDateTime from = to - COleDateTimeSpan(10, 0, 0, 0);
  EXPECT_STREQ(from.Format("%Y-%m-%d %H:%M:%S"), "2024-02-20 10:30:00");
  // 29 February 2024 is already past, so 365 days make exactly one year.
  EXPECT_STREQ((to + COleDateTimeSpan(365, 0, 0, 0)).Format("%Y-%m-%d"), "2025-03-01");
  COleDateTimeSpan span = to - from;
  EXPECT_EQ(span.GetDays(), 10);
  EXPECT_TRUE(from < to);
  EXPECT_TRUE(to > from);
  EXPECT_TRUE(from <= from);
  EXPECT_TRUE(from == COleDateTime(2024, 2, 20, 10, 30, 0));
  EXPECT_TRUE(from != to);

  // The 90-day rule of a date range: whole days between two moments, truncated.
  COleDateTime start(2024, 1, 1, 12, 0, 0);
  // One second short of 90 full days, so 89; the third case is 90.5 days and still counts as 90.
  EXPECT_EQ((COleDateTime(2024, 3, 31, 11, 59, 59) - start).GetDays(), 89);
  EXPECT_EQ((COleDateTime(2024, 3, 31, 12, 0, 0) - start).GetDays(), 90);
  EXPECT_EQ((COleDateTime(2024, 4, 1, 0, 0, 0) - start).GetDays(), 90);
  // The difference is -0.5 and is cut towards zero, not down to -1.
  EXPECT_EQ((start - COleDateTime(2024, 1, 2, 0, 0, 0)).GetDays(), 0);

  COleDateTimeSpan parts(1, 2, 3, 4);
  EXPECT_EQ(parts.GetDays(), 1);
  EXPECT_EQ(parts.GetHours(), 2);
  EXPECT_EQ(parts.GetMinutes(), 3);
  EXPECT_EQ(parts.GetSeconds(), 4);
  // 86400 + 7200 + 180 + 4.
  EXPECT_NEAR(parts.GetTotalSeconds(), 93784.0, 1e-6);

  COleDateTime before(1899, 12, 29, 6, 0, 0);  // a negative serial counts its time forward
  // The serials are -1.25 and -1.75, so comparing them as plain numbers would give the opposite
  // answer.
  EXPECT_TRUE(before < COleDateTime(1899, 12, 29, 18, 0, 0));
  // Plain addition would give -0.75, which reads as 18:00 on 30 December, a day too late.
  EXPECT_STREQ((before + COleDateTimeSpan(0.5)).Format("%Y-%m-%d %H"), "1899-12-29 18");
  EXPECT_STREQ((before + COleDateTimeSpan(1.0)).Format("%Y-%m-%d %H"), "1899-12-30 06");
}

TEST(COleDateTime, CurrentTimeIsTheLocalClock) {
  time_t now = time(nullptr);
  struct tm local;
  localtime_s(&local, &now);
  COleDateTime t = COleDateTime::GetCurrentTime();
  ASSERT_EQ(t.GetStatus(), COleDateTime::valid);
  COleDateTime expected(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                        local.tm_sec);
  // The clock was read before GetCurrentTime, so t may be slightly later than expected; 5 seconds
  // leave room for a slow run.
  EXPECT_LT((t - expected).GetTotalSeconds(), 5.0);
  EXPECT_GT((t - expected).GetTotalSeconds(), -1.0);
}

}  // namespace
