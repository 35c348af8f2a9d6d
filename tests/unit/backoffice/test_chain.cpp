// The back office over the real chain: a consume and its void through routegate.dll, the engine,
// the PIN pad and printer libraries against the test acquirer host, then the journal, the totals
// and the parameter print of the same program folder, printing through tallyroll.dll to the
// parallel-port double.
#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <sstream>
#include <string>

#include "BackOfficeIds.h"
#include "EngineRecords.h"
#include "Secrets.h"
#include "hostsim.h"
#include "rgkit.h"
#include "svckit.h"
#include "tallytest.h"
#include "testkit.h"
#include "uidriver.h"

using namespace rglayout;

namespace {

// Sends a consume and its void through the real libraries against a simulated acquirer, then opens
// the back office's journal, totals and management dialogs on the same program folder. The fixture
// prepares the folder, the host and the printer port for each test, while the host service and the
// stored key last for the whole suite. The dialogs depend on the journal file the two trades leave
// behind, so the trades must finish first. Prints are compared between receipt.txt and the bytes
// that reached the port.
const char kCard16[] = "6222021234567890";
const char kLpt[] = "lpt1";
const DWORD kAppear = 30000;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The shipped setbench.ini with TERMINF's keys changed or added.
std::string ShippedSettings(std::map<std::string, std::string> changes) {
  std::istringstream in(testkit::ReadFile(svckit::ProgramFile("setbench.ini")));
  std::string line, out;
  bool terminf = false;
  // Appends the changes that matched no existing key. Clearing the map keeps them from being
  // written twice.
  auto rest = [&]() {
    for (auto& kv : changes) out += kv.first + "=" + kv.second + "\r\n";
    changes.clear();
  };
  while (std::getline(in, line)) {
    // getline leaves the CR of a CR LF file on the line; it is dropped so that the header
    // comparison works and the output does not get two.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == '[') {
      // A new header ends the section, so leftover keys go out before it and still belong to
      // TERMINF.
      if (terminf) rest();
      terminf = line == "[TERMINF]";
    } else if (terminf) {
      auto it = changes.find(line.substr(0, line.find('=')));
      if (it != changes.end()) {
        line = it->first + "=" + it->second;
        // Whatever is still in the map at the section's end is a key the file lacked. With
        // TIME_OUT=5, an existing TIME_OUT line is replaced in place; otherwise the line is added
        // at the end.
        changes.erase(it);
      }
    }
    out += line + "\r\n";
  }
  // Covers TERMINF being the last section, where no further header triggers the append.
  if (terminf) rest();
  return out;
}

// One run of the back-office host inside the program folder, and its report.
class HostIn {
 public:
  HostIn(const std::string& dir, const std::string& what, const char* caption) : dir_(dir) {
    std::string cmd = "\"" + dir + "backofficehost.exe\" " + what + " \"--out=" + dir + "result.txt\"";
    // Removes the report of an earlier run, so an old result cannot pass for this one's.
    DeleteFileA((dir + "result.txt").c_str());
    process_ = uidriver::Start(cmd.c_str());
    // Null both when the process did not start and when its dialog did not appear in time, so
    // tests check dlg before using it.
    dlg = process_ ? uidriver::WaitWindowOf(process_, "#32770", caption, kAppear) : nullptr;
  }
  // Also runs when a failed ASSERT leaves the test early, so the host does not outlive its block.
  ~HostIn() { uidriver::Stop(process_); }
  HWND Item(int id) const { return uidriver::Control(dlg, id); }
  void Press(UINT vk) {
    // Keys go to the focused control, as they would from a keyboard, and to the dialog itself if
    // no focus shows up within five seconds.
    HWND focus = uidriver::WaitFocusWithin(dlg, 5000);
    uidriver::Key(focus ? focus : dlg, vk);
  }
  bool Finish() {
    DWORD code = 0;
    return uidriver::WaitExit(process_, kAppear, &code);
  }
  HWND dlg;

 private:
  std::string dir_;
  HANDLE process_;
};

// A message box with the caption: its text, closed with OK.
std::string TakeBox(const char* caption) {
  HWND box = uidriver::WaitWindow("#32770", caption, kAppear);
  // Returned as text, so the caller's comparison fails with a readable message.
  if (!box) return "<no box>";
  HWND text = uidriver::Control(box, 0xFFFF);
  // The box can be found before its static (id 0xFFFF) has its text, so reading at once could give
  // an empty string.
  uidriver::WaitUntil([&] { return !uidriver::Text(text).empty(); }, 5000);
  std::string t = uidriver::Text(text);
  uidriver::PressButton(uidriver::Control(box, IDOK));
  // Until the box is gone it holds the focus, and the next key meant for the dialog could be lost.
  uidriver::WaitGone(box, 5000);
  return t;
}

class RealChain : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    rgkit::StartHostService();
    ASSERT_EQ(WriteInstallSecret(kSecretKeyStoreKey, hostsim::kStoreKey), 0);
  }
  static void TearDownTestSuite() {
    DeleteInstallSecret(kSecretKeyStoreKey);
    rgkit::RemoveHostService();
  }
  void SetUp() override {
    ASSERT_TRUE(peer_.Ok()) << peer_.Error();
    ASSERT_EQ(peer_.Command(std::string("lpt ") + kLpt), "");
    p_.reset(new rgkit::Program("bo-chain"));
    for (const char* f : {"dealcore.dll", "keyshield.dll", "tallyroll.dll", "rspcode.ini", "receipt.fmt",
                          "receipt_settle.fmt", "transTypelist.dat", "banklist.ini"})
      p_->Install(std::string("program:") + f, f);
    p_->Install("tests:backofficehost.exe", "backofficehost.exe");
    CreateDirectoryA((p_->Dir() + "settle").c_str(), NULL);
    p_->Write("key.ini", hostsim::KeyIni());
    // Has to exist before setbench.ini is written, because its port goes into HOST_PORT.
    host_.reset(new hostsim::Host(testkit::ScratchDir()));
    ASSERT_TRUE(host_->Ok()) << host_->Error();
    p_->Write("setbench.ini",
              ShippedSettings({{"HOST_PORT", std::to_string(host_->Port())}, {"TERM_ID", hostsim::kKeyIniTerm},
                               {"MCHT_ID", "898440100000001"}, {"MCHT_NAME", "测试商户"},
                               {"PIN_KEY", hostsim::kPinKeyStored}, {"MAC_KEY", hostsim::kMacKeyStored},
                               {"TIME_OUT", "5"}, {"NEED_PASSWD_DLG", "0"}, {"giRunMode", "2"}, {"NEEDAMOUNTDLG", "0"},
                               {"NEEDUNDODLG", "1"}, {"NEEDREFUNDDLG", "0"}, {"NEED_CARD_DLG", "0"},
                               {"NEED_CONFIRMCARD_DLG", "0"}, {"NEEDAUTOLOGIN", "0"}, {"NEEDAUTOSETTLE", "0"},
                               {"giPrintMode", "1"}, {"giPrintLPT", "1"}, {"giPrintLeft", "3"}, {"giPrintThreeRows", "2"},
                               {"STAR_CARD", "1"}, {"LEFT_STAR_CARD", "6"}, {"RIGHT_STAR_CARD", "4"},
                               {"LOG_LEVEL", "DEBUG"}, {"LOG_FILE_NAME", "kivo"}, {"KIVO_STATE", "0"},
                               {"BALANCEVIEW", "0"}, {"KIVO_MODEL", "0"}, {"PROGRAM_VER", "1"}, {"MESSAGE_TYPE", "0"},
                               {"KIVO_ISMODIFYSHORTCUT", "1"}, {"KIVO_ISDELETESYNCWELL", "1"}}));
  }
  void TearDown() override {
    host_.reset();
    peer_.Command(std::string("unmap ") + kLpt);
  }
  // Gives the quoted request and response paths with a leading blank, ready to append to a command
  // line. Call(1, ...) writes req1.bin and names rsp1.bin, which Code(1) reads later.
  std::string Call(int n, const Bytes& request) {
    std::string i = std::to_string(n);
    return " \"" + p_->Request("req" + i + ".bin", request) + "\" \"" + p_->Dir() + "rsp" + i + ".bin\"";
  }
  std::string Code(int n) { return Bytes(testkit::ReadFile(p_->Dir() + "rsp" + std::to_string(n) + ".bin")).Get(kResponseCode); }

  std::unique_ptr<rgkit::Program> p_;
  std::unique_ptr<hostsim::Host> host_;
  tallytest::Peer peer_;
};

TEST_F(RealChain, JournalTotalsAndPrintsAfterAConsumeAndItsVoid) {
  std::string approve = std::string("{\"action\": \"approve\", \"card\": \"") + kCard16 + "\"}";
  // One approval for each trade, the consume and the void.
  ASSERT_TRUE(host_->Script("[" + approve + ", " + approve + "]"));
  Bytes consume = rgkit::TradeRequestFor("00");
  // Twelve digits in hundredths: 000000010000 is the 100.00 shown in the list and on the prints.
  consume.Put(kReqAmount, "000000010000");
  Bytes voidIt = rgkit::TradeRequestFor("01").Put(kOriginTraceNo, "100001").Put(kOriginDate, "20240611");
  rgkit::Shown driver(*p_, "Routegate" + Call(1, consume) + Call(2, voidIt));
  // The void asks for the voucher number of its original: the consume's, from the journal.
  HWND voucher = uidriver::WaitWindow("#32770", "凭证号", 60000);
  ASSERT_TRUE(voucher) << "the void's voucher dialog did not come";
  std::string journal = testkit::ReadFile(p_->Dir() + "tradelog");
  // Exactly one record: while the voucher dialog waits, the consume is in the journal and the void
  // is not yet.
  ASSERT_EQ(journal.size(), sizeof(DynData));
  // The six-digit number is cut from the raw record, since the host run decides it and the test
  // cannot know it beforehand.
  std::string trace = journal.substr(offsetof(DynData, resF011), 6);
  ASSERT_TRUE(uidriver::Type(uidriver::Control(voucher, 1011), trace.c_str()));
  // Return must not be sent before the typed digits have arrived in the field.
  ASSERT_TRUE(uidriver::WaitText(uidriver::Control(voucher, 1011), trace.c_str(), 5000));
  uidriver::Key(uidriver::Control(voucher, 1011), VK_RETURN);
  rgkit::Run run;
  ASSERT_TRUE(driver.Finish(&run, 60000));
  ASSERT_TRUE(run.finished);
  ASSERT_EQ(Code(1), "00");
  ASSERT_EQ(Code(2), "00");
  // Taken off the port now, so that the comparison after the journal print sees that print alone.
  peer_.Take(kLpt);  // the engine's two receipts

  {
    HostIn journal(p_->Dir(), "trace", "操作流水查询结果");
    ASSERT_NE(journal.dlg, nullptr);
    HWND list = journal.Item(IDC_TRACE_LIST);
    ASSERT_EQ(uidriver::ListRowCount(list), 2);
    // The card shows its first six and last four digits as set by LEFT_STAR_CARD and
    // RIGHT_STAR_CARD; the 16 digits leave six stars. The consume is marked as voided, the void
    // itself as normal.
    const char* want[2][4] = {{"消费", "已撤销", "622202******7890", "100.00"}, {"消费撤销", "正常", "622202******7890", "100.00"}};
    for (int r = 0; r < 2; ++r) {
      EXPECT_EQ(uidriver::ListCell(list, r, 5), want[r][0]);
      EXPECT_EQ(uidriver::ListCell(list, r, 6), want[r][1]);
      EXPECT_EQ(uidriver::ListCell(list, r, 7), want[r][2]);
      EXPECT_EQ(uidriver::ListCell(list, r, 8), want[r][3]);
      EXPECT_EQ(uidriver::ListCell(list, r, 1), hostsim::kKeyIniTerm);
    }
    Sleep(800);
    uidriver::SaveScreenshot(uidriver::ShotPath("backoffice_chain_journal").c_str());
    journal.Press('1');
    EXPECT_EQ(TakeBox("提示"), "流水文件打印成功");
    std::string receipt = testkit::ReadFile(p_->Dir() + "receipt.txt");
    // The file's size tells how many bytes to expect from the port, and both must match byte for
    // byte.
    EXPECT_EQ(peer_.Take(kLpt, receipt.size()), receipt) << "tallyroll sent it to the port";
    // 24 bytes: twelve blanks, five characters of two bytes each, and CR LF.
    EXPECT_EQ(receipt.compare(0, 24, "            交易流水表\r\n"), 0) << receipt.substr(0, 40);
    // The voided consume still counts as a sale of 100.00 and the void is counted beside it; the
    // two are not netted. The totals dialog below must show the same six values.
    std::string tail = "  消费笔数:001 消费金额:100.00\r\n  撤消笔数:001 撤消金额:100.00\r\n  退货笔数:000 退货金额:0.00\r\n"
                       "  --------------------------------\r\n      ***打印完毕***\r\n          \r\n          \r\n\x12";
    ASSERT_GE(receipt.size(), tail.size());
    EXPECT_EQ(receipt.substr(receipt.size() - tail.size()), tail);
    EXPECT_TRUE(Has(receipt, "  [已撤消]\r\n"));
    journal.Press(VK_ESCAPE);
    ASSERT_TRUE(journal.Finish());
  }
  {
    HostIn totals(p_->Dir(), "sum", "统计信息");
    ASSERT_NE(totals.dlg, nullptr);
    const int ids[6] = {IDC_SUM_SALE_COUNT, IDC_SUM_SALE_SUM, IDC_SUM_VOID_COUNT, IDC_SUM_VOID_SUM, IDC_SUM_REFUND_COUNT, IDC_SUM_REFUND_SUM};
    const char* want[6] = {"001", "100.00", "001", "100.00", "000", "0.00"};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(uidriver::Text(totals.Item(ids[i])), want[i]) << ids[i];
    totals.Press('2');
    ASSERT_TRUE(totals.Finish());
  }
  {
    // The parameter report of the engine, then the same refused once an upgrade is marked.
    HostIn panel(p_->Dir(), "management", "系统管理");
    ASSERT_NE(panel.dlg, nullptr);
    panel.Press('3');
    EXPECT_EQ(TakeBox("提示"), "打印参数文件成功");
    std::string report = uidriver::Text(panel.Item(IDC_MANAGEMENT_TEXT));
    EXPECT_TRUE(Has(report, "核心参数报告")) << report;
    EXPECT_TRUE(Has(report, "898440100000001"));
    // The text in the window and the printed file must be the same report.
    EXPECT_EQ(report, testkit::ReadFile(p_->Dir() + "receipt.txt"));
    // Written while the dialog is open, so the second press of '3' must notice the mark without a
    // restart.
    p_->Write("welocfg.ini", "[TERMINF]\r\nIMMEDIATE_FLG=1\r\n");
    panel.Press('3');
    std::string box = TakeBox("警告");
    // The eight characters of the failure text take 16 bytes; what follows them varies, so only
    // this start and the "G6=" part are checked.
    EXPECT_EQ(box.compare(0, 16, "打印参数文件失败"), 0) << box;
    EXPECT_TRUE(Has(box, "G6=")) << box;
    panel.Press(VK_ESCAPE);
    ASSERT_TRUE(panel.Finish());
  }
}

}  // namespace
