// The detail list's rows: which tradelist.dat lines are listed, hidden or refused, and the texts
// their columns show.
#include <gtest/gtest.h>

#include <string>

#include "TradeListRows.h"

namespace {

// The first four of a line's nine fields, which together form the row's key: 15 + 8 + 6 + 6
// characters and three "|" make the 38 that TradeListRowKey must return.
const char kKey[] = "123456789012345|12345678|000001|000123";

// Puts the key fields in front of rest, which brings its own leading "|". A rest with five "|"
// gives the eight that a listed line has.
std::string Line(const char* rest) { return std::string(kKey) + rest; }

// The line end is optional, and the amount is twelve digits of fen shown with two decimals:
// 000000000007 becomes 0.07. Each refused line departs from a good one in a single field or in its
// number of "|".
TEST(TradeListRows, ListedHiddenOrRefused) {
  const struct {
    std::string line;
    TradeListRowKind kind;
    const char* type;
    const char* amount;
  } cases[] = {
      {Line("|123456|2026-12-26 10:00:00|00|000000001250|0\n"), TRADE_ROW_SHOWN, "消费", "12.50"},
      {Line("|      |2026-12-26 10:00:00|02|000000000007|0\n"), TRADE_ROW_SHOWN, "退货", "0.07"},
      {Line("|123456|2026-12-26 10:00:00|01|000000000000|0"), TRADE_ROW_SHOWN, "退货", "0.00"},
      // over 2^32 fen: read in 64 bits
      {Line("|123456|2026-12-26 10:00:00|00|999999999999|0\n"), TRADE_ROW_SHOWN, "消费", "9999999999.99"},
      {Line("|123456|2026-12-26 10:00:00|00|000000001250|1\n"), TRADE_ROW_HIDDEN, "", ""},
      {Line("|123456|2026-12-26 10:00:00|00|000000001250|\n"), TRADE_ROW_BAD, "", ""},
      {Line("||2026-12-26 10:00:00|00|000000001250|0\n"), TRADE_ROW_BAD, "", ""},
      {Line("|123456|2026-12-26 10:00:00|00|00000000125x|0\n"), TRADE_ROW_BAD, "", ""},
      {Line("|123456|2026-12-26 10:00:00|00|0000000012500|0\n"), TRADE_ROW_BAD, "", ""},
      {Line("|123456|2026-12-26 10:00:00|00| 00000001250|0\n"), TRADE_ROW_BAD, "", ""},
      {Line("|1234567|2026-12-26 10:00:00|00|000000001250|0\n"), TRADE_ROW_BAD, "", ""},
      {Line("|123456|2026-12-26  10:00:00|00|000000001250|0\n"), TRADE_ROW_BAD, "", ""},
      {Line("|123456|2026-12-26 10:00:00|000|000000001250|0\n"), TRADE_ROW_BAD, "", ""},
      {"1234567890123456|12345678|000001|000123|123456|2026-12-26 10:00:00|00|000000001250|0\n", TRADE_ROW_BAD, "",
       ""},
      {Line("|123456|2026-12-26 10:00:00|00|000000001250\n"), TRADE_ROW_BAD, "", ""},       // 7 "|"
      {Line("|123456|2026-12-26 10:00:00|00|000000001250|0|\n"), TRADE_ROW_BAD, "", ""},   // 9 "|"
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    TradeListRow row;
    EXPECT_EQ(MakeTradeListRow(c.line.c_str(), &row), c.kind);
    // A refusal has to say why; the reason is not checked for the other kinds.
    if (c.kind == TRADE_ROW_BAD) {
      EXPECT_STRNE(row.reason, "");
    }
    // Hidden and refused rows stop here, so the empty type and amount in their cases are not
    // compared.
    if (c.kind != TRADE_ROW_SHOWN) continue;
    EXPECT_STREQ(row.typeText, c.type);
    EXPECT_STREQ(row.amount, c.amount);
    char key[40];
    EXPECT_EQ(TradeListRowKey(&row, key, sizeof key), 38);
    EXPECT_STREQ(key, kKey);
  }
}

TEST(TradeListRows, ColumnsCarryTheFields) {
  TradeListRow row;
  ASSERT_EQ(MakeTradeListRow(Line("|      |2026-12-26 10:00:00|02|000000000007|0\n").c_str(), &row), TRADE_ROW_SHOWN);
  EXPECT_STREQ(row.merchant, "123456789012345");
  EXPECT_STREQ(row.terminal, "12345678");
  EXPECT_STREQ(row.batch, "000001");
  EXPECT_STREQ(row.voucher, "000123");
  EXPECT_STREQ(row.cashTrace, "      ");
  EXPECT_STREQ(row.time, "2026-12-26 10:00:00");
  // 38 bytes hold the key's characters but not the terminating zero, so the call has to report -1.
  char small[38];
  EXPECT_EQ(TradeListRowKey(&row, small, sizeof small), -1);
}

}  // namespace
