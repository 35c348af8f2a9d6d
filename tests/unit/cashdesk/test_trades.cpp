// The trade functions of the main window over the real dispatcher and the scripted engine
// stand-in: what each trade sends, the status line and the detail list after the answer, the
// refusals before anything is sent, and what follows an approved trade (sign-out, close).
#include <gtest/gtest.h>
#include <windows.h>
#include <tlhelp32.h>

#include <string>
#include <vector>

#include "ConsumeTypeIds.h"
#include "OperFile.h"
#include "Secrets.h"
#include "deskkit.h"
#include "pidcheck.h"
#include "svckit.h"
#include "testkit.h"
#include "tradekit.h"
#include "tradesteps.h"
#include "twkit.h"
#include "uidriver.h"

using deskkit::Desk;
using deskkit::Settings;
using deskkit::Shown;
using tradesteps::ListLines;
using tradesteps::Purchase;
using tradesteps::Supervisor;
using namespace rglayout;

namespace {

// Used twice and must be the same both times: SetUpTestSuite installs it as the operator secret,
// and Start builds the record of supervisor 9001 with it.
const char kOperKey[] = "1F2E3D4C5B6A7988";
// The start of every detail line expected here. It has to match the numbers in Answer: kD042,
// kD041 and kD011 hold the first, second and fourth field, and 000001 stands in kD060 after its
// first two characters.
const char kKey[] = "123456789012345|12345678|000001|000123";
const DWORD kTrade = 30000;  // a trade through the dispatcher, the parameter update included
const int kStatus = 1021, kFunctionBox = 1022;
const int kConsume = 1002, kBalance = 1003, kSignIn = 1004, kSignOut = 1005, kSettle = 1007, kUndo = 1011,
          kRefund = 1012, kRecharge = 1014, kSelfCheck = 1015;
// The function buttons without sign-in (1004) and sign-out (1005), which stay usable after a
// settlement while these thirteen are disabled.
const int kTradeButtons[] = {1002, 1003, 1006, 1007, 1008, 1009, 1010, 1011, 1012, 1014, 1013, 1015, 1051};

// The engine's answer to one trade: code, text and amount, and the numbers of the trade's key.
Bytes Answer(const std::string& code, const std::string& text, const std::string& amount = "000000000750") {
  Bytes d(kDynSize);
  d.Put(kD039, code).Put(kD056, text).Put(kD004, amount).Put(kD042, "123456789012345").Put(kD041, "12345678");
  d.Put(kD011, "000123").Put(kD060, "22000001000");
  return d;
}

// The id of a running process of the program file name, 0 when none runs.
DWORD Running(const char* exe) {
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  PROCESSENTRY32 e = {};
  // Process32First fails unless dwSize is set beforehand.
  e.dwSize = sizeof e;
  DWORD pid = 0;
  // Stops at the first match, so with several processes of that name the id is the one listed
  // first. The comparison ignores case.
  for (BOOL ok = Process32First(snap, &e); ok && !pid; ok = Process32Next(snap, &e))
    if (_stricmp(e.szExeFile, exe) == 0) pid = e.th32ProcessID;
  CloseHandle(snap);
  return pid;
}

// Each test calls Start, which builds a fresh desk and runs the front end on it, then works the
// window through Press or TypeCode. WaitStatus marks the end of a trade; after it the engine's
// recorded inputs, counted from 1, and the desk's files can be examined.
class Trades : public ::testing::Test {
 protected:
  // The host service and the operator secret are shared by the whole suite; both are in place
  // before the first front end starts and are removed after the last test.
  static void SetUpTestSuite() {
    twkit::StartHostService("cd-host");
    ASSERT_EQ(WriteInstallSecret(kSecretOperKey, kOperKey), SECRET_OK);
  }
  static void TearDownTestSuite() {
    DeleteInstallSecret(kSecretOperKey);
    twkit::RemoveHostService();
  }

  // The front end signed on, the engine answering call n with answers[n - 1].
  void Start(const std::vector<Bytes>& answers, const char* closeMode = "3") {
    // Starts from default settings, so that a key changed or dropped in one round of a looping
    // test does not reach the next round.
    settings_ = Settings();
    // Signed on is needed for the trades: with gbIssignon 2 the window enables only sign-in and
    // sign-out.
    settings_.Set("gbIssignon", "1").Set("gsaOper", "01").Set("giCloseMode", closeMode);
    settings_.Set("INPUT_TRADE_RECORD", "1");
    // Replaces the desk while shown_ may still refer to the old one, so a test that calls Start
    // again resets shown_ first.
    desk_.reset(new Desk("cd-trades", settings_));
    std::vector<std::string> script;
    // Files are numbered from 1 like the engine calls: answers[0] becomes answer1.bin and the
    // script line "ret=0 dyn=answer1.bin", and its request is read back with EngineInput(1).
    for (size_t i = 0; i < answers.size(); ++i) {
      std::string name = "answer" + std::to_string(i + 1) + ".bin";
      desk_->Answer(name, answers[i]);
      script.push_back("ret=0 dyn=" + name);
    }
    desk_->Script(script);
    char block[OPER_BLOCK_BUF] = "";
    // Makes the encoded entry for supervisor 9001 with password 1234, the pair that the tests hand
    // to Supervisor.
    ASSERT_EQ(MakeOperBlockWithKey("9001", "1234", kOperKey, block, sizeof block), OPER_ACCEPTED);
    desk_->Write("oper.ini", std::string("[APP]\r\ngiRunMode=1\r\n[OPER]\r\n[MANAGEOPER]\r\n9001=") + block + "\r\n");
    // Comes last because it starts the front end, which needs the settings, the script and
    // oper.ini in place.
    shown_.reset(new Shown(*desk_));
    main_ = shown_->Main();
    ASSERT_NE(main_, nullptr);
  }
  // A setting changed while the front end runs (value "<missing>": left out).
  void Change(const char* key, const std::string& value) {
    if (value == "<missing>")
      settings_.Drop(key);
    else
      settings_.Set(key, value);
    // Writes the settings out again under the running front end; changing settings_ alone would
    // not reach it.
    desk_->Save(settings_);
  }
  HWND Item(int id) { return uidriver::Control(main_, id); }
  void Press(int button) { ASSERT_TRUE(uidriver::PressButton(Item(button))); }
  // Types a function code into the function box and presses Enter, as a cashier does.
  void TypeCode(const char* code) {
    ASSERT_TRUE(uidriver::Type(Item(kFunctionBox), code));
    // Enter acts on what the box holds, so the code has to be there completely before the key is
    // sent.
    ASSERT_TRUE(uidriver::WaitText(Item(kFunctionBox), code, deskkit::kSettle));
    ASSERT_TRUE(uidriver::Key(Item(kFunctionBox), VK_RETURN));
  }
  std::string Status() { return uidriver::Text(Item(kStatus)); }
  // Polls for the exact text for up to kTrade. Waiting for one fixed text works across several
  // trades because the expected status lines differ from one trade to the next.
  bool WaitStatus(const std::string& text) {
    return uidriver::WaitUntil([&] { return Status() == text; }, kTrade);
  }
  std::string FunctionBox() { return uidriver::Text(Item(kFunctionBox)); }
  std::string ListFile() { return testkit::ReadFile(desk_->Dir() + "tradelist.dat"); }
  // Converted to int so that it compares with plain literals without mixing signed and unsigned.
  int Calls() { return (int)desk_->EngineCalls().size(); }

  Settings settings_;
  std::unique_ptr<Desk> desk_;
  // Declared after desk_ and therefore destroyed before it, since it was made from *desk_.
  std::unique_ptr<Shown> shown_;
  HWND main_ = nullptr;
};

// With name, quantity and price all given, the items travel with the trade and no detail line is
// left for a later upload. The amount is 3 x 2.50 = 7.50, sent as twelve digits of fen.
TEST_F(Trades, ConsumeWithItemsSendsThemAndWritesNoDetailLine) {
  Start({Answer("00", "交易成功"), Answer("00", "交易成功", "000000000000")});
  Press(kConsume);
  Purchase("123", "维C", "3", "2.5", "7.50");
  ASSERT_TRUE(WaitStatus("消费返回:00=交易成功")) << Status();
  Bytes in = desk_->EngineInput(1);
  EXPECT_EQ(in.GetInt(kInTratype), 0);
  EXPECT_EQ(in.Text(kInAmount), "000000000750");
  EXPECT_EQ(in.Text(kInCounterTrace), "123");
  EXPECT_EQ(in.Text(kInBusinessday), testkit::Today());
  EXPECT_EQ(in.Text(kInSum), "[{\"SortCode\":\"D01\",\"SortAmount\":\"7.50\"}]");
  // The price typed as 2.5 is sent with two decimals, while the quantity stays 3.
  EXPECT_EQ(in.Text(kInList), "[{\"code\":\"D01\",\"name\":\"维C\",\"price\":\"2.50\",\"number\":\"3\"}]");
  EXPECT_FALSE(testkit::Exists(desk_->Dir() + "tradelist.dat"));
  EXPECT_EQ(FunctionBox(), "");
  deskkit::Shot(main_, "cashdesk_trades_consume");
  // A balance inquiry after it carries the consume's amount, serial and day again.
  Press(kBalance);
  ASSERT_TRUE(WaitStatus("查余返回:00=交易成功")) << Status();
  ASSERT_EQ(Calls(), 2);
  Bytes balance = desk_->EngineInput(2);
  EXPECT_EQ(balance.GetInt(kInTratype), 3);
  // The second answer's amount is zero, so this value can only stem from the consume before.
  EXPECT_EQ(balance.Text(kInAmount), "000000000750");
  EXPECT_EQ(balance.Text(kInCounterTrace), "123");
  EXPECT_EQ(balance.Text(kInBusinessday), testkit::Today());
}

// The empty item name makes the purchase incomplete: the category sum is still sent, the item list
// is not, and the approved trade goes to tradelist.dat instead.
TEST_F(Trades, IncompleteConsumeKeepsItsItemsAndWritesOneDetailLine) {
  Start({Answer("00", "交易成功"), Answer("51", "余额不足")});
  Press(kConsume);
  Purchase("123", "", "3", "2.5", "7.50");
  ASSERT_TRUE(WaitStatus("消费返回:00=交易成功")) << Status();
  Bytes in = desk_->EngineInput(1);
  EXPECT_EQ(in.Text(kInSum), "[{\"SortCode\":\"D01\",\"SortAmount\":\"7.50\"}]");
  EXPECT_EQ(in.Text(kInList), "") << "the item list stays home";
  std::string file = ListFile();
  // 38 for the key, 8 for "|123   |", 19 for the time, 4 for "|00|", 12 for the amount and 2 for
  // "|0" make 83; CR LF brings it to 85 bytes.
  EXPECT_EQ(file.size(), 85u) << "84 characters, the line end as CR LF";
  // ListLines puts <time> in place of the time stamp, which differs from run to run. The serial
  // 123 is filled up with blanks to six characters.
  EXPECT_EQ(ListLines(file), std::vector<std::string>{std::string(kKey) + "|123   |<time>|00|000000000750|0\r\n"});
  // A declined consume writes nothing more.
  Press(kConsume);
  Purchase("124", "", "1", "1", "1.00");
  ASSERT_TRUE(WaitStatus("消费返回:51=余额不足")) << Status();
  // Comparing the whole file shows both that no line was added and that the first one was left as
  // it was.
  EXPECT_EQ(ListFile(), file);
}

TEST_F(Trades, CategoryAndAmountOnlyAlwaysWriteTheDetailLine) {
  Start({Answer("00", "交易成功")});
  // Start sets this to 1; the detail line has to be written with 0 as well.
  Change("INPUT_TRADE_RECORD", "0");
  Press(kConsume);
  // #32770 is the window class of Windows dialog boxes, so the caption is what tells one dialog
  // from another.
  HWND dlg = uidriver::WaitWindow("#32770", "消费", 20000);
  ASSERT_NE(dlg, nullptr);
  HWND tradeNo = uidriver::Control(dlg, IDC_CONSUME_TRADENO);
  ASSERT_TRUE(uidriver::Type(tradeNo, "123"));
  ASSERT_TRUE(uidriver::WaitText(tradeNo, "123", deskkit::kSettle));
  HWND grid = uidriver::Control(dlg, IDC_CONSUME_GOODS);
  ASSERT_TRUE(tradekit::ChooseCategory(grid, -1, 0));
  ASSERT_TRUE(tradekit::EditCell(grid, 0, 4, "7.5"));
  // The total turning to 7.50 shows that the cell edit has been taken over; confirming earlier
  // could send the purchase without it.
  ASSERT_TRUE(uikit::WaitControlText(dlg, IDC_CONSUME_TOTAL, "7.50"));
  ASSERT_TRUE(uidriver::PressButton(uidriver::Control(dlg, IDC_CONSUME_CONFIRM)));
  ASSERT_TRUE(uidriver::WaitGone(dlg, deskkit::kSettle));
  ASSERT_TRUE(WaitStatus("消费返回:00=交易成功")) << Status();
  Bytes in = desk_->EngineInput(1);
  EXPECT_EQ(in.Text(kInAmount), "000000000750");
  EXPECT_EQ(in.Text(kInSum), "[{\"SortCode\":\"D01\",\"SortAmount\":\"7.50\"}]");
  EXPECT_EQ(in.Text(kInList), "") << "blank name, quantity and price: the items stay home";
  EXPECT_EQ(ListLines(ListFile()), std::vector<std::string>{std::string(kKey) + "|123   |<time>|00|000000000750|0\r\n"});
}

TEST_F(Trades, AnUnwritableDetailListIsLoggedAndTheTradeStaysApproved) {
  Start({Answer("00", "交易成功")}, "1");
  // A directory of that name keeps the front end from opening or creating the file.
  ASSERT_TRUE(CreateDirectoryA((desk_->Dir() + "tradelist.dat").c_str(), NULL));
  Press(kConsume);
  Purchase("123", "", "3", "2.5", "7.50");
  DWORD code = 99;
  // The log is read after the process has ended, when both entries have been written.
  EXPECT_TRUE(shown_->WaitExit(&code, kTrade)) << "approved: close mode 1 ends the front end";
  EXPECT_NE(desk_->Log().find("Open or Create tradelist.dat file fail!"), std::string::npos);
  EXPECT_NE(desk_->Log().find("Response ResponseCode: = [00]"), std::string::npos);
  // Taken away again because the other tests use a desk of the same name.
  RemoveDirectoryA((desk_->Dir() + "tradelist.dat").c_str());
}

TEST_F(Trades, APostedCloseUnderTheSupervisorCheckEndsItThenTheFrontEnd) {
  Start({});
  Press(kUndo);
  HWND check = uidriver::WaitWindow("#32770", "收银主管密码校验", 20000);
  ASSERT_NE(check, nullptr);
  // Posted rather than sent: PostMessage returns at once, so the test can go on to watch the order
  // in which the check and the front end end.
  ASSERT_TRUE(PostMessageA(main_, WM_CLOSE, 0, 0));
  EXPECT_TRUE(uidriver::WaitGone(check, deskkit::kSettle)) << "the check closes first";
  DWORD code = 99;
  ASSERT_TRUE(shown_->WaitExit(&code, kTrade));
  EXPECT_EQ(code, 0u);
  EXPECT_EQ(Calls(), 0) << "nothing was sent";
}

// Neither trade has an amount entered here. The two answers carry different ones, 3.00 and 4.50,
// so the detail line shows which trade it came from.
TEST_F(Trades, VoidAndRefundAfterTheSupervisor) {
  Start({Answer("00", "交易成功", "000000000300"), Answer("00", "交易成功", "000000000450")});
  Press(kUndo);
  Supervisor("9001", "1234");
  ASSERT_TRUE(WaitStatus("撤销返回:00=交易成功")) << Status();
  EXPECT_EQ(desk_->EngineInput(1).GetInt(kInTratype), 1);
  EXPECT_EQ(desk_->EngineInput(1).Text(kInCounterTrace), "") << "six zero bytes";
  EXPECT_FALSE(testkit::Exists(desk_->Dir() + "tradelist.dat")) << "a void leaves no detail line";
  Press(kRefund);
  Supervisor("9001", "1234");
  ASSERT_TRUE(WaitStatus("退货返回:00=交易成功")) << Status();
  EXPECT_EQ(desk_->EngineInput(2).GetInt(kInTratype), 2);
  EXPECT_EQ(ListLines(ListFile()), std::vector<std::string>{std::string(kKey) + "|      |<time>|02|000000000450|0\r\n"})
      << "six blanks, the approved amount";
  // Esc in the supervisor check: nothing is sent.
  TypeCode("11");
  HWND check = uidriver::WaitWindow("#32770", "收银主管密码校验", 20000);
  ASSERT_NE(check, nullptr);
  ASSERT_TRUE(uidriver::Key(uidriver::FocusOf(check), VK_ESCAPE));
  ASSERT_TRUE(uidriver::WaitGone(check, deskkit::kSettle));
  EXPECT_TRUE(uidriver::WaitUntil([&] { return FunctionBox().empty(); }, deskkit::kSettle));
  // There is no event to wait for when nothing should happen; the pause gives a trade sent by
  // mistake time to show up in the count.
  Sleep(500);
  // The two calls are the void and the refund from above.
  EXPECT_EQ(Calls(), 2);
}

TEST_F(Trades, RefusalsBeforeAnythingIsSent) {
  struct Case {
    const char* what;
    const char* key;    // setbench.ini, or welocfg.ini when file is "welo"
    const char* value;  // "<missing>": the key left out
    bool welo;
    const char* box;
  };
  const Case cases[] = {
      {"self-check running", "KIVO_STATE", "1", false, "正在自检中，请稍后重试!"},
      {"KIVO_STATE missing", "KIVO_STATE", "<missing>", false, "读取setbench.ini配置文件配置参数KIVO_STATE失败!"},
      {"update running", "IMMEDIATE_FLG", "1", true, "正在升级中，请稍后重试!"},
      {"IMMEDIATE_FLG missing", "IMMEDIATE_FLG", "<missing>", true,
       "读取welocfg.ini配置文件配置参数IMMEDIATE_FLG失败!"},
  };
  // Each case runs its own front end on a fresh desk, so a flag set for one does not bar the next
  // from starting.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The flags bar the start as well: they change once the front end runs.
    Start({});
    // Flags of welocfg.ini are written directly, those of setbench.ini go through Change. For the
    // missing flag the [TERMINF] section stays and holds another key, so that only the flag itself
    // is absent.
    if (c.welo)
      desk_->Write("welocfg.ini", std::string(c.value) == "<missing>"
                                      ? std::string("[TERMINF]\r\nWILL_VERSION_NO=1\r\n")
                                      : std::string("[TERMINF]\r\nIMMEDIATE_FLG=") + c.value + "\r\n");
    else
      Change(c.key, c.value);
    TypeCode("1");
    std::string text;
    ASSERT_TRUE(deskkit::CloseBox("提示", &text));
    EXPECT_EQ(text, c.box);
    EXPECT_EQ(FunctionBox(), "1") << "the function box keeps its text";
    // The dialog is expected not to come, so the whole 300 ms pass on success; hence the short
    // wait.
    EXPECT_EQ(uidriver::WaitWindow("#32770", "消费", 300), nullptr) << "no purchase dialog";
    EXPECT_EQ(Calls(), 0);
    // Ends this front end before the next Start replaces the desk under it.
    shown_.reset();
  }
}

TEST_F(Trades, ABadRecordIsRefusedAndNothingSent) {
  Start({});
  TypeCode("1");
  // The figures agree, 1 x 1 = 1.00; what stands out in this record is the comma in the item name.
  Purchase("9", "a,b", "1", "1", "1.00");
  std::string text;
  ASSERT_TRUE(deskkit::CloseBox("提示", &text));
  EXPECT_EQ(text, "交易明细数据错误!");
  EXPECT_EQ(FunctionBox(), "1");
  EXPECT_EQ(Calls(), 0);
  EXPECT_NE(desk_->Log().find("交易明细数据错误 nReturn: = [-1]"), std::string::npos);
  // Cancelled purchase: the function box is cleared, nothing sent.
  Press(kConsume);
  HWND dlg = uidriver::WaitWindow("#32770", "消费", 20000);
  ASSERT_NE(dlg, nullptr);
  ASSERT_TRUE(uidriver::Key(uidriver::FocusOf(dlg), VK_ESCAPE));
  ASSERT_TRUE(uidriver::WaitGone(dlg, deskkit::kSettle));
  EXPECT_TRUE(uidriver::WaitUntil([&] { return FunctionBox().empty(); }, deskkit::kSettle));
  EXPECT_EQ(Calls(), 0);
}

// An approved settlement also ends the session: Start had set gbIssignon to 1 and gsaOper to 01,
// and both must have changed in the file.
TEST_F(Trades, SettlementSignsOut) {
  Start({Answer("00", "交易成功")});
  Press(kSettle);
  ASSERT_TRUE(WaitStatus("结算返回:00=交易成功")) << Status();
  for (int id : kTradeButtons) EXPECT_FALSE(uidriver::IsEnabled(Item(id))) << id;
  EXPECT_TRUE(uidriver::IsEnabled(Item(kSignIn)));
  EXPECT_TRUE(uidriver::IsEnabled(Item(kSignOut)));
  EXPECT_EQ(desk_->Terminf("gbIssignon"), "2");
  EXPECT_EQ(desk_->Terminf("gsaOper"), "");
  EXPECT_TRUE(uidriver::IsVisible(main_)) << "close mode 3 stays";
  EXPECT_EQ(desk_->EngineInput(1).GetInt(kInTratype), 6);
}

TEST_F(Trades, StatusLinesOfDeclinesAndOwnCodes) {
  // 42 bytes: the answer keeps 40 of them.
  const char kLong[] = "密码错,请重新输入密码错,请重新输入ABCDEFGH";
  struct Case {
    int button;
    Bytes answer;
    std::string status;
  };
  // An empty answer code leaves the text out as well, so only "=" follows the colon. In the long
  // text the cut at 40 falls among the letters at its end, after F, and splits no double-byte
  // character.
  const Case cases[] = {
      {kSelfCheck, Answer("X1", "交易类型错"), "自检返回:X1=交易类型错"},
      {kBalance, Answer("", "不显示"), "查余返回:="},
      {kBalance, Answer("55", kLong), "查余返回:55=" + std::string(kLong).substr(0, 40)},
  };
  std::vector<Bytes> answers;
  for (const Case& c : cases) answers.push_back(c.answer);
  // The answers are in the order of the cases, so the nth press gets the nth answer. With close
  // mode 1 an approved trade would end the front end; these must not.
  Start(answers, "1");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    Press(c.button);
    EXPECT_TRUE(WaitStatus(c.status)) << Status();
  }
  EXPECT_TRUE(uidriver::IsVisible(main_)) << "only an approved trade closes";
  EXPECT_EQ(desk_->EngineInput(1).GetInt(kInTratype), 8);
}

TEST_F(Trades, ApprovedTradesCloseByCloseMode) {
  for (const char* mode : {"1", "2"}) {
    SCOPED_TRACE(mode);
    Start({Answer("00", "交易成功")}, mode);
    ASSERT_TRUE(svckit::Copy(svckit::TestFile("waitexe\\syncwell.exe"), desk_->Dir() + "syncwell.exe"));
    HANDLE syncwell = uidriver::Start(("\"" + desk_->Dir() + "syncwell.exe\"").c_str());
    // A balance inquiry moves no money, yet its approval closes the front end just as a consume
    // does.
    Press(kBalance);
    DWORD code = 99;
    EXPECT_TRUE(shown_->WaitExit(&code, kTrade));
    EXPECT_EQ(desk_->Terminf("KIVO_ISOPEN"), "0");
    if (syncwell) {
      // A wait of zero only asks for the state: WAIT_TIMEOUT means the process is still running.
      EXPECT_EQ(WaitForSingleObject(syncwell, 0), (DWORD)WAIT_TIMEOUT) << "an external close leaves the agent";
      // Has to end before the next round, which copies syncwell.exe to the same place; Windows
      // does not overwrite the file of a running program.
      uidriver::Stop(syncwell);
    }
    shown_.reset();
  }
}

// These functions work without the engine, so the script is empty and the call count must still be
// zero at the end. Of the three, only management asks for the supervisor first.
TEST_F(Trades, JournalTotalsAndManagementOpenTheirDialogsAndClearTheBox) {
  struct Case {
    const char* code;
    const char* caption;
    bool supervisor;
  };
  const Case cases[] = {{"7", "操作流水查询结果", false}, {"8", "统计信息", false}, {"15", "系统管理", true}};
  Start({});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    TypeCode(c.code);
    if (c.supervisor) Supervisor("9001", "1234");
    HWND dlg = uidriver::WaitWindow("#32770", c.caption, 20000);
    ASSERT_NE(dlg, nullptr);
    // Esc once the dialog holds the focus (it shows a moment before it takes it).
    HWND focus = nullptr;
    EXPECT_TRUE(uidriver::WaitUntil(
        [&] {
          focus = uidriver::FocusOf(dlg);
          // The focus may be on the dialog itself or on one of its controls; a focus elsewhere
          // means that Esc would not reach the dialog yet.
          return focus && (focus == dlg || IsChild(dlg, focus));
        },
        deskkit::kSettle));
    ASSERT_TRUE(uidriver::Key(focus ? focus : dlg, VK_ESCAPE));
    ASSERT_TRUE(uidriver::WaitGone(dlg, deskkit::kSettle));
    EXPECT_TRUE(uidriver::WaitUntil([&] { return FunctionBox().empty(); }, deskkit::kSettle));
  }
  // A supervisor check turned down opens no management.
  TypeCode("15");
  HWND check = uidriver::WaitWindow("#32770", "收银主管密码校验", 20000);
  ASSERT_NE(check, nullptr);
  ASSERT_TRUE(uidriver::Key(uidriver::FocusOf(check), VK_ESCAPE));
  ASSERT_TRUE(uidriver::WaitGone(check, deskkit::kSettle));
  EXPECT_EQ(uidriver::WaitWindow("#32770", "系统管理", 500), nullptr);
  EXPECT_TRUE(uidriver::WaitUntil([&] { return FunctionBox().empty(); }, deskkit::kSettle));
  EXPECT_EQ(Calls(), 0);
}

TEST_F(Trades, TheDetailUploadKeepsTheFunctionBox) {
  Start({});
  // Puts a stub in the place of the upload library, before the code is typed that opens the
  // upload.
  desk_->Install("tests:stubtradepost\\tradepost.dll", "tradepost.dll");
  TypeCode("13");
  std::string text;
  // A fresh desk has no tradelist.dat, so the message box comes first and has to be closed before
  // the list dialog is looked for.
  ASSERT_TRUE(deskkit::CloseBox("提示", &text)) << "nothing to list";
  HWND dlg = uidriver::WaitWindow("#32770", "上传明细列表", 20000);
  ASSERT_NE(dlg, nullptr);
  ASSERT_TRUE(uidriver::PressButton(uidriver::Control(dlg, IDCANCEL)));
  ASSERT_TRUE(uidriver::WaitGone(dlg, deskkit::kSettle));
  // Unlike the journal, the totals and management, the upload leaves its code in the box.
  EXPECT_EQ(FunctionBox(), "13");
  EXPECT_EQ(Status(), "您选择的交易类型: 上传明细");
}

TEST_F(Trades, RechargeStartsTheConfigurationTool) {
  Start({});
  // The window build: the front end starts it through the shell, and a console program would get a
  // console host that outlives it and holds the test's output open.
  ASSERT_TRUE(svckit::Copy(svckit::TestFile("waitexe_gui\\syncwell.exe"), desk_->Dir() + "setbench.exe"));
  Press(kRecharge);
  EXPECT_TRUE(uidriver::WaitUntil([] { return Running("setbench.exe") != 0; }, 20000));
  EXPECT_EQ(Status(), "您选择的交易类型: 参数配置");
  // The tool must have ended before its file can be deleted. The second press then finds no
  // program and brings up the error box.
  EndProcessRunning(Running("setbench.exe"), (desk_->Dir() + "setbench.exe").c_str(), 5000);
  DeleteFileA((desk_->Dir() + "setbench.exe").c_str());
  Press(kRecharge);
  std::string text;
  ASSERT_TRUE(deskkit::CloseBox("提示", &text));
  EXPECT_EQ(text, "打开参数配置文件失败!");
}

}  // namespace
