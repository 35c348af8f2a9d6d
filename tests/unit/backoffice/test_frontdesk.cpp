// The back office inside cashdesk.exe: the management panel behind the supervisor check from F9
// and from its code, an operator added there signing in, the journal and the totals from their
// codes, and the immediate upgrade that ends the front end and refuses its next start.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "BackOfficeIds.h"
#include "OperFile.h"
#include "Secrets.h"
#include "deskkit.h"
#include "journalfix.h"
#include "testkit.h"
#include "tradesteps.h"
#include "twkit.h"
#include "uidriver.h"

using deskkit::Desk;
using deskkit::Settings;
using deskkit::Shown;
using tradesteps::Supervisor;
using namespace rglayout;

namespace {

// The key under which Block makes operator entries and which SetUpTestSuite stores as the install
// secret. Both sides must use the same one, or an entry the panel writes could not equal one built
// here.
const char kOperKey[] = "1F2E3D4C5B6A7988";
// Stored as the install secret for new operators, then expected in the panel's message, in the
// saved entry and at sign-in, and looked for in the log.
const char kInitial[] = "7395";
const char kSupervisorPassword[] = "888888";
// Control ids of the main window, looked up through Item. The dialogs' own controls go by their
// IDC_ names instead.
const int kOperatorBox = 1000, kPasswordBox = 1001, kSignIn = 1004, kStatus = 1021, kFunctionBox = 1022;
const DWORD kDialogWait = 20000;

// The result must depend on nothing but number, password and key, since one test compares an entry
// saved by the panel with a fresh call of this. EXPECT_EQ rather than ASSERT_EQ, because a fatal
// assertion cannot stand in a function that returns a value.
std::string Block(const char* number, const char* password) {
  char block[OPER_BLOCK_BUF] = "";
  EXPECT_EQ(MakeOperBlockWithKey(number, password, kOperKey, block, sizeof block), OPER_ACCEPTED);
  return block;
}

// A test sets prepare_ if it needs extra files, calls Start, then drives main_ and the dialogs.
// Members are destroyed in reverse order, so shown_ goes before the desk_ it was built on.
class FrontDesk : public ::testing::Test {
 protected:
  // Runs once for the suite, so every test here shares the service and the two secrets.
  // TearDownTestSuite undoes it in reverse, the secrets first and then the service.
  static void SetUpTestSuite() {
    twkit::StartHostService("cd-host");
    ASSERT_EQ(WriteInstallSecret(kSecretOperKey, kOperKey), SECRET_OK);
    ASSERT_EQ(WriteInstallSecret(kSecretInitialOperPassword, kInitial), SECRET_OK);
  }
  static void TearDownTestSuite() {
    DeleteInstallSecret(kSecretOperKey);
    DeleteInstallSecret(kSecretInitialOperPassword);
    twkit::RemoveHostService();
  }

  // The front end of the folder with the supervisor 00, signed on as 01 or signed out.
  void Start(bool signedOn, Settings settings = Settings()) {
    // settings is a copy, so adding the sign-on values leaves the caller's object alone. Signed
    // out means that neither value is added.
    if (signedOn) settings.Set("gbIssignon", "1").Set("gsaOper", "01");
    desk_.reset(new Desk("bo-desk", settings));
    // The two sections keep the roles apart: cashier 01 under [OPER], supervisor 00 under
    // [MANAGEOPER]. The list shown on the panel is expected to name 01 alone.
    desk_->Write("oper.ini", "[APP]\r\ngiRunMode=1\r\n[OPER]\r\n01=" + Block("01", "1234") +
                                 "\r\n[MANAGEOPER]\r\n00=" + Block("00", kSupervisorPassword) + "\r\n");
    // Runs after oper.ini is written, so it may add to or replace the folder's files, and before
    // Shown, so that the front end finds them at its start. An empty function is skipped.
    if (prepare_) prepare_(*desk_);
    shown_.reset(new Shown(*desk_));
    main_ = shown_->Main();
    ASSERT_NE(main_, nullptr);
    ASSERT_TRUE(deskkit::WaitGridPainted(main_));
  }
  HWND Item(int id) { return uidriver::Control(main_, id); }
  // Waits until the box holds the whole text before it sends Enter, as an earlier Enter could
  // submit half of it. The helper returns void because the ASSERT macros need that.
  void TypeInto(int id, const char* text) {
    ASSERT_TRUE(uidriver::Type(Item(id), text));
    ASSERT_TRUE(uidriver::WaitText(Item(id), text, deskkit::kSettle));
    ASSERT_TRUE(uidriver::Key(Item(id), VK_RETURN));
  }
  // Matches the system dialog class, the caption and the process of shown_, so a window of the
  // same caption elsewhere does not count. Gives nullptr once the time has run out.
  HWND Dialog(const char* caption, DWORD timeoutMs = kDialogWait) {
    return uidriver::WaitWindowOf(shown_->Process(), "#32770", caption, timeoutMs);
  }
  // A key where the dialog's keys land: its focus, else the dialog.
  void PressIn(HWND dlg, UINT vk) {
    HWND focus = uidriver::WaitFocusWithin(dlg, deskkit::kSettle);
    ASSERT_TRUE(uidriver::Key(focus ? focus : dlg, vk));
  }
  // Polls rather than reads once, as the dialog may fill the box some time after the key that
  // asked for it.
  bool WaitBoxText(HWND dlg, int id, const std::string& text) {
    return uidriver::WaitText(uidriver::Control(dlg, id), text.c_str(), deskkit::kAppear);
  }

  // Has to be set before Start, which is the one place that calls it.
  std::function<void(Desk&)> prepare_;
  std::unique_ptr<Desk> desk_;
  std::unique_ptr<Shown> shown_;
  HWND main_ = nullptr;
};

TEST_F(FrontDesk, PanelBehindTheSupervisorFromF9AndFromItsCode) {
  Start(true);
  ASSERT_TRUE(uidriver::Key(Item(kFunctionBox), VK_F9));
  Supervisor("00", kSupervisorPassword);
  HWND panel = Dialog("系统管理");
  ASSERT_NE(panel, nullptr);
  deskkit::Shot(main_, "frontdesk_management");
  // Enter does nothing; the log shows on 1 of the numeric pad; Esc closes.
  PressIn(panel, VK_RETURN);
  PressIn(panel, VK_NUMPAD6);
  EXPECT_TRUE(WaitBoxText(panel, IDC_MANAGEMENT_TEXT, "KIVO终端有如下操作员:[01]"));
  // Enter was sent before the 6, so once the operator list has appeared a panel that closed on
  // Enter would already be gone.
  EXPECT_TRUE(uidriver::IsVisible(panel)) << "Enter does not close the panel";
  PressIn(panel, VK_ESCAPE);
  ASSERT_TRUE(uidriver::WaitGone(panel, deskkit::kSettle));
  // The function box must be empty again, or the next code typed would be added to what was left
  // there.
  EXPECT_TRUE(uidriver::WaitText(Item(kFunctionBox), "", deskkit::kSettle));

  // The code 15, then "q" closes.
  TypeInto(kFunctionBox, "15");
  Supervisor("00", kSupervisorPassword);
  panel = Dialog("系统管理");
  ASSERT_NE(panel, nullptr);
  PressIn(panel, 'Q');
  ASSERT_TRUE(uidriver::WaitGone(panel, deskkit::kSettle));
  EXPECT_EQ(uidriver::Text(Item(kFunctionBox)), "");

  // The supervisor's new password set on the panel is the one the check then takes.
  ASSERT_TRUE(uidriver::Key(Item(kFunctionBox), VK_F9));
  Supervisor("00", kSupervisorPassword);
  panel = Dialog("系统管理");
  ASSERT_NE(panel, nullptr);
  PressIn(panel, '8');
  // Both steps carry the same caption, so the prompt tells them apart. Waiting for the caption
  // alone could return the first dialog again on the second pass.
  for (const char* prompt : {"请输入新密码:", "重新输入新密码:"}) {
    HWND step = nullptr;
    ASSERT_TRUE(uidriver::WaitUntil(
        [&] {
          // A short limit for each look, so that the outer wait can read the prompt again and
          // again within kDialogWait.
          step = Dialog("主管改密", 50);
          return step && uidriver::Text(uidriver::Control(step, IDC_OPER_PROMPT)) == prompt;
        },
        kDialogWait))
        << prompt;
    HWND edit = uidriver::Control(step, IDC_OPER_EDIT);
    ASSERT_TRUE(uidriver::Type(edit, "654321"));
    ASSERT_TRUE(uidriver::WaitText(edit, "654321", deskkit::kSettle));
    ASSERT_TRUE(uidriver::Key(edit, VK_RETURN));
  }
  EXPECT_TRUE(WaitBoxText(panel, IDC_MANAGEMENT_TEXT, "主管[00]密码更改成功!"));
  PressIn(panel, VK_ESCAPE);
  ASSERT_TRUE(uidriver::WaitGone(panel, deskkit::kSettle));
  // Opening the panel anew makes the check read the changed password; the success message alone
  // would not prove that it was saved.
  ASSERT_TRUE(uidriver::Key(Item(kFunctionBox), VK_F9));
  Supervisor("00", "654321");
  panel = Dialog("系统管理");
  ASSERT_NE(panel, nullptr) << "the new password passes the check";
  PressIn(panel, VK_ESCAPE);
  ASSERT_TRUE(uidriver::WaitGone(panel, deskkit::kSettle));

  // The check left with Esc opens nothing.
  ASSERT_TRUE(uidriver::Key(Item(kFunctionBox), VK_F9));
  HWND check = Dialog("收银主管密码校验");
  ASSERT_NE(check, nullptr);
  PressIn(check, VK_ESCAPE);
  ASSERT_TRUE(uidriver::WaitGone(check, deskkit::kSettle));
  // Half a second instead of the default, since a wait for something that must not appear runs to
  // its end whenever the test passes.
  EXPECT_EQ(Dialog("系统管理", 500), nullptr);
}

TEST_F(FrontDesk, AnOperatorAddedOnThePanelSignsIn) {
  prepare_ = [](Desk& d) {
    // The host's canned reply: code 00 and a text. The status line later joins them as
    // "签到返回:00=签到成功". The file named in Script must be the one given to Answer.
    Bytes answer(kDynSize);
    answer.Put(kD039, "00").Put(kD056, "签到成功");
    d.Answer("signin.bin", answer);
    d.Script({"ret=0 dyn=signin.bin"});
  };
  Start(false);
  // Signed out, so F9 goes to the operator box here and not to the function box as in the other
  // tests.
  ASSERT_TRUE(uidriver::Key(Item(kOperatorBox), VK_F9));
  Supervisor("00", kSupervisorPassword);
  HWND panel = Dialog("系统管理");
  ASSERT_NE(panel, nullptr);
  PressIn(panel, '4');
  HWND step = Dialog("增加操作员");
  ASSERT_NE(step, nullptr);
  HWND edit = uidriver::Control(step, IDC_OPER_EDIT);
  ASSERT_TRUE(uidriver::Type(edit, "07"));
  ASSERT_TRUE(uidriver::WaitText(edit, "07", deskkit::kSettle));
  ASSERT_TRUE(uidriver::Key(edit, VK_RETURN));
  std::string added = std::string("增加操作员[07]成功,初始密码:") + kInitial + " !";
  EXPECT_TRUE(WaitBoxText(panel, IDC_MANAGEMENT_TEXT, added));
  PressIn(panel, VK_ESCAPE);
  ASSERT_TRUE(uidriver::WaitGone(panel, deskkit::kSettle));
  // Reads the file itself, so the new entry is known to be saved and to hold the initial password
  // under the shared key.
  EXPECT_EQ(twkit::Ini(desk_->Dir() + "oper.ini", "OPER", "07"), Block("07", kInitial));

  // The panel leaves the focus in the function box: the cashier signs in by the button.
  ASSERT_TRUE(uidriver::PressButton(Item(kSignIn)));
  // Each step waits for the focus to arrive: the button leads to the operator box, and Enter there
  // to the password box. Typing sooner could miss the box.
  ASSERT_TRUE(uidriver::WaitFocus(Item(kOperatorBox), deskkit::kSettle));
  TypeInto(kOperatorBox, "07");
  ASSERT_TRUE(uidriver::WaitFocus(Item(kPasswordBox), deskkit::kSettle));
  TypeInto(kPasswordBox, kInitial);
  EXPECT_TRUE(uidriver::WaitUntil([&] { return uidriver::Text(Item(kStatus)) == "签到返回:00=签到成功"; },
                                  deskkit::kAppear))
      << uidriver::Text(Item(kStatus));
  EXPECT_EQ(desk_->Terminf("gsaOper"), "07");
  EXPECT_EQ(desk_->Log().find(kInitial), std::string::npos) << "the initial password is never logged";
}

TEST_F(FrontDesk, JournalAndTotalsFromTheirCodes) {
  prepare_ = [](Desk& d) {
    // Amounts are in fen, so 10000 shows as 100.00. The flag marks the sale as voided; the void
    // itself is a second record with its own voucher.
    DynData sale = journalfix::Trade("28", 10000, "000001");
    sale.void_flag = 1;
    ASSERT_TRUE(journalfix::Write(d.Dir() + "tradelog", {sale, journalfix::Trade("32", 10000, "000002")}));
  };
  Start(true);
  TypeInto(kFunctionBox, "7");
  HWND journal = Dialog("操作流水查询结果");
  ASSERT_NE(journal, nullptr);
  HWND list = uidriver::Control(journal, IDC_TRACE_LIST);
  ASSERT_TRUE(uidriver::WaitUntil([&] { return uidriver::ListRowCount(list) == 2; }, deskkit::kSettle));
  // Column 6 is the state. The sale's flag gives "已撤销", while the record of the void stays "正常".
  EXPECT_EQ(uidriver::ListCell(list, 0, 6), "已撤销");
  EXPECT_EQ(uidriver::ListCell(list, 1, 6), "正常");
  // Shot once the rows are on the screen: many dark text pixels in the list.
  uidriver::WaitUntil(
      [&] {
        uidriver::Image image;
        if (!uidriver::CaptureWindow(list, &image)) return false;
        int dark = 0;
        // A pixel counts as dark when all three colour bytes are below 80. The outcome of this
        // wait is not asserted, because it only times the screenshot.
        for (uint32_t p : image.pixels) dark += (p & 0xFF) < 80 && ((p >> 8) & 0xFF) < 80 && ((p >> 16) & 0xFF) < 80;
        return dark > 500;
      },
      deskkit::kSettle);
  uidriver::SaveScreenshot(uidriver::ShotPath("frontdesk_journal").c_str());
  PressIn(journal, VK_ESCAPE);
  ASSERT_TRUE(uidriver::WaitGone(journal, deskkit::kSettle));

  TypeInto(kFunctionBox, "8");
  HWND totals = Dialog("统计信息");
  ASSERT_NE(totals, nullptr);
  // The voided sale still counts as a sale, with the void counted beside it: one of each at
  // 100.00. With no refund the count is "000" and the sum "0.00".
  const std::pair<int, const char*> fields[] = {{IDC_SUM_SALE_COUNT, "001"}, {IDC_SUM_SALE_SUM, "100.00"},
                                                {IDC_SUM_VOID_COUNT, "001"}, {IDC_SUM_VOID_SUM, "100.00"},
                                                {IDC_SUM_REFUND_COUNT, "000"}, {IDC_SUM_REFUND_SUM, "0.00"}};
  for (const auto& f : fields) EXPECT_TRUE(WaitBoxText(totals, f.first, f.second)) << f.first;
  deskkit::Shot(main_, "frontdesk_totals");
  PressIn(totals, '2');
  ASSERT_TRUE(uidriver::WaitGone(totals, deskkit::kSettle));
}

TEST_F(FrontDesk, UpgradeNowEndsTheFrontEndAndItsNextStartIsRefused) {
  prepare_ = [](Desk& d) {
    // The flag starts at 0, so the 1 read after the exit can only come from the panel's key 0.
    d.Write("welocfg.ini", "[TERMINF]\r\nWILL_VERSION_NO=V9.9\r\nIMMEDIATE_FLG=0\r\n");
  };
  Start(true);
  ASSERT_TRUE(uidriver::Key(Item(kFunctionBox), VK_F9));
  Supervisor("00", kSupervisorPassword);
  HWND panel = Dialog("系统管理");
  ASSERT_NE(panel, nullptr);
  PressIn(panel, '0');
  std::string text;
  // The box has to be closed before the wait for the exit, as the program ends only after its OK.
  ASSERT_TRUE(deskkit::CloseBox("提示", &text));
  EXPECT_EQ(text, "马上升级功能设置成功,按确定后程序退出!");
  DWORD code = 1;
  ASSERT_TRUE(shown_->WaitExit(&code));
  EXPECT_EQ(desk_->Ini("welocfg.ini", "IMMEDIATE_FLG"), "1");
  EXPECT_EQ(desk_->Terminf("KIVO_ISOPEN"), "0");

  // The same Desk is used again, so the flag set by the first run is still in the folder. Main is
  // not called, since a message box is expected in place of the main window.
  shown_.reset(new Shown(*desk_));
  ASSERT_TRUE(deskkit::CloseBox("提示", &text));
  EXPECT_EQ(text, "正在升级中，请稍后重试!");
  ASSERT_TRUE(shown_->WaitExit(&code));
}

}  // namespace
