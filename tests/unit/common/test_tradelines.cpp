// Detail-file lines: keys from fixed-width answer fields, the 84-character list line, the record
// line, and the reader rules that decide which lines count.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>

#include "TradeLines.h"

namespace {

// Fields of 15, 8, 6 and 6 digits joined by three bars, 38 characters in all.
const char kKey[] = "123456789012345|12345678|000001|000123";

// Turns local calendar values into a time_t, so the expected texts hold in any time zone. The
// struct counts years from 1900 and months from 0; -1 lets mktime work out daylight saving itself.
time_t LocalTime(int y, int mo, int d, int h, int mi, int s) {
  struct tm t = {};
  t.tm_year = y - 1900;
  t.tm_mon = mo - 1;
  t.tm_mday = d;
  t.tm_hour = h;
  t.tm_min = mi;
  t.tm_sec = s;
  t.tm_isdst = -1;
  return mktime(&t);
}

TEST(TradeLines, KeyFromAdjacentUnterminatedFields) {
  // The answer's fields sit side by side without terminators: each is cut at its width.
  const char answer[] = "123456789012345" "12345678" "000001" "000123" "TRAILING";
  char key[64];
  // The offsets are the running sums of the widths: 15, then 15 + 8 = 23, then 23 + 6 = 29.
  ASSERT_EQ(FormatTradeKey(answer, answer + 15, answer + 23, answer + 29, key, sizeof key), TRADE_KEY_LEN);
  EXPECT_STREQ(key, kKey);
  // Shorter numbers stop at their first zero byte; the key is then shorter and matches nothing.
  char merchant[15] = {'8', '8', '8'}, terminal[8] = {'1'}, batch[6] = {}, trace[6] = {'9', '9'};
  // 3 + 1 + 0 + 2 digits and three bars make 9. The empty batch leaves two bars side by side, so
  // the number of fields stays the same.
  ASSERT_EQ(FormatTradeKey(merchant, terminal, batch, trace, key, sizeof key), 9);
  EXPECT_STREQ(key, "888|1||99");
  // A short key does not even equal itself, so two incomplete keys can never pass for the same
  // trade.
  EXPECT_EQ(TradeKeyEqual(key, key), 0);
  EXPECT_EQ(TradeKeyEqual(kKey, kKey), 1);
  // One byte too small: the size must also cover the terminator.
  EXPECT_EQ(FormatTradeKey(answer, answer + 15, answer + 23, answer + 29, key, TRADE_KEY_LEN), -1);
}

TEST(TradeLines, ListLineLayout) {
  time_t when = LocalTime(2024, 3, 5, 9, 8, 7);
  struct Case {
    const char* what;
    // Shorter serials are padded with blanks on the right to six characters; null gives six
    // blanks.
    const char* cashTrace;  // 6 bytes, maybe not terminated
    const char* code;
    const char* amount;     // 12 bytes, maybe not terminated
    const char* expect;
  };
  const Case cases[] = {
      {"consume with a short serial", "123\0\0\0", "00", "000000000750",
       "123456789012345|12345678|000001|000123|123   |2024-03-05 09:08:07|00|000000000750|0\n"},
      {"full serial and fields followed by other bytes", "654321XX", "00XX", "000000001250XX",
       "123456789012345|12345678|000001|000123|654321|2024-03-05 09:08:07|00|000000001250|0\n"},
      {"refund: six blanks", nullptr, "02", "000000000300",
       "123456789012345|12345678|000001|000123|      |2024-03-05 09:08:07|02|000000000300|0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    char line[128];
    int n = FormatTradeListLine(kKey, c.cashTrace, when, c.code, c.amount, line, sizeof line);
    // The length includes the line feed: key 38, serial 6, time 19, code 2, amount 12, flag 1,
    // five bars and the line feed make 84.
    EXPECT_EQ(n, TRADE_LIST_LINE_LEN);
    EXPECT_STREQ(line, c.expect);
    TradeListEntry e;
    // The writer's output must be accepted by the reader; a new line carries flag 0 and is
    // therefore shown.
    EXPECT_EQ(ParseTradeListLine(line, &e), 1);
  }
  char small[40];
  // 40 bytes would hold the key but not the line; the result is -1, not a shortened line.
  EXPECT_EQ(FormatTradeListLine(kKey, "1", when, "00", "000000000001", small, sizeof small), -1);
}

TEST(TradeLines, ListReaderRules) {
  // Ends in the flag and a line feed, so the cases below cut one character to drop the line feed
  // and two to replace the flag as well.
  const std::string good = std::string(kKey) + "|123   |2024-03-05 09:08:07|00|000000000750|0\n";
  struct Case {
    const char* what;
    std::string line;
    // Kept and shown are separate decisions. Eight bars and a length of at most 99 keep a line; to
    // be shown it also needs its fields filled and a flag that does not begin with 1.
    int kept;
    int shown;
  };
  const Case cases[] = {
      {"good", good, 1, 1},
      {"without its line end", good.substr(0, good.size() - 1), 1, 1},
      {"flag 1: kept, not shown", good.substr(0, good.size() - 2) + "1\n", 1, 0},
      {"flag beginning with 1", good.substr(0, good.size() - 2) + "10\n", 1, 0},
      {"7 bars", std::string(kKey) + "|123   |2024-03-05 09:08:07|00|000000000750\n", 0, 0},
      {"9 bars", good.substr(0, good.size() - 1) + "|x\n", 0, 0},
      {"an empty field", std::string(kKey) + "||2024-03-05 09:08:07|00|000000000750|0\n", 1, 0},
      {"over 99 characters", std::string(kKey) + "|123   |2024-03-05 09:08:07|00|" + std::string(50, '0') + "|0\n", 0,
       0},
  };
  // The overlong case has the right eight bars and 122 characters, so its length alone rules it
  // out.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(IsTradeListLineKept(c.line.c_str()), c.kept);
    TradeListEntry e;
    EXPECT_EQ(ParseTradeListLine(c.line.c_str(), &e), c.shown);
  }
  TradeListEntry e;
  ASSERT_EQ(ParseTradeListLine(good.c_str(), &e), 1);
  // Fields come back as they lie in the line: the serial keeps its padding blanks, and the flag
  // loses the line feed.
  const char* fields[] = {"123456789012345", "12345678", "000001", "000123", "123   ",
                          "2024-03-05 09:08:07", "00", "000000000750", "0"};
  for (int i = 0; i < TRADE_LIST_FIELDS; ++i) EXPECT_STREQ(e.field[i], fields[i]);
}

TEST(TradeLines, ListAmountInYuan) {
  struct Case {
    const char* field;
    const char* yuan;
  };
  const Case cases[] = {
      {"000000000750", "7.50"},
      {"999999999999", "9999999999.99"},  // beyond 32 bits
      {"000000000005", "0.05"},
      {"0000000012509", "12.50"},  // only the first 12 characters
  };
  for (const Case& c : cases) {
    char out[24];
    // The field is a count of fen: 000000001250, the first 12 characters of the last case, is 1250
    // fen and gives 12.50.
    ASSERT_EQ(FormatTradeListAmount(c.field, out, sizeof out), 0);
    EXPECT_STREQ(out, c.yuan) << c.field;
  }
}

TEST(TradeLines, RecordLine) {
  const char json[] = R"([{"code":"D01","name":"维C","price":"2.50","number":"3"}])";
  char line[4100];
  ASSERT_GT(FormatTradeRecordLine(kKey, json, line, sizeof line), 0);
  // The state character stands directly before the key with no bar between, so the key starts at
  // offset 1 and the line has four bars.
  EXPECT_EQ(std::string(line), std::string("0") + kKey + "|" + json + "\n");
  EXPECT_EQ(IsTradeRecordLineWhole(line), 1);
  EXPECT_EQ(TradeRecordLineMatches(line, kKey), 1);
  size_t n = 0;
  const char* got = TradeRecordJson(line, &n);
  ASSERT_NE(got, nullptr);
  // The length is needed because the line goes on after the JSON with its line feed, which n
  // leaves out.
  EXPECT_EQ(std::string(got, n), json);
  // An uploaded line belongs to the same trade.
  line[0] = '1';
  EXPECT_EQ(TradeRecordLineMatches(line, kKey), 1);

  // Refused: the line would not read back as this trade's record.
  EXPECT_EQ(FormatTradeRecordLine("short|key", json, line, sizeof line), -1);
  // A bar inside the JSON would give the line a fifth bar, and the line feed in the next check
  // would split the record in two.
  EXPECT_EQ(FormatTradeRecordLine(kKey, "[\"a|b\"]", line, sizeof line), -1);
  EXPECT_EQ(FormatTradeRecordLine(kKey, "[\n]", line, sizeof line), -1);
  EXPECT_EQ(FormatTradeRecordLine(kKey, std::string(TRADE_GOODS_JSON_MAX + 1, 'x').c_str(), line, sizeof line), -1);
  // State, key and bar alone take 40 bytes, which leaves no room for the JSON or the terminator.
  EXPECT_EQ(FormatTradeRecordLine(kKey, json, line, 40), -1);

  // Reader rules.
  const std::string whole = std::string("0") + kKey + "|[]\n";
  // It has the right four bars, so its 16 characters are what rules it out.
  EXPECT_EQ(IsTradeRecordLine("0short|1|2|3|[]\n"), 0);  // under 40 characters
  EXPECT_EQ(IsTradeRecordLine(whole.c_str()), 1);
  EXPECT_EQ(IsTradeRecordLineWhole((whole.substr(0, whole.size() - 1) + "|x\n").c_str()), 0);  // 5 bars
  // Four bars again, but 4,141 characters: there is an upper limit on the length too.
  EXPECT_EQ(IsTradeRecordLine((std::string("0") + kKey + "|" + std::string(4100, 'x') + "\n").c_str()), 0);
  // The keys differ in the last digit alone, so the comparison has to cover the whole key.
  EXPECT_EQ(TradeRecordLineMatches(whole.c_str(), "123456789012345|12345678|000001|000124"), 0);
}

}  // namespace
