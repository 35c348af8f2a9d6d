// The journal print's text byte for byte: both modes over one small journal, the margin, the
// 999-record limit of the printed totals, card fields the journal stores oddly, and no journal.
#include <gtest/gtest.h>

#include <string>

#include "Paths.h"
#include "TraceReport.h"
#include "bokit.h"
#include "journalfix.h"
#include "testkit.h"

using journalfix::Put;
using journalfix::Trade;

namespace {

// One dash shorter than the rule in OlderPointsJournal. Both reports are compared byte for byte,
// so neither string can stand in for the other.
const char kRule[] = "--------------------------------";

// Each test gets a fresh fixture, so it may change one field of in_ and build again without
// touching the other tests.
class TraceReport : public bokit::Folder {
 protected:
  void SetUp() override {
    bokit::Folder::SetUp();
    in_.mode = TRACE_REPORT_LIST;
    in_.printLeft = 3;
    // Gives the two lines of eight blanks near the end of Tail; MarginOfEveryLine sets 0 and
    // expects none.
    in_.threeRows = 2;
    in_.merchantName = "测试商户";
    in_.merchantId = "898440100000001";
    in_.terminalId = "12345678";
    snprintf(in_.now, sizeof in_.now, "20260315093000");
    // With these values the card number 6222021234567890 prints as 622202******7890, six digits
    // kept in front and four at the end.
    in_.mask = {1, 6, 4};
  }
  // A sale of 100.00 that was voided, its void, a refund of 30.00 and a balance inquiry.
  void WriteDay() {
    // A voided sale still counts as a sale: the totals show one sale of 100.00 and one void of
    // 100.00, and the list adds the line [已撤消] to its block.
    DynData sale = Trade("28", 10000, "000001");
    sale.void_flag = 1;
    DynData refund = Trade("10", 3000, "000003");
    // A four-digit operator beside the two-digit 01 of the other records shows that the operator
    // column is padded to 8 and the amounts stay aligned.
    Put(refund.casher, "0207");
    // The balance inquiry gets a block in the list but appears in none of the three totals.
    ASSERT_TRUE(journalfix::Write(gsTRADELOG, {sale, Trade("32", 10000, "000002"), refund, Trade("03", 0, "000004")}));
  }
  // Uses EXPECT because ASSERT needs a void function. The text starts non-empty, so an exact match
  // also proves that the report replaces what was there and does not append to it.
  std::string Build() {
    std::string text = "unchanged";
    EXPECT_EQ(BuildTraceReport(gsTRADELOG, in_, &text), TRACE_REPORT_OK);
    return text;
  }
  TraceReportInput in_;
};

// A line after the two-blank margin of giPrintLeft 3.
std::string L(const std::string& s) { return "  " + s + "\n"; }

// The second line of a record's block: voucher, operator in 8, the margin again and the amount.
std::string Amount(const char* voucher, const char* casher, const char* amount) {
  // The margin is written out as two blanks, as in L, so both helpers fit only a printLeft of 3.
  char line[80];
  snprintf(line, sizeof line, "  %s  %-8s   RMB:%s\n", voucher, casher, amount);
  return line;
}

// The lines both modes start with. The batch number 000007 is not among the values SetUp puts in
// in_, unlike the merchant, the terminal and the time.
std::string Head(const char* title) {
  return L(std::string("          ") + title) + L(kRule) + L("商户名称:测试商户     ") + L("商户号  :898440100000001") +
         L("终端号  :12345678") + L("批次号  :000007") + L("日期时间:2026-03-15 09:30:00");
}

// The closing byte 0x12 stands alone after the last line, with no margin before it and no line end
// after it.
std::string Tail(const char* sales, const char* voids, const char* refunds) {
  return L(sales) + L(voids) + L(refunds) + L(kRule) + L("    ***打印完毕***") + L("        ") + L("        ") + "\x12";
}

TEST_F(TraceReport, JournalListByteForByte) {
  WriteDay();
  // Each record gives a line with type and card, the Amount line, [已撤消] if it was voided, and a
  // rule. The card column is 19 wide: 16 characters and 3 blanks here.
  std::string want = Head("交易流水表") + L("交易类型     卡号") + L("凭证号  操作员   金额") + L(kRule) +
                     L("消费(SALE)       622202******7890   ") + Amount("000001", "01", "100.00") + L("[已撤消]") + L(kRule) +
                     L("消费撤销(VOID)   622202******7890   ") + Amount("000002", "01", "100.00") + L(kRule) +
                     L("退货(REFUND)     622202******7890   ") + Amount("000003", "0207", "30.00") + L(kRule) +
                     L("查询(INQ)        622202******7890   ") + Amount("000004", "01", "0.00") + L(kRule) +
                     Tail("消费笔数:001 消费金额:100.00", "撤消笔数:001 撤消金额:100.00", "退货笔数:001 退货金额:30.00");
  // The hex dump makes differences in blanks and in the closing byte visible when the comparison
  // fails.
  std::string got = Build();
  EXPECT_EQ(got, want) << testkit::Hex(got);
}

TEST_F(TraceReport, SummaryByteForByte) {
  WriteDay();
  in_.mode = TRACE_REPORT_SUMMARY;
  // Only the title differs from the list's head, and a single rule takes the place of the column
  // heads and all record blocks.
  std::string want = Head("交易汇总表") + L(kRule) +
                     Tail("消费笔数:001 消费金额:100.00", "撤消笔数:001 撤消金额:100.00", "退货笔数:001 退货金额:30.00");
  EXPECT_EQ(Build(), want);
}

TEST_F(TraceReport, MarginOfEveryLine) {
  struct Case {
    int printLeft;
    // The margin is printLeft - 1, held between 0 and 64: 3 gives 2, -4 gives 0 and 5000 gives 64.
    size_t blanks;
  } cases[] = {{0, 0}, {1, 0}, {-4, 0}, {2, 1}, {3, 2}, {9, 8}, {5000, 64}};
  for (const Case& c : cases) EXPECT_EQ(TraceReportMargin(c.printLeft), std::string(c.blanks, ' ')) << c.printLeft;

  WriteDay();
  in_.printLeft = 1;
  in_.threeRows = 0;
  std::string text = Build();
  // The ten blanks before the title and the four before the closing text belong to the texts
  // themselves, so they stay when the margin is empty.
  std::string head = "          交易流水表\n", tail = "    ***打印完毕***\n\x12";
  EXPECT_EQ(text.substr(0, head.size()), head);
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail) << "no blank lines, then the closing byte";
}

TEST_F(TraceReport, PrintsAndSumsTheFirst999Records) {
  ASSERT_TRUE(journalfix::Write(gsTRADELOG, journalfix::Many(Trade("28", 2500000000ull, ""), 1200)));
  std::string list = Build();
  // The search relies on Many numbering the vouchers upward, so that 000999 is the last record
  // printed and 001000 the first one left out.
  EXPECT_EQ(bokit::Has(list, "  000999  01"), true);
  EXPECT_EQ(bokit::Has(list, "001000  01"), false) << "record 1,000 is not printed";
  // 999 sales of 25,000,000.00 yuan: far past a 32-bit number of fen.
  EXPECT_TRUE(bokit::Has(list, L("消费笔数:999 消费金额:24975000000.00"))) << list.substr(list.size() - 300);

  // The summary prints no records, yet its totals stop at 999 as well: 999 x 2,500,000,000 fen is
  // 2,497,500,000,000 fen.
  in_.mode = TRACE_REPORT_SUMMARY;
  EXPECT_TRUE(bokit::Has(Build(), L("消费笔数:999 消费金额:24975000000.00")));
}

TEST_F(TraceReport, CardFieldsAreBoundedAndCutToTheirLength) {
  DynData longLen = Trade("28", 100, "000001");
  longLen.lenF002 = 99;  // more than the field holds
  DynData full = Trade("28", 100, "000002");
  Put(full.resF002, "62220212345678901234");  // all 20 bytes, no terminator
  full.lenF002 = 20;
  DynData shortLen = Trade("28", 100, "000003");
  shortLen.lenF002 = 12;  // the stored length cuts the masked text
  DynData negative = Trade("28", 100, "000004");
  negative.lenF002 = -3;
  ASSERT_TRUE(journalfix::Write(gsTRADELOG, {longLen, full, shortLen, negative}));
  std::string text = Build();
  // Every expected card column is 19 wide. A length of 99 still gives the 16 characters and 3
  // blanks, 20 gives 19 digits, 12 gives 622202****** and 7 blanks, and -3 gives blanks only.
  EXPECT_TRUE(bokit::Has(text, L("消费(SALE)       622202******7890   "))) << text;
  EXPECT_TRUE(bokit::Has(text, L("消费(SALE)       6222021234567890123")));
  EXPECT_TRUE(bokit::Has(text, L("消费(SALE)       622202******       ")));
  EXPECT_TRUE(bokit::Has(text, L("消费(SALE)                          ")));
}

TEST_F(TraceReport, NoFirstRecord) {
  // The same string goes through both calls, so the check at the end shows that neither failure
  // wrote to the output.
  std::string text = "unchanged";
  EXPECT_EQ(BuildTraceReport(gsTRADELOG, in_, &text), TRACE_REPORT_NO_RECORD) << "no journal";
  ASSERT_TRUE(testkit::WriteFile(gsTRADELOG, std::string(9000, '1')));
  EXPECT_EQ(BuildTraceReport(gsTRADELOG, in_, &text), TRACE_REPORT_NO_RECORD) << "only a cut record";
  EXPECT_EQ(text, "unchanged");
}

}  // namespace

namespace {

// Builds one record with fixed-width fields and no terminators. The copies read 2 bytes of code
// and 6 of voucher whatever their length, so callers must pass at least that many.
PointsTraceRecord Points(const char* code, unsigned long long fen, const char* voucher, bool voided) {
  PointsTraceRecord r;
  memset(&r, 0, sizeof r);
  memcpy(r.trade_code, code, 2);
  r.void_flag[0] = voided ? '1' : '0';
  memcpy(r.card_no, "6222021234567890", 16);
  char amount[16];
  // Twelve digits with leading zeros: 1000 fen becomes 000000001000 and prints as 10.00. The
  // terminator stays in the local buffer.
  snprintf(amount, sizeof amount, "%012llu", fen);
  memcpy(r.amount, amount, 12);
  memcpy(r.voucher, voucher, 6);
  memcpy(r.casher, "01", 2);
  memcpy(r.batch, "000003", 6);
  return r;
}

TEST_F(TraceReport, OlderPointsJournal) {
  std::string bytes;
  // Code 06 must leave no trace: neither its block nor its 9.99 appears. Code 05 is listed as a
  // refund but has no total line, while 12 is both listed and totalled.
  const PointsTraceRecord recs[] = {Points("02", 1000, "000001", true), Points("03", 1000, "000002", false),
                                    Points("06", 999, "000003", false), Points("12", 500, "000004", false),
                                    Points("05", 200, "000005", false)};
  for (const PointsTraceRecord& r : recs) bytes.append((const char*)&r, sizeof r);
  std::string path = dir_ + "pointslog";
  // The 100 zero bytes after the last whole record must add nothing to the report.
  ASSERT_TRUE(testkit::WriteFile(path, bytes + std::string(100, '\0')));
  in_.merchantEnglishName = "TEST SHOP";
  std::string text;
  ASSERT_EQ(BuildPointsTraceReport(path.c_str(), in_, &text), TRACE_REPORT_OK);
  const std::string rule = "---------------------------------";
  // Hides the file's Amount within this test; the operator is fixed because Points writes 01 into
  // every record.
  auto Amount = [](const char* voucher, const char* amount) {
    char line[80];
    snprintf(line, sizeof line, "  %s  01         RMB:%s\n", voucher, amount);
    return std::string(line);
  };
  // Unlike the other journal's report, the head has a rule under the title and the English name
  // below the merchant's name, and the third total is for recharges.
  std::string want = L("          交易流水表") + L(rule) + L("商户名称:测试商户     ") + L("TEST SHOP") +
                     L("商户号  :898440100000001") + L("终端号  :12345678") + L("批次号  :000003") +
                     L("日期时间:2026-03-15 09:30:00") + L("交易类型     卡号") + L("凭证号  操作员   金额") + L(rule) +
                     L("兑换(SALE)       622202******7890   ") + Amount("000001", "10.00") + L("[已撤消]") + L(rule) +
                     L("撤销(VOID)       622202******7890   ") + Amount("000002", "10.00") + L(rule) +
                     L("加值(RECHARGE)   622202******7890   ") + Amount("000004", "5.00") + L(rule) +
                     L("退货(REFUND)     622202******7890   ") + Amount("000005", "2.00") + L(rule) +
                     L("消费笔数:001 兑换金额:10.00") + L("撤消笔数:001 撤消金额:10.00") + L("充值笔数:001 加值金额:5.00") +
                     L(rule) + L("    ***打印完毕***") + L("        ") + L("        ") + "\x12";
  EXPECT_EQ(text, want);
  EXPECT_EQ(BuildPointsTraceReport((dir_ + "absent").c_str(), in_, &text), TRACE_REPORT_NO_RECORD);
}

}  // namespace
