// The cross build runs under Wine with the ANSI code page the system's GBK texts need.
#include <gtest/gtest.h>
#include <windows.h>

#include "testkit.h"

TEST(Platform, AnsiCodePageIs936) { EXPECT_EQ(GetACP(), 936u); }

TEST(Platform, NarrowLiteralsAreGbk) {
  // "提示" in GBK is CC E1 CA BE.
  EXPECT_EQ(testkit::Hex("提示"), "CCE1CABE");
}
