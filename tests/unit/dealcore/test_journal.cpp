// The journal over fixture journals made from tables: appends, look-ups by trace number, the
// void mark in place, the settlement totals and sums, the two counters and the day's files in
// settle\.
#include <stdio.h>
#include <string.h>
#include <windows.h>

#include <string>
#include <vector>

#include "EngineCounters.h"
#include "EngineGlobals.h"
#include "Paths.h"
#include "SettleData.h"
#include "SettleFiles.h"
#include "TradeLog.h"
#include "engtest.h"
#include "testkit.h"

using engtest::Record;

namespace {

const size_t kRec = sizeof(DynData);

std::string Bytes(const DynData& d) { return std::string((const char*)&d, sizeof d); }

class JournalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = engtest::UseEngineDir();
    engtest::WriteSettings(0);
    ASSERT_TRUE(engtest::LoadSettings());
  }
  std::string dir_;
};

// ---- appends ---------------------------------------------------------------------------------

TEST_F(JournalTest, AppendsTheTradeWithItsCashierAndNoVoidMark) {
  engtest::WriteJournal({Record(28, "000001", 100)});
  std::string before = engtest::Journal();
  dynData = Record(32, "000002", 100);
  dynData.void_flag = 1;
  memcpy(dynData.casher, "zzzzzzzzzzzzzzz", 15);
  memcpy(gsInData.casher, "0042abcdefghijXY", 16);
  EXPECT_EQ(WriteTradeLog(), 0);
  std::string after = engtest::Journal();
  ASSERT_EQ(after.size(), 2 * kRec);
  EXPECT_EQ(after.substr(0, kRec), before);
  DynData expected = Record(32, "000002", 100);
  memcpy(expected.casher, "0042abcdefghijX", 15);
  EXPECT_EQ(after.substr(kRec), Bytes(expected));
  EXPECT_NE(engtest::Logs().find("gsTRADELOG = " + std::string(gsTRADELOG)), std::string::npos);
}

TEST_F(JournalTest, AJournalEndingInAPartialRecordIsCutBackBeforeTheAppend) {
  std::string whole = Bytes(Record(28, "000001", 100));
  testkit::WriteFile(gsTRADELOG, whole + std::string(500, 'p'));
  dynData = Record(28, "000002", 200);
  EXPECT_EQ(WriteTradeLog(), 0);
  std::string after = engtest::Journal();
  ASSERT_EQ(after.size(), 2 * kRec);
  EXPECT_EQ(after.substr(0, kRec), whole);
  EXPECT_EQ(FindTradeLog("000002"), TRADELOG_FOUND);
  EXPECT_EQ(giRecNo, 2);
}

TEST_F(JournalTest, AJournalThatCannotBeOpenedTakesNothingAndSaysSo) {
  engtest::WriteJournal({Record(28, "000001", 100)});
  HANDLE h = CreateFileA(gsTRADELOG, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  dynData = Record(28, "000002", 200);
  EXPECT_EQ(WriteTradeLog(), 0);
  CloseHandle(h);
  EXPECT_EQ(engtest::Journal().size(), kRec);
  std::string logs = engtest::Logs();
  EXPECT_NE(logs.find("[ERROR]"), std::string::npos) << logs;
  EXPECT_NE(logs.find("000002 not journaled"), std::string::npos) << logs;
}

// ---- look-ups ----------------------------------------------------------------------------------

TEST_F(JournalTest, FindsByTraceAndByTraceAndAmount) {
  std::vector<DynData> recs = {Record(28, "000001", 100), Record(28, "000002", 200), Record(10, "000003", 300),
                               Record(32, "000002", 400)};
  engtest::WriteJournal(recs);
  struct Case {
    const char* trace;
    int result;
    int recNo;  // 0: dynData untouched
  } cases[] = {
      {"000002", TRADELOG_FOUND, 2}, {"000003", TRADELOG_FOUND, 3}, {"000000", TRADELOG_FOUND, 4},
      {"000009", TRADELOG_NOT_FOUND, 0}, {"00000", TRADELOG_NOT_FOUND, 0}, {"", TRADELOG_NOT_FOUND, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trace);
    memset(&dynData, 0x33, sizeof dynData);
    giRecNo = -7;
    EXPECT_EQ(FindTradeLog(c.trace), c.result);
    if (c.recNo > 0) {
      EXPECT_EQ(giRecNo, c.recNo);
      EXPECT_EQ(Bytes(dynData), Bytes(recs[c.recNo - 1]));
    } else {
      EXPECT_EQ(giRecNo, -7);
      EXPECT_EQ(dynData.void_flag, 0x33333333);
    }
  }
  EXPECT_EQ(FindTradeLogAmount("000002", "000000000400"), TRADELOG_FOUND);
  EXPECT_EQ(giRecNo, 4);
  EXPECT_EQ(memcmp(dynData.resF000, "32", 2), 0);
  EXPECT_EQ(FindTradeLogAmount("000002", "000000000300"), TRADELOG_NOT_FOUND);
  EXPECT_EQ(FindTradeLogAmount("000003", "000000000300"), TRADELOG_FOUND);
  EXPECT_EQ(giRecNo, 3);
}

TEST_F(JournalTest, LookUpsOnAMissingEmptyOrTornJournal) {
  DeleteFileA(gsTRADELOG);
  EXPECT_EQ(FindTradeLog("000000"), TRADELOG_MISSING);
  EXPECT_EQ(FindTradeLog("000001"), TRADELOG_MISSING);
  EXPECT_EQ(FindTradeLogAmount("000001", "000000000100"), TRADELOG_MISSING);
  EXPECT_EQ(TradeLogCount(), -1);
  testkit::WriteFile(gsTRADELOG, "");
  EXPECT_EQ(FindTradeLog("000000"), TRADELOG_NOT_FOUND);
  EXPECT_EQ(FindTradeLog("000001"), TRADELOG_NOT_FOUND);
  // A trailing partial record is not a record: the last record is the last whole one.
  std::string two = Bytes(Record(28, "000001", 100)) + Bytes(Record(28, "000002", 200));
  testkit::WriteFile(gsTRADELOG, two + Bytes(Record(28, "000003", 300)).substr(0, 9000));
  EXPECT_EQ(TradeLogCount(), 2);
  EXPECT_EQ(FindTradeLog("000000"), TRADELOG_FOUND);
  EXPECT_EQ(giRecNo, 2);
  EXPECT_EQ(memcmp(dynData.resF011, "000002", 6), 0);
  EXPECT_EQ(FindTradeLog("000003"), TRADELOG_NOT_FOUND);
}

// ---- void mark ---------------------------------------------------------------------------------

TEST_F(JournalTest, MarkingRecordKOfTenThousandChangesItsFirstFourBytesOnly) {
  const int kCount = 10000, kMarked = 5000;
  std::string bytes;
  bytes.reserve(kCount * kRec);
  for (int i = 1; i <= kCount; ++i) {
    char trace[7];
    snprintf(trace, sizeof trace, "%06d", i);
    bytes += Bytes(Record(28, trace, i));
  }
  testkit::WriteFile(gsTRADELOG, bytes);
  EXPECT_EQ(MarkTradeVoided(kMarked), 0);
  std::string after = engtest::Journal();
  ASSERT_EQ(after.size(), bytes.size());
  size_t at = (kMarked - 1) * kRec;
  EXPECT_EQ(after.substr(at, 4), std::string("\x01\0\0\0", 4));
  after.replace(at, 4, bytes.substr(at, 4));
  EXPECT_TRUE(after == bytes) << "bytes other than the mark changed";
  EXPECT_FALSE(testkit::Exists(dir_ + "testtmp.dat"));
  EXPECT_NE(engtest::Logs().find("girecno　BTYPE_VOID_SALE　=5000"), std::string::npos);
}

TEST_F(JournalTest, MarkingARecordThatIsNotThereChangesNothing) {
  engtest::WriteJournal({Record(28, "000001", 100), Record(28, "000002", 200)});
  std::string before = engtest::Journal();
  EXPECT_EQ(MarkTradeVoided(3), -4);
  EXPECT_EQ(MarkTradeVoided(0), -4);
  EXPECT_EQ(MarkTradeVoided(-1), -4);
  EXPECT_EQ(engtest::Journal(), before);
  DeleteFileA(gsTRADELOG);
  EXPECT_EQ(MarkTradeVoided(1), -1);
  EXPECT_FALSE(testkit::Exists(gsTRADELOG));
}

// ---- settlement totals and sums ------------------------------------------------------------------

// "%0*lld" cut to its lowest digits, as the fields keep them.
std::string Digits(long long v, int width) {
  char text[40];
  snprintf(text, sizeof text, "%0*lld", width, v);
  std::string s = text;
  return s.substr(s.size() - width);
}

TEST_F(JournalTest, Field48TotalsCountDebitsAndCreditsOfEveryRecord) {
  DynData voided = Record(28, "000002", 250);
  voided.void_flag = 1;
  engtest::WriteJournal({Record(28, "000001", 100), voided, Record(32, "000003", 250), Record(22, "000004", 7),
                         Record(10, "000005", 1000), Record(24, "000006", 3), Record(1, "000007", 999),
                         Record(3, "000008", 0), Record(30, "000009", 55)});
  Field48Totals t;
  EXPECT_EQ(GetSettleTotals(&t), SETTLE_OK);
  // Debits: 28, 28 (voided), 22; credits: 32, 10, 24.
  std::string expected = Digits(100 + 250 + 7, 12) + "003" + Digits(250 + 1000 + 3, 12) + "003" + "0" +
                         std::string(31, '0');
  EXPECT_EQ(std::string((const char*)&t, sizeof t), expected);
  std::string logs = engtest::Logs();
  for (const char* line : {"gstFiled48.sDebitTotalAmt = 000000000357", "gstFiled48.sDebitTotalCount = 003",
                           "gstFiled48.sCreditTotalAmt = 000000001253", "gstFiled48.sCreditTotalCount = 003"})
    EXPECT_NE(logs.find(line), std::string::npos) << line;
}

TEST_F(JournalTest, TotalsTooWideForTheirDigitsKeepTheLayout) {
  std::vector<DynData> recs(1000, Record(28, "000001", 1));
  recs.push_back(Record(10, "000002", 999999999999LL));
  recs.push_back(Record(10, "000003", 999999999999LL));
  engtest::WriteJournal(recs);
  Field48Totals t;
  EXPECT_EQ(GetSettleTotals(&t), SETTLE_OK);
  EXPECT_EQ(std::string((const char*)&t, sizeof t),
            "000000001000" "000" "999999999998" "002" + std::string(32, '0'));
  EXPECT_NE(engtest::Logs().find("does not fit"), std::string::npos);
}

TEST_F(JournalTest, NothingToTotalGivesZeros) {
  Field48Totals t;
  memset(&t, 'x', sizeof t);
  DeleteFileA(gsTRADELOG);
  EXPECT_EQ(GetSettleTotals(&t), SETTLE_NO_JOURNAL);
  EXPECT_EQ(std::string((const char*)&t, sizeof t), std::string(62, '0'));
  testkit::WriteFile(gsTRADELOG, std::string(100, 'p'));  // less than one record
  memset(&t, 'x', sizeof t);
  EXPECT_EQ(GetSettleTotals(&t), SETTLE_EMPTY_JOURNAL);
  EXPECT_EQ(std::string((const char*)&t, sizeof t), std::string(62, '0'));
  EXPECT_EQ(GetSettleSums(), SETTLE_EMPTY_JOURNAL);
  DeleteFileA(gsTRADELOG);
  EXPECT_EQ(GetSettleSums(), SETTLE_NO_JOURNAL);
}

TEST_F(JournalTest, SettlementSumsAtEveryOffset) {
  struct Row {
    int type;
    long long fen;
  } rows[] = {{28, 1000}, {28, 2000}, {32, 500},  {1, 30},   {1, 40}, {1, 50}, {2, 7},
              {26, 800},  {30, 90},   {30, 10},   {10, 300}, {3, 0},  {3, 0}, {22, 11}};
  std::vector<DynData> recs;
  for (const Row& r : rows) recs.push_back(Record(r.type, "000001", r.fen));
  engtest::WriteJournal(recs);
  ASSERT_EQ(GetSettleSums(), SETTLE_OK);
  std::string expected = Digits(3000, 12) + "002" + Digits(500, 12) + "001" + Digits(120, 12) + "003" +
                         Digits(7, 12) + "001" + Digits(800, 12) + "001" + Digits(100, 12) + "002" +
                         Digits(300, 12) + "001" + "002" + Digits(3000 - 300 - 500, 12) + "004";
  ASSERT_EQ(expected.size(), 123u);
  EXPECT_EQ(std::string((const char*)&gsSumdata, 123), expected);
  EXPECT_EQ(gsSumdata.end, '\0');
  EXPECT_NE(engtest::Logs().find("gsSumdata.AmtSale = 000000003000"), std::string::npos);
}

TEST_F(JournalTest, ANetAmountBelowZeroKeepsItsSign) {
  engtest::WriteJournal({Record(28, "000001", 100), Record(10, "000002", 1234)});
  ASSERT_EQ(GetSettleSums(), SETTLE_OK);
  EXPECT_EQ(std::string(gsSumdata.AmtTotal, 12), "-00000001134");
  EXPECT_EQ(std::string(gsSumdata.CntTotal, 3), "002");
}

// ---- counters ---------------------------------------------------------------------------------

TEST_F(JournalTest, TraceAndBatchCountersMoveOnAndWrap) {
  struct Case {
    const char* key;
    const char* from;
    const char* to;
  } cases[] = {
      {"STANS", "000123", "000124"}, {"STANS", "499999", "500000"}, {"STANS", "500000", "000001"},
      {"BATCH_NO", "000001", "000002"}, {"BATCH_NO", "999998", "999999"}, {"BATCH_NO", "999999", "000001"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + c.from);
    engtest::WriteSettings(0, {{c.key, c.from}});
    ASSERT_TRUE(engtest::LoadSettings());
    bool trace = strcmp(c.key, "STANS") == 0;
    EXPECT_EQ(trace ? AddTraceNo() : AddBatchNo(), 0);
    EXPECT_STREQ(trace ? gsTerm.stan : gsTerm.sbatchno, c.to);
    EXPECT_EQ(engtest::Setting(c.key), c.to);
    EXPECT_EQ(trace ? gsTerm.sbatchno[6] : gsTerm.stan[6], '\0');  // the neighbour keeps its terminator
  }
  std::string logs = engtest::Logs();
  EXPECT_NE(logs.find("结算成功 前批次号= 999999"), std::string::npos);
  EXPECT_NE(logs.find("结算成功 加1后批次号= 000001"), std::string::npos);
}

TEST_F(JournalTest, ACounterThatCannotBeWrittenIsMinusOne) {
  ASSERT_TRUE(DeleteFileA(gsPOSINI));
  EXPECT_EQ(AddTraceNo(), -1);
  EXPECT_EQ(AddBatchNo(), -1);
}

// ---- settle\ ------------------------------------------------------------------------------------

TEST_F(JournalTest, SettlementReceiptsAreAppendedToTheDaysFile) {
  std::string day = dir_ + "settle\\" + testkit::Today() + "_settle.txt";
  testkit::WriteFile(gsReceiptTxt, "结算单\n" + std::string(150, 'w') + "\nend");
  EXPECT_EQ(ArchiveSettleReceipt(), -1);  // settle\ is missing: not made here
  EXPECT_NE(engtest::Logs().find("Open or Create settle file fail!"), std::string::npos);
  ASSERT_TRUE(CreateDirectoryA((dir_ + "settle").c_str(), nullptr));
  EXPECT_EQ(ArchiveSettleReceipt(), 0);
  EXPECT_EQ(ArchiveSettleReceipt(), 0);
  std::string once = "结算单\r\n" + std::string(150, 'w') + "\r\nend";
  EXPECT_EQ(testkit::ReadFile(day), once + once);
  DeleteFileA(gsReceiptTxt);
  EXPECT_EQ(ArchiveSettleReceipt(), -1);
  EXPECT_NE(engtest::Logs().find("Open receipt.txt file fail!"), std::string::npos);
  EXPECT_EQ(testkit::ReadFile(day), once + once);
}

TEST_F(JournalTest, TheSettledJournalIsKeptInSettleBeforeItGoes) {
  std::string day = dir_ + "settle\\" + testkit::Today() + "_tradelog";
  engtest::WriteJournal({Record(28, "000001", 100), Record(32, "000002", 100)});
  std::string first = engtest::Journal();
  EXPECT_EQ(RetireTradeLog(), 0);  // settle\ made on the way
  EXPECT_FALSE(testkit::Exists(gsTRADELOG));
  EXPECT_EQ(testkit::ReadFile(day), first);
  engtest::WriteJournal({Record(10, "000003", 300)});
  std::string second = engtest::Journal();
  EXPECT_EQ(RetireTradeLog(), 0);
  EXPECT_EQ(testkit::ReadFile(day), first + second);
  EXPECT_EQ(RetireTradeLog(), 0);  // no journal: nothing to do
  EXPECT_EQ(testkit::ReadFile(day), first + second);
}

TEST_F(JournalTest, AJournalThatCannotBeCopiedIsMovedAsideNotLost) {
  engtest::WriteJournal({Record(28, "000001", 100)});
  std::string journal = engtest::Journal();
  testkit::WriteFile(dir_ + "settle", "a file where the folder should be");
  EXPECT_EQ(RetireTradeLog(), -1);
  EXPECT_FALSE(testkit::Exists(gsTRADELOG));
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((std::string(gsTRADELOG) + ".*").c_str(), &fd);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  FindClose(h);
  EXPECT_EQ(testkit::ReadFile(dir_ + fd.cFileName), journal);
}

}  // namespace
