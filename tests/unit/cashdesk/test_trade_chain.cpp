// The trade functions of the front end over the whole chain: cashdesk.exe with the real
// dispatcher, engine, PIN pad and printer libraries and parameter update, against the test
// acquirer host. The engine runs its own dialogs (card, amount, voucher, refund data), driven as
// a cashier does; the host's view of each request and the front end's status line, detail list
// and log are compared.
#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "OperFile.h"
#include "Secrets.h"
#include "deskkit.h"
#include "hostsim.h"
#include "rgkit.h"
#include "testkit.h"
#include "tradesteps.h"
#include "twkit.h"
#include "uidriver.h"
#include "uikit.h"

using deskkit::Desk;
using deskkit::Shown;
using tradesteps::ListLines;
using tradesteps::Purchase;
using tradesteps::Supervisor;

namespace {

const char kOperKey[] = "1F2E3D4C5B6A7988";
const char kCard[] = "6222021234567890123";
const char kTrack2[] = "6222021234567890123=4912101";
const char kMerchant[] = "898440100000001";
const DWORD kEngineDialog = 30000;  // the engine's first dialog: the parameter update and the engine's start
const DWORD kTrade = 60000;
const int kStatus = 1021, kFunctionBox = 1022;
const int kConsume = 1002, kBalance = 1003, kUndo = 1011, kRefund = 1012, kSelfCheck = 1015;

class TradeChain : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    rgkit::StartHostService();
    ASSERT_EQ(WriteInstallSecret(kSecretKeyStoreKey, hostsim::kStoreKey), 0);
    ASSERT_EQ(WriteInstallSecret(kSecretOperKey, kOperKey), SECRET_OK);
  }
  static void TearDownTestSuite() {
    DeleteInstallSecret(kSecretOperKey);
    DeleteInstallSecret(kSecretKeyStoreKey);
    rgkit::RemoveHostService();
  }

  // A front end signed on as operator 01 in the shipped settings, the engine with its card and
  // amount dialogs and no PIN entry, and a host for it.
  void SetUp() override {
    hostDir_ = testkit::ScratchDir();
    host_.reset(new hostsim::Host(hostDir_));
    ASSERT_TRUE(host_->Ok()) << host_->Error();
    desk_.reset(new Desk("cd-chain"));
    for (const char* f : {"dealcore.dll", "keyshield.dll", "tallyroll.dll", "rspcode.ini", "receipt.fmt",
                          "receipt_settle.fmt", "transTypelist.dat", "banklist.ini"})
      desk_->Install(std::string("program:") + f, f);
    CreateDirectoryA((desk_->Dir() + "settle").c_str(), NULL);
    desk_->Write("key.ini", hostsim::KeyIni());
    std::map<std::string, std::string> terminf = {
        {"HOST_PORT", std::to_string(host_->Port())}, {"TERM_ID", hostsim::kKeyIniTerm}, {"MCHT_ID", kMerchant},
        {"PIN_KEY", hostsim::kPinKeyStored}, {"MAC_KEY", hostsim::kMacKeyStored}, {"TIME_OUT", "5"},
        {"NEED_PASSWD_DLG", "0"}, {"NEED_CONFIRMCARD_DLG", "0"}, {"NEEDAUTOLOGIN", "0"}, {"NEEDAUTOSETTLE", "0"},
        {"giPrintMode", "0"}, {"LOG_LEVEL", "DEBUG"}, {"LOG_FILE_NAME", "cashdesk"}, {"DUMP_FILE_NAME", "cddump"},
        {"BALANCEVIEW", "0"}, {"KIVO_ISOPEN", "0"}, {"gbIssignon", "1"}, {"gsaOper", "01"}, {"giCloseMode", "3"},
        {"INPUT_TRADE_RECORD", "1"}};
    desk_->Write("setbench.ini", rgkit::ShippedSetbench(terminf));
    char block[OPER_BLOCK_BUF] = "";
    ASSERT_EQ(MakeOperBlockWithKey("9001", "1234", kOperKey, block, sizeof block), OPER_ACCEPTED);
    desk_->Write("oper.ini", std::string("[APP]\r\ngiRunMode=1\r\n[OPER]\r\n[MANAGEOPER]\r\n9001=") + block + "\r\n");
  }
  void TearDown() override {
    shown_.reset();
    host_.reset();
  }

  void Open() {
    shown_.reset(new Shown(*desk_));
    main_ = shown_->Main();
    ASSERT_NE(main_, nullptr);
  }
  HWND Item(int id) { return uidriver::Control(main_, id); }
  void Press(int button) { ASSERT_TRUE(uidriver::PressButton(Item(button))); }
  std::string Status() { return uidriver::Text(Item(kStatus)); }
  bool WaitStatus(const std::string& text) {
    return uidriver::WaitUntil([&] { return Status() == text; }, kTrade);
  }
  // The result text of a code in the shipped rspcode.ini, as the status line holds it.
  std::string Text(const std::string& code) {
    return twkit::Ini(desk_->Dir() + "rspcode.ini", "RETCODE", code).substr(0, 40);
  }
  std::string ListFile() { return testkit::ReadFile(desk_->Dir() + "tradelist.dat"); }
  bool ListExists() { return testkit::Exists(desk_->Dir() + "tradelist.dat"); }

  // The engine's dialogs as the cashier meets them.
  HWND EngineDialog(const char* caption) {
    HWND dlg = uidriver::WaitWindow("#32770", caption, kEngineDialog);
    EXPECT_NE(dlg, nullptr) << "no engine dialog " << caption;
    return dlg;
  }
  void Swipe(const char* shot = nullptr) {
    HWND dlg = EngineDialog("请输入卡号/扫描条码");
    ASSERT_NE(dlg, nullptr);
    HWND edit = uidriver::Control(dlg, 1015);
    ASSERT_TRUE(uidriver::Type(edit, kTrack2));
    ASSERT_TRUE(uidriver::WaitText(edit, (std::string(kCard) + "********").c_str(), deskkit::kSettle)) << uidriver::Text(edit);
    if (shot) uidriver::SaveScreenshot(uidriver::ShotPath(shot).c_str());
    ASSERT_TRUE(uidriver::Key(edit, VK_RETURN));
    ASSERT_TRUE(uidriver::WaitGone(dlg, deskkit::kSettle));
  }
  void Amount(const char* keys, const char* shown) {
    HWND dlg = EngineDialog("输入金额");
    ASSERT_NE(dlg, nullptr);
    HWND edit = uidriver::Control(dlg, 1014);
    ASSERT_TRUE(uidriver::Type(edit, keys));
    ASSERT_TRUE(uidriver::WaitText(edit, shown, deskkit::kSettle)) << uidriver::Text(edit);
    ASSERT_TRUE(uidriver::Key(edit, VK_RETURN));
    ASSERT_TRUE(uidriver::WaitGone(dlg, deskkit::kSettle));
  }
  void Typed(HWND dlg, int id, const std::string& text) {
    HWND edit = uidriver::Control(dlg, id);
    ASSERT_TRUE(uidriver::WaitFocus(edit, deskkit::kSettle));
    ASSERT_TRUE(uidriver::Type(edit, text.c_str()));
    ASSERT_TRUE(uidriver::WaitText(edit, text.c_str(), deskkit::kSettle)) << uidriver::Text(edit);
    ASSERT_TRUE(uidriver::Key(edit, VK_RETURN));
  }

  // The approved consume of one 药品 row: purchase dialog, card, amount.
  void Consume(const char* name) {
    Press(kConsume);
    Purchase("123", name, "3", "2.5", "7.50");
    Swipe();
    Amount("750", "7.50");
  }

  // The key a detail line of the n-th request's trade (from 0) begins with.
  std::string KeyOf(const hostsim::Request& r) {
    std::map<int, std::string> f = r.fields;
    return f[42].substr(0, 15) + "|" + f[41] + "|" + f[60].substr(2, 6) + "|" + f[11];
  }
  std::vector<hostsim::Request> Requests() { return host_->Requests(); }
  // The values of one request field of the dispatcher's log, one per call in order.
  std::vector<std::string> LoggedRequestField(const std::string& name) {
    std::vector<std::string> out;
    std::string log = desk_->Log(), mark = "request->" + name + ": = [";
    for (size_t at = log.find(mark); at != std::string::npos; at = log.find(mark, at + 1)) {
      size_t from = at + mark.size(), to = log.find("]", from);
      out.push_back(log.substr(from, to - from));
    }
    return out;
  }

  std::string hostDir_;
  std::unique_ptr<hostsim::Host> host_;
  std::unique_ptr<Desk> desk_;
  std::unique_ptr<Shown> shown_;
  HWND main_ = nullptr;
};

TEST_F(TradeChain, AConsumeCarriesItsItemsAndABalanceAfterItTheConsumesFields) {
  Open();
  Press(kConsume);
  Purchase("123", "维C", "3", "2.5", "7.50");
  Swipe("cashdesk_chain_swipe");
  Amount("750", "7.50");
  ASSERT_TRUE(WaitStatus("消费返回:00=" + Text("00"))) << Status();
  std::vector<hostsim::Request> reqs = Requests();
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].kind, "sale");
  EXPECT_EQ(reqs[0].fields[4], "000000000750");
  // The host shows the fields' GBK bytes as text.
  EXPECT_EQ(reqs[0].fields[46], u8"[{\"SortCode\":\"D01\",\"SortAmount\":\"7.50\"}]");
  EXPECT_EQ(reqs[0].fields[47], u8"[{\"code\":\"D01\",\"name\":\"维C\",\"price\":\"2.50\",\"number\":\"3\"}]");
  EXPECT_FALSE(ListExists()) << "the items travelled: no detail line";
  deskkit::Shot(main_, "cashdesk_chain_consume");

  Press(kBalance);
  Swipe();
  ASSERT_TRUE(WaitStatus("查余返回:00=" + Text("00"))) << Status();
  reqs = Requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[1].kind, "balance");
  EXPECT_EQ(LoggedRequestField("tratype"), (std::vector<std::string>{"00", "03"}));
  EXPECT_EQ(LoggedRequestField("TransAmount"), (std::vector<std::string>{"000000000750", "000000000750"}));
  EXPECT_EQ(LoggedRequestField("CashTraceNo"), (std::vector<std::string>{"123", "123"}));
  EXPECT_EQ(LoggedRequestField("BusinessDay"), (std::vector<std::string>{testkit::Today(), testkit::Today()}));
}

TEST_F(TradeChain, AConsumeWithoutANameKeepsItsItemsHomeInOneDetailLine) {
  Open();
  Consume("");
  ASSERT_TRUE(WaitStatus("消费返回:00=" + Text("00"))) << Status();
  std::vector<hostsim::Request> reqs = Requests();
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].fields[46], u8"[{\"SortCode\":\"D01\",\"SortAmount\":\"7.50\"}]");
  EXPECT_EQ(reqs[0].fields.count(47) ? reqs[0].fields[47] : "", "") << "no item list";
  std::string file = ListFile();
  EXPECT_EQ(file.size(), 85u);
  EXPECT_EQ(ListLines(file), std::vector<std::string>{KeyOf(reqs[0]) + "|123   |<time>|00|000000000750|0\r\n"});
}

TEST_F(TradeChain, AVoidAfterTheSupervisorWritesNothingARefundItsApprovedAmount) {
  Open();
  Consume("维C");
  ASSERT_TRUE(WaitStatus("消费返回:00=" + Text("00"))) << Status();
  std::string voucher = Requests()[0].fields[11];

  Press(kUndo);
  Supervisor("9001", "1234");
  HWND dlg = EngineDialog("凭证号");
  ASSERT_NE(dlg, nullptr);
  Typed(dlg, 1011, voucher);
  Swipe();
  ASSERT_TRUE(WaitStatus("撤销返回:00=" + Text("00"))) << Status();
  std::vector<hostsim::Request> reqs = Requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[1].kind, "void_sale");
  EXPECT_EQ(reqs[1].fields[4], "000000000750") << "the original's amount";
  EXPECT_FALSE(ListExists()) << "a void leaves no detail line";
  EXPECT_EQ(uidriver::Text(Item(kFunctionBox)), "");

  Press(kRefund);
  Supervisor("9001", "1234");
  dlg = EngineDialog("请输入退货信息");
  ASSERT_NE(dlg, nullptr);
  Typed(dlg, 1021, "0315");
  Typed(dlg, 1022, "123456789012");
  Amount("450", "4.50");
  Swipe();
  ASSERT_TRUE(WaitStatus("退货返回:00=" + Text("00"))) << Status();
  reqs = Requests();
  ASSERT_EQ(reqs.size(), 3u);
  EXPECT_EQ(reqs[2].kind, "refund");
  EXPECT_EQ(ListLines(ListFile()),
            std::vector<std::string>{KeyOf(reqs[2]) + "|      |<time>|02|000000000450|0\r\n"});
  EXPECT_EQ(LoggedRequestField("CashTraceNo"), (std::vector<std::string>{"123", "", ""})) << "six zero bytes";
}

TEST_F(TradeChain, DeclinesAndTheDispatchersOwnAnswersShowInTheStatusLineOnly) {
  ASSERT_TRUE(host_->Script("[{\"action\": \"decline\", \"code\": \"51\"}]"));
  Open();
  Consume("");
  // The engine offers the declined sale again; the cashier turns it down.
  HWND retry = EngineDialog("提示");
  ASSERT_NE(retry, nullptr);
  ASSERT_TRUE(uidriver::Key(uidriver::FocusOf(retry), VK_ESCAPE));
  ASSERT_TRUE(uidriver::WaitGone(retry, deskkit::kSettle));
  ASSERT_TRUE(WaitStatus("消费返回:51=" + Text("51"))) << Status();
  EXPECT_FALSE(ListExists()) << "a declined consume leaves no detail line";
  // The engine knows no trade "08".
  Press(kSelfCheck);
  ASSERT_TRUE(WaitStatus("自检返回:X1=" + Text("X1"))) << Status();
  // An update being installed: the dispatcher answers itself; no card is asked for.
  desk_->Write("welocfg.ini", "[TERMINF]\r\nIMMEDIATE_FLG=1\r\n");
  Press(kBalance);
  ASSERT_TRUE(WaitStatus("查余返回:G6=" + Text("G6"))) << Status();
  EXPECT_EQ(uidriver::WaitWindow("#32770", "请输入卡号/扫描条码", 300), nullptr);
  EXPECT_EQ(Requests().size(), 1u) << "only the consume reached the host";
  EXPECT_TRUE(uidriver::IsVisible(main_));
}

}  // namespace
