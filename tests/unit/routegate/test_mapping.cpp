// The dispatcher's record mapping, byte for byte against layouts written from the records' field
// tables: request to engine input (trade codes, JSON areas, the void or refund decision by the
// journal) and engine answer to response (clamped lengths, balance answers, own answers).
#include <gtest/gtest.h>
#include <windows.h>

#include <stdio.h>

#include "Paths.h"
#include "TradeMap.h"
#include "rglayout.h"
#include "testkit.h"

using namespace rglayout;

namespace {

class Mapping : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testkit::ScratchDir();
    CreateDirectoryA((dir_ + "log").c_str(), NULL);
    snprintf(gsPOSINI, sizeof gsPOSINI, "%ssetbench.ini", dir_.c_str());
    snprintf(gsTRADELOG, sizeof gsTRADELOG, "%stradelog", dir_.c_str());
    Settings("PROGRAM_VER=0\r\n");
  }
  void Settings(const std::string& extra) {
    testkit::WriteFile(gsPOSINI, "[TERMINF]\r\nLOG_LEVEL=DEBUG\r\nLOG_FILE_NAME=rgmap\r\nDUMP_FILE_NAME=rgmapdump\r\n" +
                                     extra);
  }
  // Maps the request; the engine input as bytes and the mapping's result.
  Bytes Map(const Bytes& request, int* rc) {
    Bytes in(kInDataSize);
    *rc = MapRequestToInData((InData*)in.Data(), (const TradeRequest*)request.Raw().data());
    return in;
  }
  std::string dir_;
};

Bytes Request(const std::string& code) { return Bytes(kRequestSize).Put(kTratype, code); }

TEST_F(Mapping, TradeCodesAreTrimmedDecimalNumbers) {
  struct Case {
    std::string code;
    int rc;
    int type;
  } cases[] = {
      {"00", 0, 0},  {"03", 0, 3},  {" 3", 0, 3},   {"3 ", 0, 3},   {"08", 0, 8},     {"13", 0, 13},
      {"99", 0, 99}, {"ab", 0, 0},  {"-1", 0, -1},  {"\t5", 0, 5},  {std::string("4\0", 2), 0, 4},
      {"", -1, 0},   {"  ", -1, 0}, {"\t ", -1, 0}, {std::string("\0" "7", 2), -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("code [" + c.code + "]");
    int rc = 99;
    Bytes in = Map(Request(c.code), &rc);
    EXPECT_EQ(rc, c.rc);
    if (c.rc == 0) {
      EXPECT_EQ(in.GetInt(kInTratype), c.type);
    }
  }
}

TEST_F(Mapping, FullWidthFieldsLandInTheEngineInputByteForByte) {
  Bytes req(kRequestSize);
  req.Put(kPlatNo, "P1").Put(kCashRegNo, "REG123").Put(kCasherNo, "CSH456").Put(kStoreNo, "STORE678901234567890");
  req.Put(kCashTraceNo, "TR0001").Put(kTratype, "00").Put(kReqAmount, "000000012345");
  req.Put(kBusinessDay, "20240229").Put(kOriginDate, "20240228").Put(kOriginTraceNo, "OT0001");
  req.Put(kReqSum, "  [{\"SortCode\":\"D01\",\"amt\":\"1.00\"}]\t ").Put(kReqList, "\t[{\"name\":\"药\"}] ");
  int rc = 99;
  Bytes in = Map(req, &rc);
  ASSERT_EQ(rc, 0);

  const std::string sum = "[{\"SortCode\":\"D01\",\"amt\":\"1.00\"}]";
  const std::string list = "[{\"name\":\"药\"}]";
  Bytes want(kInDataSize);
  want.PutInt(kInTratype, 0).Put(kInPlatno, "P1").Put(kInCounter, "REG123").Put(kInCasher, "CSH456");
  want.Put(kInStoreno, "STORE678901234567890").Put(kInCounterTrace, "TR0001").Put(kInAmount, "000000012345");
  want.Put(kInBusinessday, "20240229").PutInt(kInSumLen, (int)sum.size()).PutInt(kInListLen, (int)list.size());
  want.Put(kInSum, sum).Put(kInList, list);
  EXPECT_EQ(testkit::Hex(in.Raw()), testkit::Hex(want.Raw())) << "the origin fields never reach the engine";
}

TEST_F(Mapping, JsonAreasAreTrimmedAndCountedForAConsumeOnly) {
  struct Case {
    const char* what;
    std::string code, sum, list;
    std::string wantSum, wantList;
  } cases[] = {
      {"blank areas", "00", Fill(' ', 999), Fill(' ', 4000), "", ""},
      {"full areas", "00", Fill('s', 999), Fill('l', 4000), Fill('s', 999), Fill('l', 4000)},
      {"blanks inside stay", "00", " [1, 2] ", "\t{ }\t", "[1, 2]", "{ }"},
      {"a balance inquiry carries none", "03", "[1]", "[2]", "", ""},
      {"a code read as 0 carries them", "x0", "[1]", "[2]", "[1]", "[2]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int rc = 99;
    Bytes in = Map(Request(c.code).Put(kReqSum, c.sum).Put(kReqList, c.list), &rc);
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(in.GetInt(kInSumLen), (int)c.wantSum.size());
    EXPECT_EQ(in.GetInt(kInListLen), (int)c.wantList.size());
    EXPECT_EQ(in.Get(kInSum), c.wantSum + std::string(1000 - c.wantSum.size(), '\0'));
    EXPECT_EQ(in.Get(kInList), c.wantList + std::string(4001 - c.wantList.size(), '\0'));
  }
}

// Journal records with the look-up key of the original trade.
std::string JournalRecord(const std::string& trace, const std::string& day, int voidFlag = 0) {
  Bytes rec(kDynSize);
  rec.PutInt(Field{0, 4}, voidFlag).Put(kDCounterTrace, trace).Put(kDBusinessday, day).Put(kD039, "00");
  return rec.Raw();
}

TEST_F(Mapping, AVoidOrRefundIsDecidedByTheJournalWhenProgramVerIsOne) {
  const std::string journal = JournalRecord("000111", "20240301") + JournalRecord("123456", "20240302", 1) +
                              JournalRecord("777777", "20240303");
  struct Case {
    const char* what;
    const char* programVer;
    std::string tradelog;  // "<none>": no journal
    std::string code, trace, day;
    int type;
  } cases[] = {
      {"void with its original", "1", journal, "01", "000111", "20240301", 1},
      {"refund with its original", "1", journal, "02", "777777", "20240303", 1},
      {"a voided record still counts", "1", journal, "02", "123456", "20240302", 1},
      {"a trace prefix matches", "1", journal, "01", "12", "20240302", 1},
      {"same trace, other day", "1", journal, "01", "000111", "20240302", 2},
      {"no such trace", "1", journal, "01", "999999", "20240301", 2},
      {"empty trace", "1", journal, "01", "", "20240301", 2},
      {"no journal", "1", "<none>", "01", "000111", "20240301", 2},
      {"empty journal", "1", "", "02", "000111", "20240301", 2},
      {"the match is in a partial last record", "1", journal.substr(0, 2 * kDynSize + 9000), "01", "777777",
       "20240303", 2},
      {"a partial tail after the match", "1", journal + std::string(100, '\0'), "02", "777777", "20240303", 1},
      {"PROGRAM_VER 0 keeps a void", "0", journal, "01", "999999", "20240301", 1},
      {"PROGRAM_VER 0 keeps a refund", "0", journal, "02", "000111", "20240301", 2},
      {"PROGRAM_VER 2 keeps a refund", "2", journal, " 2", "000111", "20240301", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Settings(std::string("PROGRAM_VER=") + c.programVer + "\r\n");
    DeleteFileA(gsTRADELOG);
    if (c.tradelog != "<none>") {
      ASSERT_TRUE(testkit::WriteFile(gsTRADELOG, c.tradelog));
    }
    int rc = 99;
    Bytes in = Map(Request(c.code).Put(kOriginTraceNo, c.trace).Put(kOriginDate, c.day), &rc);
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(in.GetInt(kInTratype), c.type);
  }
}

TEST_F(Mapping, AnUnreadableProgramVerRefusesOnlyVoidsAndRefunds) {
  Settings("");
  for (const char* code : {"01", "02", " 1"}) {
    int rc = 99;
    Map(Request(code), &rc);
    EXPECT_EQ(rc, -2) << code;
  }
  for (const char* code : {"00", "03", "06"}) {
    int rc = 99;
    Map(Request(code), &rc);
    EXPECT_EQ(rc, 0) << code;
  }
  EXPECT_NE(testkit::ReadFile(dir_ + "log\\rgmap_" + testkit::Today() + ".txt")
                .find("读取setbench.ini配置文件配置参数PROGRAM_VER失败"),
            std::string::npos);
}

TEST_F(Mapping, FindOriginalTradeTellsAMissingJournalFromNoMatch) {
  EXPECT_EQ(FindOriginalTrade("000111", "20240301"), -1);
  EXPECT_EQ(FindOriginalTrade("", "20240301"), -1) << "the journal is opened first";
  ASSERT_TRUE(testkit::WriteFile(gsTRADELOG, JournalRecord("000111", "20240301")));
  EXPECT_EQ(FindOriginalTrade("000111", "20240301"), 1);
  EXPECT_EQ(FindOriginalTrade("", "20240301"), 0);
  EXPECT_EQ(FindOriginalTrade("0001111", "20240301"), 0) << "longer than the record's trace";
}

// ---- the engine's answer into the response ----

Bytes Answer(const std::string& code) {
  Bytes dyn(kDynSize);
  dyn.Put(kD039, code).Put(kD056, "交易成功" + Fill('.', 40 - 8) + "beyond the forty bytes");
  dyn.Put(kD004, "000000012345").Put(kD042, "123456789012345X").Put(kD041, "TERM0001");
  dyn.PutInt(kDLen002, 16).Put(kD002, "6222021234567890TAIL").Put(kD013, "0229").Put(kD012, "235959");
  dyn.Put(kD011, "000123").Put(kD014, "\x6a\x6b\x68\x6e").Put(kD037, "REF123456789");
  dyn.Put(kD060, "22000077999X");
  dyn.Put(kD054, "XX000012345000000055ZZZ").Put(kD061, "XX00000000987654YYYY");
  dyn.PutInt(kDLen046, 7).Put(kD046, "[1,2,3]tail").PutInt(kDLen047, 4).Put(kD047, "[{}]tail");
  return dyn;
}

Bytes MapAnswer(const Bytes& dyn, int type, const char* year = "2031") {
  Bytes rsp(kResponseSize);
  MapDynToResponse((const DynData*)dyn.Raw().data(), type, year, (TradeResponse*)rsp.Data());
  return rsp;
}

Bytes WantTradeFields(const char* code) {
  Bytes want(kResponseSize);
  want.Put(kResponseCode, code).Put(kResponseMsg, "交易成功" + Fill('.', 32)).Put(kRspAmount, "000000012345");
  want.Put(kMerchantID, "123456789012345").Put(kTerminalID, "TERM0001").Put(kCardNo, "6222021234567890");
  want.Put(kTransDate, "20310229").Put(kTransTime, "235959").Put(kCardTraceNo, "000123");
  want.Put(kExpr, "\x6a\x6b\x68\x6e").Put(kReferenceNo, "REF123456789").Put(kBathNo, "000077");
  return want;
}

TEST_F(Mapping, AnAnswerFillsTheResponseByteForByte) {
  EXPECT_EQ(testkit::Hex(MapAnswer(Answer("00"), 28).Raw()), testkit::Hex(WantTradeFields("00").Raw()));
}

TEST_F(Mapping, BalanceFieldsOnlyForAnApprovedBalanceInquiry) {
  Bytes want = WantTradeFields("00");
  want.Put(kBalanceDrug, "000012345").Put(kBalanceNodrug, "000000055").Put(kAccountCredit, "00000000987654");
  want.Put(kRspSum, "[1,2,3]").Put(kRspList, "[{}]");
  EXPECT_EQ(testkit::Hex(MapAnswer(Answer("00"), 3).Raw()), testkit::Hex(want.Raw()));
  EXPECT_EQ(testkit::Hex(MapAnswer(Answer("51"), 3).Raw()), testkit::Hex(WantTradeFields("51").Raw()));
  EXPECT_EQ(testkit::Hex(MapAnswer(Answer("00"), 30).Raw()), testkit::Hex(WantTradeFields("00").Raw()));
}

TEST_F(Mapping, LengthsFromTheHostAreClampedToTheirFields) {
  struct Case {
    Field len, area, out;
    int value;
    int copied;
  } cases[] = {
      {kDLen002, kD002, kCardNo, -1, 0},        {kDLen002, kD002, kCardNo, 0, 0},
      {kDLen002, kD002, kCardNo, 19, 19},       {kDLen002, kD002, kCardNo, 20, 20},
      {kDLen002, kD002, kCardNo, 25, 20},       {kDLen046, kD046, kRspSum, -1, 0},
      {kDLen046, kD046, kRspSum, 999, 999},     {kDLen046, kD046, kRspSum, 1000, 999},
      {kDLen046, kD046, kRspSum, 1200, 999},    {kDLen047, kD047, kRspList, 4000, 4000},
      {kDLen047, kD047, kRspList, 4001, 4000},  {kDLen047, kD047, kRspList, 0x7fffffff, 4000},
      {kDLen047, kD047, kRspList, -1200, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "length at " << c.len.off << " = " << c.value);
    Bytes dyn = Answer("00");
    dyn.PutInt(c.len, c.value).Put(c.area, Fill('7', c.area.width));
    Bytes rsp = MapAnswer(dyn, 3);
    EXPECT_EQ(rsp.Get(c.out), Fill('7', c.copied) + std::string((size_t)(c.out.width - c.copied), '\0'));
  }
}

TEST_F(Mapping, OwnAnswersCarryOnlyTheCodeAndAFortyByteText) {
  struct Case {
    const char* what;
    const char* text;
    std::string msg;
  } cases[] = {
      {"short", "终端忙", "终端忙"},
      {"forty bytes, no terminator", "0123456789012345678901234567890123456789",
       "0123456789012345678901234567890123456789"},
      {"fifty bytes cut", "01234567890123456789012345678901234567890123456789",
       "0123456789012345678901234567890123456789"},
      {"no text", nullptr, "交易失败"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes rsp(kResponseSize, '\xA5');
    SetOwnAnswer((TradeResponse*)rsp.Data(), "G5", c.text);
    Bytes want(kResponseSize);
    want.Put(kResponseCode, "G5").Put(kResponseMsg, c.msg);
    EXPECT_EQ(testkit::Hex(rsp.Raw()), testkit::Hex(want.Raw()));
  }
}

TEST_F(Mapping, LoggedCardNumbersKeepTheirFirstSixAndLastFour) {
  char out[RSP_CARD_MAX + 1];
  MaskCardForLog("6222021234567890", 16, out);
  EXPECT_STREQ(out, "622202******7890");
  MaskCardForLog("62220212345678901234", 25, out);
  EXPECT_STREQ(out, "622202**********1234");
  MaskCardForLog("1234567890", 10, out);
  EXPECT_STREQ(out, "**********");
}

}  // namespace
