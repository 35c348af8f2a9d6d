// What the journal list and print make of one record: the type names, the amount column, the
// masked card number over its stored text, and the masking settings read once.
#include <gtest/gtest.h>

#include <string>

#include "JournalText.h"
#include "Paths.h"
#include "bokit.h"
#include "journalfix.h"

using journalfix::Put;
using journalfix::Trade;

namespace {

class JournalText : public bokit::Folder {};

TEST_F(JournalText, TypeNamesOfTheListAndOfThePrint) {
  struct Case {
    const char* code;
    const char* list;
    const char* printed;
  } cases[] = {
      {"00", "签到", "错误"},          {"01", "积分兑换", "兑换(excharge)"}, {"02", "积分兑换撤销", "兑换撤销(VOID)"},
      {"03", "查余", "查询(INQ)"},     {"10", "退货", "退货(REFUND)"},      {"26", "积分加值", "加值(recharge)"},
      {"28", "消费", "消费(SALE)"},    {"30", "积分加值撤销", "加值撤销(VOID)"}, {"32", "消费撤销", "消费撤销(VOID)"},
      {"07", "其它07", "错误"},        {"99", "其它99", "错误"},
  };
  for (const Case& c : cases) {
    char name[32];
    GetTradeTypeName(c.code, name, sizeof name);
    EXPECT_STREQ(name, c.list) << c.code;
    EXPECT_STREQ(GetPrintedTradeTypeName(c.code), c.printed) << c.code;
  }
}

TEST_F(JournalText, AmountColumn) {
  struct Case {
    const char* type;
    const char* f004;  // 12 bytes, or fewer with zeros after them
    int formatValid;
    const char* want;
  } cases[] = {
      {"28", "000000012345", 1, "123.45"},
      {"28", "000000000005", 1, "0.05"},
      {"28", "999999999999", 1, "9999999999.99"},  // ten digits of yuan: past a 32-bit number
      {"03", "000000012345", 1, ""},                // balance inquiry: no amount
      {"28", "000000012345", 0, "0."},              // unknown message format
      {"28", "", 1, "0."},
  };
  for (const Case& c : cases) {
    DynData rec = Trade(c.type, 0, "000001");
    Put(rec.resF004, c.f004);
    char out[32];
    FormatTraceAmount(rec, c.formatValid, out, sizeof out);
    EXPECT_STREQ(out, c.want) << c.type << " " << c.f004;
  }
}

TEST_F(JournalText, CardMaskedOverItsStoredText) {
  TraceMaskSettings mask = {1, 6, 4};
  char out[32];
  DynData rec = Trade("28", 100, "000001");
  MaskTraceCardNo(rec, mask, out, sizeof out);
  EXPECT_STREQ(out, "622202******7890");

  // lenF002 plays no part in the list: the text decides.
  rec.lenF002 = 99;
  Put(rec.resF002, "6222021234567");
  MaskTraceCardNo(rec, mask, out, sizeof out);
  EXPECT_STREQ(out, "622202***4567");

  // A number filling the whole field has no terminator: its first 19 digits, as the rule copies
  // numbers above 19.
  Put(rec.resF002, "62220212345678901234");
  MaskTraceCardNo(rec, mask, out, sizeof out);
  EXPECT_STREQ(out, "6222021234567890123");

  TraceMaskSettings off = {0, 6, 4};
  Put(rec.resF002, "6222021234567890");
  MaskTraceCardNo(rec, off, out, sizeof out);
  EXPECT_STREQ(out, "6222021234567890");
}

TEST_F(JournalText, MaskSettingsReadOnceAndMissingOnesLogged) {
  WriteSettings({"STAR_CARD=1", "LEFT_STAR_CARD=6", "RIGHT_STAR_CARD=4"});
  TraceMaskSettings mask = {-1, -1, -1};
  LoadTraceMaskSettings(gsPOSINI, &mask);
  EXPECT_EQ(mask.star, 1);
  EXPECT_EQ(mask.left, 6);
  EXPECT_EQ(mask.right, 4);
  std::string log = Log();
  EXPECT_TRUE(bokit::Has(log, "[DEBUG]getstarcard(): LEFT_STAR_CARD=6\r\n")) << log;
  EXPECT_FALSE(bokit::Has(log, "[ERROR]"));

  WriteSettings({"LEFT_STAR_CARD=6"});
  LoadTraceMaskSettings(gsPOSINI, &mask);
  EXPECT_EQ(mask.star, 0);
  EXPECT_EQ(mask.left, 6);
  EXPECT_EQ(mask.right, 0);
  log = Log();
  EXPECT_TRUE(bokit::Has(log, "[View]")) << log;
  EXPECT_TRUE(bokit::Has(log, "[ERROR]getstarcard(): No Found STAR_CARD\r\n"));
  EXPECT_TRUE(bokit::Has(log, "[ERROR]getstarcard(): No Found RIGHT_STAR_CARD\r\n"));
}

TEST_F(JournalText, BatchNumberFromTheSixtiethField) {
  DynData rec = Trade("28", 100, "000001");
  char batch[7];
  TraceBatchNo(rec, batch);
  EXPECT_STREQ(batch, "000007");
  Put(rec.resF060, "22");  // a reply without a batch
  TraceBatchNo(rec, batch);
  EXPECT_STREQ(batch, "");
}

}  // namespace
