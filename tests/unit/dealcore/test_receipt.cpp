// receipt.txt as the receipts write it, byte for byte: small templates that use every field code
// for each kind of trade and the settlement, PAPER and the "@@" copy, bad templates, the
// settlement's checkdata.prt, and the fixed layout. tallyroll.dll is bound with giPrintMode 0.
#include <stdio.h>
#include <string.h>
#include <windows.h>

#include <string>
#include <vector>

#include "EngineGlobals.h"
#include "Paths.h"
#include "Receipt.h"
#include "SettleData.h"
#include "engtest.h"
#include "testkit.h"

using engtest::Record;

namespace {

// Every trade code, codes that name nothing, a code that leaves its line out, and literal "%".
const char kTradeTemplate[] =
    "T%1|%2|%3|%4|%5\r\n"
    "N%6|%7|%8|%9|%10|%11\r\n"
    "A%12\r\n"
    "O%14\r\n"
    "R%15 %16\r\n"
    "P%17\r\n"
    "E%13%18%19%28%66%68%0%99999999999|\r\n"
    "X%67 never\r\n"
    "K%9\r\n"
    "L10%|%x|%%|%0005|end%\r\n";

// The brackets make the padding visible: counts take three characters, amounts are padded on the
// right.
const char kSettleTemplate[] =
    "%1 %8\r\n"
    "P%17\r\n"
    "S[%20][%21]\r\n"
    "V[%22][%23]\r\n"
    "F[%24][%25]\r\n"
    "T[%26][%27]\r\n";

// The expected date's month, day and time are fixed, but its year is the current one.
std::string Year() { return testkit::Today().substr(0, 4); }

// Each test gets its own engine directory with both templates and a list of trade names keyed by
// the two-digit trade type. Tests rewrite a template, the settings or the journal, call Trade
// where a trade is needed, and compare receipt.txt as a whole.
class ReceiptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = engtest::UseEngineDir();
    Configure({});
    ASSERT_TRUE(engtest::BindPrinter());
    testkit::WriteFile(dir_ + "transTypelist.dat",
                       "[transcode]\r\n02=兑换撤销\r\n03=余额查询\r\n10=退货\r\n28=消费\r\n30=扣款撤销\r\n32=消费撤销\r\n");
    testkit::WriteFile(gsReceiptFmt, kTradeTemplate);
    testkit::WriteFile(gsReceiptSettleFmt, kSettleTemplate);
  }
  void TearDown() override { engtest::ReleaseLibs(); }
  // Settings only take effect once loaded again, so both steps go together. A failed ASSERT leaves
  // just this helper; the calling test runs on.
  void Configure(const engtest::Settings& s) {
    engtest::WriteSettings(0, s);
    ASSERT_TRUE(engtest::LoadSettings());
  }
  // The trade as the flow holds it when the receipt is written: its reply and its input.
  void Trade(int type) {
    // The amount is in cents: 12345 prints as 123.45.
    dynData = Record(type, "000007", 12345);
    // Clears what an earlier case left before the original voucher number, reference and date are
    // set; these three appear only on voids and refunds.
    memset(&gsInData, 0, sizeof gsInData);
    gsInData.tratype = type;
    strcpy(gsInData.orgno, "000042");
    strcpy(gsInData.old_reference, "998877665544");
    strcpy(gsInData.old_date, "0311");
  }
  std::string Receipt() { return testkit::ReadFile(gsReceiptTxt); }

  std::string dir_;
};

TEST_F(ReceiptTest, TradeReceiptsUseEveryCode) {
  const std::string head = "T测试药房|898440100000001|12345678|0001|6222021234567890123\n";
  auto names = [&](const char* name) {
    return "N" + std::string(name) + "|" + Year() + "-03-15 10:30:45|000001|000007|123456789012|778899\n";
  };
  // The E line's codes all come out empty, yet the line stays, while the X line is left out whole.
  // "%0005" reads as 5 and gives the card number; a "%" without digits behind it is kept as it is.
  const std::string tail = "E|\nK000007\nL10%|%x|%%|6222021234567890123|end%\n";
  // A sale's void (32) and a refund (10) print a minus, the other two voids do not. The balance
  // inquiry has no amount line at all. The O, R and P lines appear only for voids, refunds and
  // reprints; otherwise the whole line goes, its letter included.
  struct Case {
    const char* what;
    int type;
    int reprint;
    std::string body;  // the lines between the names and the tail
  } cases[] = {
      {"sale", 28, 0, names("消费") + "A123.45\n"},
      {"sale reprinted", 28, 1, names("消费") + "A123.45\nP重打印\n"},
      {"void of a sale", 32, 0, names("消费撤销") + "A-123.45\nO000042\n"},
      {"void of an exchange", 2, 0, names("兑换撤销") + "A123.45\nO000042\n"},
      {"void of a charge", 30, 0, names("扣款撤销") + "A123.45\nO000042\n"},
      {"refund", 10, 0, names("退货") + "A-123.45\nR998877665544 0311\n"},
      {"balance inquiry", 3, 0, names("余额查询")},
      {"a type the list lacks", 26, 0, names("错误") + "A123.45\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Trade(c.type);
    EXPECT_EQ(PrintTemplateReceipt(c.reprint, RECEIPT_TRADE), 0);
    EXPECT_EQ(Receipt(), head + c.body + tail);
  }
  EXPECT_FALSE(testkit::Exists(dir_ + "checkdata.prt"));
  std::string logs = engtest::Logs();
  // The log gets the line with the card number masked: 6 digits, 9 stars and 4 digits for the 19.
  // The receipt itself carries it in full.
  EXPECT_NE(logs.find("fpReceipFmt = T测试药房|898440100000001|12345678|0001|622202*********0123"),
            std::string::npos);
  EXPECT_EQ(logs.find(engtest::kCard), std::string::npos);
}

TEST_F(ReceiptTest, TheSettlementReceiptReadsTheJournalsSums) {
  // Sales 10.00 + 23.45 = 33.45, less the void of 5.00 and the refund of 3.00, leave 25.45. The
  // balance inquiry is in the journal but not counted, so the total is 4 and not 5.
  engtest::WriteJournal({Record(28, "000001", 1000), Record(28, "000002", 2345), Record(32, "000003", 500),
                         Record(10, "000004", 300), Record(3, "000005", 0)});
  Trade(4);
  EXPECT_EQ(PrintTemplateReceipt(0, RECEIPT_SETTLE), 0);
  std::string expected =
      "测试药房 000001\n"
      "S[2  ][ 33.45       ]\n"
      "V[1  ][-5.00        ]\n"
      "F[1  ][-3.00        ]\n"
      "T[4  ][ 25.45       ]\n";
  EXPECT_EQ(Receipt(), expected);
  EXPECT_EQ(testkit::ReadFile(dir_ + "checkdata.prt"), expected);

  // A reprint of it says so and leaves checkdata.prt alone; a net below zero keeps its sign.
  engtest::WriteJournal({Record(28, "000001", 100), Record(10, "000002", 123456)});
  // 1.00 - 1234.56 = -1233.56. The void sum has its minus even at zero. A net that is not negative
  // has a blank in the sign's place and takes 13 characters; a negative one takes 12.
  EXPECT_EQ(PrintTemplateReceipt(1, RECEIPT_SETTLE), 0);
  EXPECT_EQ(Receipt(),
            "测试药房 000001\n"
            "P重打印\n"
            "S[1  ][ 1.00        ]\n"
            "V[0  ][-0.00        ]\n"
            "F[1  ][-1234.56     ]\n"
            "T[2  ][-1233.56    ]\n");
  EXPECT_EQ(testkit::ReadFile(dir_ + "checkdata.prt"), expected);
}

// An empty journal and a missing one both give -1, and this is found out before receipt.txt is
// opened: its old content survives.
TEST_F(ReceiptTest, NoSumsNoSettlementReceipt) {
  testkit::WriteFile(gsReceiptTxt, "before");
  testkit::WriteFile(gsTRADELOG, "");
  EXPECT_EQ(PrintTemplateReceipt(0, RECEIPT_SETTLE), -1);
  DeleteFileA(gsTRADELOG);
  EXPECT_EQ(PrintTemplateReceipt(0, RECEIPT_SETTLE), -1);
  EXPECT_EQ(Receipt(), "before");
  EXPECT_FALSE(testkit::Exists(dir_ + "checkdata.prt"));
}

TEST_F(ReceiptTest, PaperOneEndsAtTheCopyMark) {
  testkit::WriteFile(gsReceiptFmt, "A%9\r\n@@ copy two\r\nB%9\r\n##\r\nC\r\n");
  // A value that starts with 1, after blanks or with more digits behind it, stops the receipt at
  // the "@@" line. With 2 or no key the second copy follows, without the "@@" line itself, and
  // "##" ends the template, so C is never written.
  struct Case {
    const char* paper;  // empty: the key is missing
    const char* receipt;
  } cases[] = {
      {"1", "A000007\n"}, {" 1", "A000007\n"}, {"2", "A000007\nB000007\n"}, {"", "A000007\nB000007\n"},
      {"12", "A000007\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("PAPER=") + c.paper);
    Configure({{"PAPER", c.paper}});
    Trade(28);
    EXPECT_EQ(PrintTemplateReceipt(0, RECEIPT_TRADE), 0);
    EXPECT_EQ(Receipt(), c.receipt);
  }
}

TEST_F(ReceiptTest, BadTemplatesStillGiveAReceipt) {
  std::string longName(200, 'M');
  // Template lines are read in pieces of at most 99 bytes and each piece ends as a line of its
  // own: 300 = 3 x 99 + 3 gives four lines. That limit holds for the template, not the result:
  // "%1%1" grows from 4 characters to 400.
  struct Case {
    const char* what;
    std::string fmt;
    std::string receipt;
  } cases[] = {
      {"empty", "", ""},
      {"line feeds only", "a%9\nb\n\n", "a000007\nb\n\n"},
      {"no line end at the end", "a%9", "a000007\n"},
      {"a carriage return inside a line stays", "a\rb\r\n", "a\rb\n"},
      {"300-byte line in pieces of 99", std::string(300, 'x') + "\r\n",
       std::string(99, 'x') + "\n" + std::string(99, 'x') + "\n" + std::string(99, 'x') + "\n" + "xxx\n"},
      {"a code of many digits", "[%99999999999]\r\n", "[]\n"},
      {"a final percent", "ends in %", "ends in %\n"},
      {"a line grows past its template", "%1%1\r\n", longName + longName + "\n"},
  };
  Configure({{"MCHT_NAME", longName}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testkit::WriteFile(gsReceiptFmt, c.fmt);
    Trade(28);
    EXPECT_EQ(PrintTemplateReceipt(0, RECEIPT_TRADE), 0);
    EXPECT_EQ(Receipt(), c.receipt);
  }
}

TEST_F(ReceiptTest, MissingFilesAroundTheReceipt) {
  Trade(28);
  // No trade names: "错误".
  DeleteFileA((dir_ + "transTypelist.dat").c_str());
  testkit::WriteFile(gsReceiptFmt, "%6\r\n");
  EXPECT_EQ(PrintTemplateReceipt(0, RECEIPT_TRADE), 0);
  EXPECT_EQ(Receipt(), "错误\n");
  // No template: its complaint, the receipt still counts as made.
  DeleteFileA(gsReceiptFmt);
  EXPECT_EQ(PrintTemplateReceipt(0, RECEIPT_TRADE), 0);
  EXPECT_EQ(Receipt(), "打印格式文件[" + std::string(gsReceiptFmt) + "]不存在,请检查\n");
  // Without journal sums the settlement receipt would stop at -1 before it came to the missing
  // template.
  engtest::WriteJournal({Record(28, "000001", 100)});
  DeleteFileA(gsReceiptSettleFmt);
  EXPECT_EQ(PrintTemplateReceipt(0, RECEIPT_SETTLE), 0);
  EXPECT_EQ(Receipt(), "打印格式文件[" + std::string(gsReceiptSettleFmt) + "]不存在,请检查\n");
  // The complaint counts as a receipt, result 0, but it is not copied to checkdata.prt.
  EXPECT_FALSE(testkit::Exists(dir_ + "checkdata.prt"));
  // receipt.txt cannot be made.
  DeleteFileA(gsReceiptTxt);
  // A directory under the receipt's name keeps the file from being created, for both kinds of
  // receipt.
  ASSERT_TRUE(CreateDirectoryA(gsReceiptTxt, nullptr));
  EXPECT_EQ(PrintTemplateReceipt(0, RECEIPT_TRADE), -1);
  EXPECT_EQ(WriteFixedReceipt(0), -1);
  RemoveDirectoryA(gsReceiptTxt);
}

// ---- fixed layout ---------------------------------------------------------------------------

std::string FixedCopy(const std::string& trade, const std::string& bank, const std::string& f63Lines,
                      const std::string& reprintLines, const std::string& tailLines) {
  // Builds one copy of the fixed layout. Lines end in CR LF here, where the template receipts have
  // a bare line feed, and an empty line is two blanks.
  std::string s;
  for (int i = 0; i < 6; ++i) s += "  \r\n";
  s += "测试药房\r\nTest Pharmacy\r\n   898440100000001\r\n  \r\n  \r\n";
  s += "   12345678     0001    \r\n  \r\n";
  s += "6222021234567890123\r\n  \r\n";
  s += "  " + bank + "\r\n  \r\n";
  s += trade + "\r\n  \r\n";
  s += "  000001    000007\r\n  \r\n";
  s += "654321 123456789012\r\n  \r\n";
  s += Year() + "-03-15 10:30:45 \r\n  \r\n";
  s += f63Lines;
  s += "   RMB:123.45\r\n  \r\n";
  s += reprintLines + tailLines;
  return s;
}

TEST_F(ReceiptTest, TheFixedLayoutIsWrittenInTextMode) {
  testkit::WriteFile(gsBankListIni, "[CARDBANK]\r\n0102=测试银行甲乙丙丁\r\n");
  // "CUP" is dropped and the other 47 characters are split into lines of 20, 20 and 7. With
  // nothing behind "CUP" the three lines are still there, blank.
  std::string f63 = "CUP" + std::string(20, 'a') + std::string(20, 'b') + "ccccccc";
  const std::string blank2 = "  \r\n  \r\n";
  // The trade name comes from resF000, not from gsInData.tratype, which is 28 throughout; "28"
  // itself has no name here and gives "错误". A reprint puts its mark in place of two blank lines.
  // Voids add the original voucher number from orgno, refunds the reference and reprint_no. PAPER
  // 2 writes the whole layout twice.
  struct Case {
    const char* what;
    const char* resF000;
    const char* paper;
    int reprint;
    std::string f63;
    std::string trade, lines63, reprintLines, tail;
    int copies;
  } cases[] = {
      {"sale record (01)", "01", "1", 0, "CUP", "  消费(SALE)   \x5A\x5A\x5A\x5A", "  \r\n  \r\n  \r\n", blank2,
       blank2, 1},
      {"void (02), two copies", "02", "2", 0, f63, "  撤销(VOID)   \x5A\x5A\x5A\x5A",
       "  " + std::string(20, 'a') + "\r\n  " + std::string(20, 'b') + "\r\n  ccccccc\r\n", blank2,
       "  原凭证号:000042\r\n" + blank2, 2},
      {"refund (10) reprinted", "10", "1", 1, "CUP", "  退货(REFUND) \x5A\x5A\x5A\x5A", "  \r\n  \r\n  \r\n",
       " ****重打印****\r\n", "  原系统参考号:998877665544\r\n  原凭证号:000005\r\n", 1},
      {"today's sale type", "28", "1", 0, "CUP", "  错误         \x5A\x5A\x5A\x5A", "  \r\n  \r\n  \r\n", blank2,
       blank2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Configure({{"PAPER", c.paper}});
    Trade(28);
    memcpy(dynData.resF000, c.resF000, 2);
    memcpy(dynData.resF014, "\x5A\x5A\x5A\x5A", 4);  // "0000" as stored
    dynData.lenF063 = (int)c.f63.size();
    memset(dynData.resF063, 0, sizeof dynData.resF063);
    memcpy(dynData.resF063, c.f63.data(), c.f63.size());
    strcpy(gsInData.reprint_no, "000005");
    EXPECT_EQ(WriteFixedReceipt(c.reprint), 0);
    // The listed name has eight characters; the receipt keeps the first six.
    std::string one = FixedCopy(c.trade, "测试银行甲乙", c.lines63, c.reprintLines, c.tail);
    EXPECT_EQ(Receipt(), c.copies == 1 ? one : one + one);
  }
}

TEST_F(ReceiptTest, TheFixedLayoutNamesAnUnlistedBankByItsCode) {
  Trade(28);
  memcpy(dynData.resF000, "01", 2);
  // First there is no bank list, then one without an entry for 0102. Both fall back to the same
  // text followed by the code.
  for (bool withList : {false, true}) {
    SCOPED_TRACE(withList);
    if (withList) testkit::WriteFile(gsBankListIni, "[CARDBANK]\r\n9901=某银行\r\n");
    EXPECT_EQ(WriteFixedReceipt(0), 0);
    EXPECT_NE(Receipt().find("\r\n  其它银行0102\r\n"), std::string::npos);
  }
}

}  // namespace
