// The journal and the daily totals on the display: the fourteen columns of each record, the
// masking, the message formats that show no type, and the two prints through tallyroll.dll to a
// parallel-port double, with the result boxes of the prints that cannot be made.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "BackOfficeIds.h"
#include "bohost.h"
#include "journalfix.h"
#include "tallytest.h"
#include "testkit.h"

using journalfix::Put;
using journalfix::Trade;

namespace {

const char kJournalCaption[] = "操作流水查询结果";
const char kTotalsCaption[] = "统计信息";
// One name for the mapping, the clean-up and the reading back, which must all mean the same port.
const char kLpt[] = "lpt1";

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Sale 100.00 (voided), its void, a refund of 30.00, a balance inquiry, and one record of every
// other type the list names, each with its own voucher number.
std::vector<DynData> Day() {
  // Amounts are in fen: 10000 is 100.00 and 3000 is 30.00. The flag is set on the sale alone, so
  // it is the one record listed as voided.
  DynData sale = Trade("28", 10000, "000001");
  sale.void_flag = 1;
  std::vector<DynData> day = {sale, Trade("32", 10000, "000002"), Trade("10", 3000, "000003"), Trade("03", 0, "000004")};
  const char* others[] = {"00", "01", "02", "26", "30", "07"};
  // Goes on from the four vouchers above, so the six others get 000005 to 000010 and the day holds
  // ten records. The order matters: tests index the rows by it and cut the day to its first four.
  int voucher = 5;
  for (const char* type : others) {
    char v[8];
    snprintf(v, sizeof v, "%06d", voucher++);
    day.push_back(Trade(type, 500, v));
  }
  return day;
}

// Holds the settings and the printer double for the journal tests and, through Totals, for those
// of the sums. A test writes its tradelog first, then opens the dialog, sends keys and ends with
// Finish.
class Journal : public bohost::Dialogs {
 protected:
  void SetUp() override {
    bohost::Dialogs::SetUp();
    // The masking keeps 6 digits on the left and 4 on the right, so 6222021234567890 shows as
    // 622202******7890. The blanks around the merchant name are deliberate: the receipt must start
    // the name right after its label.
    WriteSettings({"STAR_CARD=1", "LEFT_STAR_CARD=6", "RIGHT_STAR_CARD=4", "MCHT_NAME=  测试商户  ",
                   "MCHT_ID=898440100000001", "TERM_ID=12345678", "giPrintLeft=3", "giPrintThreeRows=2",
                   "giPrintMode=1", "giPrintLPT=1"});
  }
  void TearDown() override {
    // Ports are released before the base class clears up, and only those that WithPrinter did map.
    for (const auto& d : mapped_) peer_.Command("unmap " + d);
    bohost::Dialogs::TearDown();
  }
  // Gives a test both things a print needs, the port double and tallyroll.dll in the program's
  // folder. A test that leaves it out gets the box about the failed load. The port is noted for
  // TearDown only after the mapping has succeeded.
  void WithPrinter() {
    ASSERT_TRUE(peer_.Ok()) << peer_.Error();
    ASSERT_EQ(peer_.Command(std::string("lpt ") + kLpt), "");
    mapped_.push_back(kLpt);
    ASSERT_TRUE(CopyFileA((tallytest::ProgramDir() + "tallyroll.dll").c_str(), (Dir() + "tallyroll.dll").c_str(), FALSE));
  }
  // Gives nullptr if the dialog did not come up, so callers can assert on the list alone.
  HWND OpenJournal() {
    HWND dlg = Start("trace", kJournalCaption);
    HWND list = Item(IDC_TRACE_LIST);
    EXPECT_NE(list, nullptr);
    return dlg ? list : nullptr;
  }
  // The receipt.txt a print must write: the lines of the journal list or the summary of the
  // fixture, after the margin of giPrintLeft 3, with the time of the print in its place.
  static std::string L(const std::string& s) { return "  " + s + "\r\n"; }
  // The time of printing cannot be known beforehand, so it is copied from the receipt: 19
  // characters after the label, whose four two-byte characters and colon make the 9 skipped. If
  // the label is missing the time stays empty, and the comparison then fails on the label.
  static std::string Heading(const char* title, const std::string& written) {
    size_t at = written.find("日期时间:");
    std::string when = at == std::string::npos ? "" : written.substr(at + 9, 19);
    return L(std::string("          ") + title) + L("--------------------------------") + L("商户名称:测试商户     ") +
           L("商户号  :898440100000001") + L("终端号  :12345678") + L("批次号  :000007") + L("日期时间:" + when);
  }
  // The three lines of sums come ready-made from the caller. The last byte, 0x12, stands outside L
  // because it has neither margin nor line end.
  static std::string Closing(const char* sales, const char* voids, const char* refunds) {
    return L(sales) + L(voids) + L(refunds) + L("--------------------------------") + L("    ***打印完毕***") +
           L("        ") + L("        ") + "\x12";
  }

  tallytest::Peer peer_;
  std::vector<std::string> mapped_;
};

TEST_F(Journal, EveryRecordInFourteenColumns) {
  ASSERT_TRUE(journalfix::Write(Dir() + "tradelog", Day()));
  HWND list = OpenJournal();
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(IsZoomed(dlg_)) << "shown maximised";
  Sleep(1000);
  uidriver::SaveScreenshot(uidriver::ShotPath("journal").c_str());
  struct Column {
    const char* heading;
    const char* align;
    int width;
  } columns[] = {
      {"商户代码", "center", 120}, {"终端号", "center", 70},   {"操作员号", "left", 60},   {"交易流水号", "left", 75},
      {"发卡机构", "center", 70},  {"交易类型", "center", 60}, {"状态", "left", 50},       {"主账号", "center", 150},
      {"交易金额", "right", 80},   {"交易日期", "center", 70}, {"交易时间", "center", 70}, {"批次号", "center", 60},
      {"系统参考号", "center", 100}, {"凭证号", "center", 70},
  };
  // Asserted before the loops, which read columns 0 to 13.
  ASSERT_EQ(uidriver::ListColumnCount(list), 14);
  for (int c = 0; c < 14; ++c) {
    uidriver::ListColumnInfo info;
    ASSERT_TRUE(uidriver::ListColumn(list, c, &info));
    EXPECT_EQ(info.heading, columns[c].heading);
    EXPECT_EQ(info.width, columns[c].width) << columns[c].heading;
    // The table names the alignments in words; what is neither left nor right counts as centred.
    int want = std::string(columns[c].align) == "left" ? LVCFMT_LEFT : std::string(columns[c].align) == "right" ? LVCFMT_RIGHT : LVCFMT_CENTER;
    EXPECT_EQ(info.format, want) << columns[c].heading;
  }
  // The first sale in full. The issuer keeps its padding to eight characters, the card number is
  // masked, and the amount is given in yuan.
  const char* sale[] = {"898440100000001", "12345678", "01",     "100001",   "0102    ", "消费",         "已撤销",
                        "622202******7890", "100.00", "0315", "103045", "000007", "123456789012", "000001"};
  for (int c = 0; c < 14; ++c) EXPECT_EQ(uidriver::ListCell(list, 0, c), sale[c]) << "column " << c;
  // Three of the fourteen columns for each record of Day, in its order. A balance inquiry shows no
  // amount, and type 07, which has no name of its own, shows as "其它07".
  struct Row {
    const char* type;
    const char* state;
    const char* amount;
  } rows[] = {{"消费", "已撤销", "100.00"},    {"消费撤销", "正常", "100.00"}, {"退货", "正常", "30.00"},
              {"查余", "正常", ""},            {"签到", "正常", "5.00"},      {"积分兑换", "正常", "5.00"},
              {"积分兑换撤销", "正常", "5.00"}, {"积分加值", "正常", "5.00"},  {"积分加值撤销", "正常", "5.00"},
              {"其它07", "正常", "5.00"}};
  ASSERT_EQ(uidriver::ListRowCount(list), 10);
  for (int r = 0; r < 10; ++r) {
    EXPECT_EQ(uidriver::ListCell(list, r, 5), rows[r].type) << r;
    EXPECT_EQ(uidriver::ListCell(list, r, 6), rows[r].state) << r;
    EXPECT_EQ(uidriver::ListCell(list, r, 8), rows[r].amount) << r;
  }
  // Enter does nothing; Esc closes.
  Press(VK_RETURN);
  // Time for a wrong close to happen; without it the check could pass before Enter was handled.
  Sleep(200);
  EXPECT_TRUE(uidriver::IsVisible(dlg_));
  Press(VK_ESCAPE);
  ASSERT_TRUE(Finish());
  EXPECT_EQ(Result(), IDCANCEL);
}

TEST_F(Journal, UnknownFormatMissingAndCutJournals) {
  // Replaces the fixture's settings, so the masking values are gone too and the card number is
  // expected whole.
  WriteSettings({"MESSAGE_TYPE=3", "giPrintMode=1"});
  // One complete record, then 4,000 zero bytes that are too few for another. Exactly one row must
  // come of it.
  std::string cut = journalfix::Bytes({Trade("28", 10000, "000001")}) + std::string(4000, '\0');
  WriteFile("tradelog", cut);
  HWND list = OpenJournal();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(uidriver::ListRowCount(list), 1) << "the cut record is left out";
  // With an unknown format the row still appears, but its type is blank and its amount is a bare
  // "0.".
  EXPECT_EQ(uidriver::ListCell(list, 0, 5), "");
  EXPECT_EQ(uidriver::ListCell(list, 0, 8), "0.");
  EXPECT_EQ(uidriver::ListCell(list, 0, 7), "6222021234567890") << "no masking settings: shown whole";
  // The print key only logs.
  Press('1');
  // Neither a success nor a failure box may appear. The second wait can be short, because the
  // first has already given the print half a second.
  EXPECT_EQ(bohost::WaitDialog("提示", 500), nullptr);
  EXPECT_EQ(bohost::WaitDialog("警告", 100), nullptr);
  Press(VK_ESCAPE);
  ASSERT_TRUE(Finish());
  std::string log = Log();
  EXPECT_TRUE(Has(log, "[ERROR]gszMessageType错误[3]")) << log;
  EXPECT_TRUE(Has(log, "[ERROR]getstarcard(): No Found STAR_CARD"));
  EXPECT_FALSE(Exists("receipt.txt"));

  // A journal that does not exist opens as an empty list, without any error box.
  DeleteFileA((Dir() + "tradelog").c_str());
  WriteSettings({});
  list = OpenJournal();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(uidriver::ListRowCount(list), 0);
  Press(VK_ESCAPE);
  ASSERT_TRUE(Finish());
}

TEST_F(Journal, KeyOnePrintsTheJournalList) {
  WithPrinter();
  std::vector<DynData> day = Day();
  // Keeps the sale, its void, the refund and the inquiry, so the receipt has one record for each
  // sum and one that belongs to none.
  day.resize(4);
  ASSERT_TRUE(journalfix::Write(Dir() + "tradelog", day));
  ASSERT_NE(OpenJournal(), nullptr);
  Press(VK_NUMPAD1);
  bohost::Box box;
  ASSERT_TRUE(TakeBox("提示", &box));
  EXPECT_EQ(box.text, "流水文件打印成功");
  // Read only after the box has been taken, as the box tells that the print is over and the file
  // complete.
  std::string written = ReadFile("receipt.txt");
  // The line with voucher, operator and amount under each record. It brings its own two blanks of
  // margin and so does not go through L.
  auto Amount = [](const char* voucher, const char* amount) {
    char line[80];
    snprintf(line, sizeof line, "  %s  01         RMB:%s\r\n", voucher, amount);
    return std::string(line);
  };
  // The voided sale has an extra line "[已撤消]", which its void does not. The inquiry prints 0.00
  // here, though the list on the display leaves its amount blank, and it enters none of the three
  // sums.
  std::string want = Heading("交易流水表", written) + L("交易类型     卡号") + L("凭证号  操作员   金额") +
                     L("--------------------------------") + L("消费(SALE)       622202******7890   ") +
                     Amount("000001", "100.00") + L("[已撤消]") + L("--------------------------------") +
                     L("消费撤销(VOID)   622202******7890   ") + Amount("000002", "100.00") +
                     L("--------------------------------") + L("退货(REFUND)     622202******7890   ") +
                     Amount("000003", "30.00") + L("--------------------------------") +
                     L("查询(INQ)        622202******7890   ") + Amount("000004", "0.00") +
                     L("--------------------------------") +
                     Closing("消费笔数:001 消费金额:100.00", "撤消笔数:001 撤消金额:100.00", "退货笔数:001 退货金额:30.00");
  EXPECT_EQ(written, want) << testkit::Hex(written);
  // The port must have received the very bytes of receipt.txt, the closing control byte included.
  EXPECT_EQ(peer_.Take(kLpt, want.size()), want) << "the printer got the receipt";
  Press(VK_ESCAPE);
  ASSERT_TRUE(Finish());
}

TEST_F(Journal, PrintsThatCannotBeMade) {
  ASSERT_TRUE(journalfix::Write(Dir() + "tradelog", Day()));
  // A marker text: finding it unchanged later proves that none of the refused prints wrote the
  // file.
  WriteFile("receipt.txt", "the engine's last receipt\r\n");
  // No tallyroll.dll in the folder.
  ASSERT_NE(OpenJournal(), nullptr);
  Press('1');
  bohost::Box box;
  ASSERT_TRUE(TakeBox("警告", &box));
  EXPECT_EQ(box.text, "流水文件打印失败(加载Yrn_Print.dll失败)");
  EXPECT_TRUE(uidriver::IsVisible(dlg_)) << "the journal goes on";
  Press(VK_ESCAPE);
  ASSERT_TRUE(Finish());
  EXPECT_TRUE(Has(Log(), "[ERROR]流水文件打印失败(加载Yrn_Print.dll失败)[-1]"));

  // No MCHT_ID: refused before receipt.txt is touched.
  WithPrinter();
  WriteSettings({"TERM_ID=12345678", "giPrintMode=1"});
  ASSERT_NE(OpenJournal(), nullptr);
  Press('1');
  ASSERT_TRUE(TakeBox("警告", &box));
  EXPECT_EQ(box.text, "流水文件打印失败(读取配置文件pos.ini失败)");
  EXPECT_EQ(ReadFile("receipt.txt"), "the engine's last receipt\r\n");
  Press(VK_ESCAPE);
  ASSERT_TRUE(Finish());

  // An empty journal.
  WriteSettings({"MCHT_ID=898440100000001", "TERM_ID=12345678", "giPrintMode=1"});
  // A file of no bytes, unlike a missing one. The answer is a plain notice under "提示", not a
  // warning.
  WriteFile("tradelog", "");
  ASSERT_NE(OpenJournal(), nullptr);
  Press('1');
  ASSERT_TRUE(TakeBox("提示", &box));
  EXPECT_EQ(box.text, "无交易数");
  Press(VK_ESCAPE);
  ASSERT_TRUE(Finish());
  EXPECT_EQ(ReadFile("receipt.txt"), "the engine's last receipt\r\n");
  // Covers the whole test: had any of the attempts reached the port, its bytes would be found
  // here.
  EXPECT_EQ(peer_.Take(kLpt), "") << "nothing printed";
}

// Derives from Journal for its settings, printer and receipt helpers; only the dialog differs.
class Totals : public Journal {
 protected:
  HWND OpenTotals() { return Start("sum", kTotalsCaption); }
  // Takes a reference to an array of exactly six, so a list of another length does not compile.
  // The order is count, then sum, for sales, voids and refunds.
  void ExpectFields(const char* const (&want)[6]) {
    const int ids[6] = {IDC_SUM_SALE_COUNT, IDC_SUM_SALE_SUM,    IDC_SUM_VOID_COUNT,
                        IDC_SUM_VOID_SUM,   IDC_SUM_REFUND_COUNT, IDC_SUM_REFUND_SUM};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(Text(ids[i]), want[i]) << ids[i];
  }
};

TEST_F(Totals, SaleAndItsVoid) {
  // The inquiry in third place must change no field: the totals stay at one sale and one void.
  DynData sale = Trade("28", 10000, "000001");
  sale.void_flag = 1;
  ASSERT_TRUE(journalfix::Write(Dir() + "tradelog", {sale, Trade("32", 10000, "000002"), Trade("03", 0, "000003")}));
  ASSERT_NE(OpenTotals(), nullptr);
  Shot(dlg_, "totals");
  const char* const want[6] = {"001", "100.00", "001", "100.00", "000", "0.00"};
  ExpectFields(want);
  // The captions begin with the digit of the key that does the same: 1 prints and 2 leaves.
  EXPECT_EQ(Text(IDC_SUM_PRINT), "01打    印");
  EXPECT_EQ(Text(IDCANCEL), "02退     出");
  Press(VK_RETURN);
  Sleep(200);
  EXPECT_TRUE(uidriver::IsVisible(dlg_)) << "Enter does nothing";
  Press('2');
  ASSERT_TRUE(Finish());
  EXPECT_EQ(Result(), IDCANCEL);
}

TEST_F(Totals, ManyRecordsCountWholeAndPrintTheFirst999) {
  WithPrinter();
  // 1,200 sales of 25,000,000.00 yuan: past 3 digits of count and a 32-bit number of fen.
  ASSERT_TRUE(journalfix::Write(Dir() + "tradelog", journalfix::Many(Trade("28", 2500000000ull, ""), 1200)));
  ASSERT_NE(OpenTotals(), nullptr);
  // 1,200 times 25,000,000.00 is 30,000,000,000.00. The display shows the count with all four
  // digits, and three digits are only its least width, as "000" shows.
  const char* const want[6] = {"1200", "30000000000.00", "000", "0.00", "000", "0.00"};
  ExpectFields(want);
  ASSERT_TRUE(uidriver::Click(Item(IDC_SUM_PRINT)));
  bohost::Box box;
  ASSERT_TRUE(TakeBox("提示", &box));
  EXPECT_EQ(box.text, "当日合计打印成功");
  std::string written = ReadFile("receipt.txt");
  // The receipt stops at 999 records, and its sum covers just those: 999 times 25,000,000.00 is
  // 24,975,000,000.00.
  std::string summary = Heading("交易汇总表", written) + L("--------------------------------") +
                        Closing("消费笔数:999 消费金额:24975000000.00", "撤消笔数:000 撤消金额:0.00", "退货笔数:000 退货金额:0.00");
  EXPECT_EQ(written, summary);
  EXPECT_EQ(peer_.Take(kLpt, summary.size()), summary);
  // The key 1 prints the same again.
  Press('1');
  ASSERT_TRUE(TakeBox("提示", &box));
  // Only the length is compared, since the time in the heading may have moved on between the two
  // prints.
  EXPECT_EQ(peer_.Take(kLpt, summary.size()).size(), summary.size());
  Press(VK_NUMPAD2);
  ASSERT_TRUE(Finish());
}

TEST_F(Totals, NoTotals) {
  // No journal: the fields stay empty and the print says there is nothing.
  ASSERT_NE(OpenTotals(), nullptr);
  // Without a journal the fields are blank, which differs from the "000" and "0.00" of a journal
  // that merely lacks such records.
  const char* const empty[6] = {"", "", "", "", "", ""};
  ExpectFields(empty);
  Press('1');
  bohost::Box box;
  ASSERT_TRUE(TakeBox("警告", &box));
  EXPECT_EQ(box.text, "当日合计打印失败(加载Yrn_Print.dll失败)") << "no tallyroll.dll either";
  Press('2');
  ASSERT_TRUE(Finish());

  WriteSettings({"MESSAGE_TYPE=3"});
  // The journal holds a valid sale, so the empty fields that follow are due to the unknown format
  // alone.
  ASSERT_TRUE(journalfix::Write(Dir() + "tradelog", {Trade("28", 100, "000001")}));
  ASSERT_NE(OpenTotals(), nullptr);
  ExpectFields(empty);
  Press('1');
  EXPECT_EQ(bohost::WaitDialog("警告", 500), nullptr) << "an unknown format prints nothing";
  Press('2');
  ASSERT_TRUE(Finish());
  EXPECT_TRUE(Has(Log(), "[ERROR]gszMessageType错误[3]"));
}

}  // namespace
