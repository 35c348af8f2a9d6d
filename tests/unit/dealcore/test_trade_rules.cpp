// The trade flow's pure rules: which trade a reply answers (first match wins), and the account
// text a PIN block is made with.
#include <gtest/gtest.h>

#include <string.h>

#include "EngineGlobals.h"
#include "TradeFlow.h"

namespace {

struct ReplyCase {
  const char* mti;
  const char* proc;
  const char* network;  // resF060 characters 8-10
  int type;
};

const ReplyCase kReplyCases[] = {
    {"0210", "000000", "", 28},
    // an exchange's processing code begins "00" too: the sale rule takes it first
    {"0210", "000808", "", 28},
    {"0210", "200808", "", 2},
    {"0210", "180008", "", 30},
    {"0210", "200000", "", 32},
    {"0810", "000000", "001", 0},
    {"0810", "000000", "004", 0},
    {"0810", "000000", "002", -1},
    {"0210", "310000", "", 3},
    {"0210", "311000", "", 3},
    {"0510", "000000", "201", 4},
    {"0510", "000000", "001", -1},
    {"0830", "000000", "002", 5},
    {"0230", "600046", "", 10},
    {"0210", "280008", "", 26},
    {"0210", "200001", "", -1},
    {"0410", "000000", "", -1},
    {"", "", "", -1},
};

TEST(ReplyTradeType, FirstMatchingRow) {
  for (const ReplyCase& c : kReplyCases) {
    SCOPED_TRACE(std::string(c.mti) + "/" + c.proc + "/" + c.network);
    memset(&dynData, 0, sizeof dynData);
    memcpy(dynData.resF001, c.mti, strlen(c.mti));
    memcpy(dynData.resF003, c.proc, strlen(c.proc));
    memcpy(dynData.resF060, "00000001", 8);
    memcpy(dynData.resF060 + 8, c.network, strlen(c.network));
    EXPECT_EQ(ReplyTradeType(), c.type);
  }
}

TEST(PinPanText, TwelveDigitsBeforeTheLastBehindFourZeros) {
  const struct {
    const char* card;
    const char* text;
  } cases[] = {
      {"6222021234567890123", "0000123456789012"},
      {"6222021234567890", "0000202123456789"},
      {"1234567890123", "0000123456789012"},
      {"12345678901", "0000001234567890"},  // short: left-padded with '0'
      {"12", "0000000000000001"},
      {"1", "0000000000000000"},
      {"", "0000000000000000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.card);
    char out[17];
    memset(out, 'x', sizeof out);
    PinPanText(c.card, strlen(c.card), out);
    EXPECT_STREQ(out, c.text);
  }
}

}  // namespace
