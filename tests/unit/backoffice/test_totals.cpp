// The daily totals of the journal: which types count where, the fixed totals record, the whole
// figures beyond its widths, and the journals that give no totals.
#include <gtest/gtest.h>

#include <string>

#include "Paths.h"
#include "TradeTotals.h"
#include "bokit.h"
#include "journalfix.h"
#include "testkit.h"

using journalfix::Trade;

namespace {

class Totals : public bokit::Folder {
 protected:
  int Compute(TradeTotals* rec, JournalSums* sums) {
    memset(rec, '#', sizeof *rec);
    return ComputeTotals(rec, sums);
  }
};

std::string Used(const TradeTotals& rec) { return std::string((const char*)&rec, 92); }

TEST_F(Totals, EachTypeCountsInItsCategoryVoidedOrNot) {
  DynData voidedSale = Trade("28", 10000, "000001");
  voidedSale.void_flag = 1;
  ASSERT_TRUE(journalfix::Write(gsTRADELOG, {
                                                voidedSale, Trade("32", 10000, "000002"),  // a sale and its void
                                                Trade("01", 250, "000003"),                // exchange: a sale
                                                Trade("02", 50, "000004"),                 // void of an exchange
                                                Trade("30", 70, "000005"),                 // void of a charge
                                                Trade("10", 3000, "000006"),               // refund
                                                Trade("00", 111, "000007"),                // sign-in
                                                Trade("03", 222, "000008"),                // balance inquiry
                                                Trade("26", 333, "000009"),                // charge
                                                Trade("99", 444, "000010"),                // unknown
                                            }));
  TradeTotals rec;
  JournalSums sums;
  ASSERT_EQ(Compute(&rec, &sums), TOTALS_OK);
  EXPECT_EQ(sums.saleCount, 2);
  EXPECT_EQ(sums.saleFen, 10250u);
  EXPECT_EQ(sums.voidCount, 3);
  EXPECT_EQ(sums.voidFen, 10120u);
  EXPECT_EQ(sums.refundCount, 1);
  EXPECT_EQ(sums.refundFen, 3000u);
  std::string first = "000000010250002000000010120003000000003000001";
  EXPECT_EQ(Used(rec), first + "0" + first + "0");
  EXPECT_EQ(std::string((const char*)&rec + 92, 575 - 92), std::string(575 - 92, '\0'));
}

TEST_F(Totals, FiguresBeyondTheRecordStayWhole) {
  // 1,200 sales of 25,000,000.00 yuan: neither the count nor the sum fits its field.
  std::vector<DynData> sales = journalfix::Many(Trade("28", 2500000000ull, ""), 1200);
  sales.push_back(Trade("10", 99999999999ull, "999999"));
  ASSERT_TRUE(journalfix::Write(gsTRADELOG, sales));
  TradeTotals rec;
  JournalSums sums;
  ASSERT_EQ(Compute(&rec, &sums), TOTALS_OK);
  EXPECT_EQ(sums.saleCount, 1200);
  EXPECT_EQ(sums.saleFen, 3000000000000ull);  // 30,000,000,000.00 yuan, past 12 digits of fen
  EXPECT_EQ(sums.refundFen, 99999999999ull);
  // The record keeps its layout with the lowest digits, and says so in the log.
  EXPECT_EQ(std::string(rec.saleSum, 12), "000000000000");
  EXPECT_EQ(std::string(rec.saleCount, 3), "200");
  EXPECT_EQ(std::string(rec.refundSum, 12), "099999999999");
  std::string log = Log();
  EXPECT_TRUE(bokit::Has(log, "sales sum 3000000000000 does not fit 12 digits")) << log;
  EXPECT_TRUE(bokit::Has(log, "number of sales 1200 does not fit 3 digits"));
}

TEST_F(Totals, SumsPastTheSignedWordAreRight) {
  // Two sales of 21,474,836.47 yuan and one fen more: one past 2^31 fen each.
  ASSERT_TRUE(journalfix::Write(gsTRADELOG, {Trade("28", 2147483647ull, "000001"), Trade("28", 2147483649ull, "000002")}));
  TradeTotals rec;
  JournalSums sums;
  ASSERT_EQ(Compute(&rec, &sums), TOTALS_OK);
  EXPECT_EQ(sums.saleFen, 4294967296ull);
  EXPECT_EQ(std::string(rec.saleSum, 15), "004294967296002");
}

TEST_F(Totals, JournalsThatGiveNoTotals) {
  TradeTotals rec;
  JournalSums sums;
  EXPECT_EQ(Compute(&rec, &sums), TOTALS_NO_JOURNAL) << "no journal";

  ASSERT_TRUE(testkit::WriteFile(gsTRADELOG, ""));
  EXPECT_EQ(Compute(&rec, &sums), TOTALS_EMPTY) << "empty journal";

  ASSERT_TRUE(testkit::WriteFile(gsTRADELOG, std::string(9091, '7')));
  EXPECT_EQ(Compute(&rec, &sums), TOTALS_EMPTY) << "a cut record is no record";

  // A cut last record is left out; the whole ones count.
  ASSERT_TRUE(testkit::WriteFile(gsTRADELOG, journalfix::Bytes({Trade("28", 100, "000001")}) + std::string(500, '\0')));
  ASSERT_EQ(Compute(&rec, &sums), TOTALS_OK);
  EXPECT_EQ(sums.saleCount, 1);

  giMessageType = 3;
  EXPECT_EQ(Compute(&rec, &sums), TOTALS_NO_JOURNAL) << "unknown message format";
  EXPECT_EQ(sums.saleCount, 0);
  EXPECT_TRUE(bokit::Has(Log(), "[ERROR]gszMessageType错误[3]"));
}

}  // namespace
