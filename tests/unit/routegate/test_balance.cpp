// The balance dialog on the display after an approved balance inquiry with BALANCEVIEW 1: its
// texts, its ends (Esc, the skinned close button), its reuse with fresh values, and the cases
// that show no dialog.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "rgkit.h"
#include "svckit.h"
#include "testkit.h"
#include "uidriver.h"
#include "uikit.h"

using namespace rglayout;
using rgkit::Program;

namespace {

// The host service is started once for the suite and removed after it, so the tests share it while
// building their own program folders. A test scripts the engine's answers, starts the driver
// through rgkit::Shown, works the dialog from this process, and calls Finish to collect the
// results. The response file and the log are read after that.
class Balance : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { rgkit::StartHostService(); }
  static void TearDownTestSuite() { rgkit::RemoveHostService(); }
};

const char kCaption[] = "余额信息";

// Numbers the amounts from D01 by position: {"12.3", "0"} gives
// [{"SortCode":"D01","SortAmt":"12.3"},{"SortCode":"D02","SortAmt":"0"}]. The fixed "D0" prefix
// keeps the codes three characters long for up to nine amounts.
std::string Categories(const std::vector<std::string>& amounts) {
  std::string s = "[";
  for (size_t i = 0; i < amounts.size(); ++i)
    s += (i ? "," : "") + std::string("{\"SortCode\":\"D0") + std::to_string(i + 1) + "\",\"SortAmt\":\"" + amounts[i] +
         "\"}";
  return s + "]";
}

// An approved balance answer: drug and non-drug balances (9 digits each), credit (14 digits) and
// the category list.
Bytes BalanceAnswer(const std::string& code, const char* drug, const char* nodrug, const char* credit,
                    const std::string& list) {
  Bytes dyn(kDynSize);
  dyn.Put(kD039, code).Put(kD056, code == "00" ? "交易成功" : "余额不足");
  // Both fields open with two characters before the digits. In kD054 the drug balance then starts
  // at offset 2 and the non-drug one at 11, so both must be exactly nine digits.
  dyn.Put(kD054, std::string("01") + drug + nodrug).Put(kD061, std::string("01") + credit);
  dyn.PutInt(kDLen046, (int)list.size()).Put(kD046, list).PutInt(kDLen047, 6).Put(kD047, "[\"a\"]");
  return dyn;
}

// The texts of controls 5011 ... 5018.
std::vector<std::string> Texts(HWND dlg) {
  std::vector<std::string> out;
  // Control 5019 is left out because it should stay hidden and empty; the first test checks it
  // separately.
  for (int id = 5011; id <= 5018; ++id) out.push_back(uidriver::Text(uidriver::Control(dlg, id)));
  return out;
}

// Call 1 uses req1.bin and rsp1.bin, call 2 req2.bin and rsp2.bin, so a test finds an answer by
// its call's number.
std::string Args(Program& p, int calls, const char* code = "03") {
  std::string args = "Routegate";
  for (int i = 1; i <= calls; ++i) {
    std::string n = std::to_string(i);
    args += " \"" + p.Request("req" + n + ".bin", rgkit::TradeRequestFor(code)) + "\" \"" + p.Dir() + "rsp" + n + ".bin\"";
  }
  return args;
}

TEST_F(Balance, TheDialogShowsEachAnswerAndEndsAsTheCashierCloses) {
  Program p("rg-balance");
  p.Setbench({{"BALANCEVIEW", "1"}});
  // The dialog adds the two balances: 12345 + 55 = 12400 fen, shown as 124.00. The credit of
  // 987654 fen becomes 9876.54.
  p.Answer("a1.bin", BalanceAnswer("00", "000012345", "000000055", "00000000987654",
                                   Categories({"12.3", "0", "1.05", "100", "0.01", "88888888.88"})));
  p.Answer("a2.bin", BalanceAnswer("00", "000000100", "000000001", "00000000000000",
                                   Categories({"1", "2", "3", "4", "5", "6"})));
  p.Script({"ret=0 dyn=a1.bin type=3", "ret=0 dyn=a2.bin type=3"});
  rgkit::Shown shown(p, Args(p, 2));

  HWND dlg = uidriver::WaitWindow("#32770", kCaption, 20000);
  ASSERT_TRUE(dlg) << "no balance dialog";
  // The window may be found before its texts are set, so wait for the first figure before reading
  // the other controls.
  ASSERT_TRUE(uikit::WaitControlText(dlg, 5011, "      124.00"));
  const std::vector<std::string> first = {"      124.00", "       9876.54", "       12.30", "        0.00",
                                          "        1.05", "      100.00", "        0.01", " 88888888.88"};
  EXPECT_EQ(Texts(dlg), first);
  EXPECT_FALSE(uidriver::IsVisible(uidriver::Control(dlg, 5019)));
  EXPECT_EQ(uidriver::Text(uidriver::Control(dlg, 5019)), "");
  EXPECT_FALSE(uidriver::IsVisible(uidriver::Control(dlg, IDCANCEL)));
  Sleep(500);  // shown a moment before it is drawn: the picture is for people, nothing waits on it
  uidriver::SaveScreenshot(uidriver::ShotPath("rg_balance").c_str());
  EXPECT_TRUE(uidriver::Key(dlg, VK_ESCAPE));
  // Both dialogs have the same class and caption, so the first must be gone before the next
  // search, or WaitWindow could return it again.
  ASSERT_TRUE(uidriver::WaitGone(dlg, 10000));

  // The same dialog object again, with the second answer's figures.
  HWND again = uidriver::WaitWindow("#32770", kCaption, 20000);
  ASSERT_TRUE(again) << "no second balance dialog";
  // 100 + 1 fen is 1.01; a figure left over from the first answer would make this wait fail.
  ASSERT_TRUE(uikit::WaitControlText(again, 5011, "        1.01"));
  const std::vector<std::string> second = {"        1.01", "          0.00", "        1.00", "        2.00",
                                           "        3.00", "        4.00", "        5.00", "        6.00"};
  EXPECT_EQ(Texts(again), second);
  EXPECT_TRUE(uikit::ClickCloseButton(again));
  ASSERT_TRUE(uidriver::WaitGone(again, 10000));

  rgkit::Run run;
  // A call does not return while its dialog is open, so Finish comes after both have been closed.
  ASSERT_TRUE(shown.Finish(&run));
  ASSERT_EQ(run.calls.size(), 2u);
  for (auto& c : run.calls) {
    EXPECT_EQ(c["result"], "0");
    EXPECT_EQ(c["loaded"], "none");
  }
  Bytes rsp(testkit::ReadFile(p.Dir() + "rsp1.bin"));
  // The response carries the digits as the engine gave them, without the sum or the yuan format of
  // the dialog.
  EXPECT_EQ(rsp.Get(kBalanceDrug), "000012345");
  EXPECT_EQ(rsp.Get(kBalanceNodrug), "000000055");
  EXPECT_EQ(rsp.Get(kAccountCredit), "00000000987654");
  EXPECT_EQ(rsp.Text(kRspList), "[\"a\"]");
  const std::string log = p.Log();
  size_t first_ = log.find("DoHealthRedeem user dlgBalanceMsg cancel!");
  EXPECT_NE(first_, std::string::npos);
  // Esc and the close button log the same line, so it must occur twice; searching from one past
  // the first match keeps that match from counting again.
  EXPECT_NE(log.find("DoHealthRedeem user dlgBalanceMsg cancel!", first_ + 1), std::string::npos);
}

TEST_F(Balance, AListThatIsNotJsonShowsZerosForEveryCategory) {
  Program p("rg-balance");
  p.Setbench({{"BALANCEVIEW", "1"}});
  p.Answer("a1.bin", BalanceAnswer("00", "000000300", "000000000", "00000000000100", "D01=12.30;D02=1"));
  p.Script({"ret=0 dyn=a1.bin type=3"});
  rgkit::Shown shown(p, Args(p, 1));
  HWND dlg = uidriver::WaitWindow("#32770", kCaption, 20000);
  ASSERT_TRUE(dlg);
  ASSERT_TRUE(uikit::WaitControlText(dlg, 5011, "        3.00"));
  std::vector<std::string> texts = Texts(dlg);
  EXPECT_EQ(texts[1], "          1.00");
  // Controls 5011 and 5012 come from the balance and credit fields and keep their values, so the
  // loop starts at index 2, the first category.
  for (size_t i = 2; i < texts.size(); ++i) EXPECT_EQ(texts[i], "        0.00") << "control " << 5011 + i;
  EXPECT_TRUE(uidriver::Key(dlg, VK_ESCAPE));
  rgkit::Run run;
  ASSERT_TRUE(shown.Finish(&run));
  EXPECT_EQ(run.calls.size(), 1u);
}

TEST_F(Balance, NoDialogUnlessTheCodeIsExactly03TheAnswerApprovedTheListUsableAndBalanceViewOne) {
  const std::string six = Categories({"1", "2", "3", "4", "5", "6"});
  const std::string five = Categories({"1", "2", "3", "4", "5"});
  // Apart from the refused inquiry, the rows still expect the balances in the response, so a
  // missing dialog does not mean missing data. The 4 in the second row is the scripted engine's
  // return value and has to come back as the call's result.
  struct Row {
    const char* what;
    const char* balanceView;
    const char* code;
    std::string answerCode, list;
    const char* ret;
    bool balances;  // the balance fields are in the response
  } rows[] = {
      {"a code read as 3", "1", " 3", "00", six, "0", true},
      {"five categories", "1", "03", "00", five, "4", true},
      {"seven categories", "1", "03", "00", "[{}," + six.substr(1), "0", true},
      {"a refused inquiry", "1", "03", "51", six, "0", false},
      {"BALANCEVIEW 0", "0", "03", "00", six, "0", true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Program p("rg-nodialog");
    p.Setbench({{"BALANCEVIEW", r.balanceView}});
    p.Answer("a1.bin", BalanceAnswer(r.answerCode, "000012345", "000000055", "00000000987654", r.list));
    p.Script({std::string("ret=") + r.ret + " dyn=a1.bin type=3"});
    rgkit::Shown shown(p, Args(p, 1, r.code));
    rgkit::Run run;
    // Nobody closes a dialog here, so one that appeared would hold the call past the 20-second
    // limit.
    ASSERT_TRUE(shown.Finish(&run, 20000)) << "the call waited: a dialog was shown";
    ASSERT_EQ(run.calls.size(), 1u);
    EXPECT_EQ(run.calls[0]["result"], r.ret);
    Bytes rsp(testkit::ReadFile(p.Dir() + "rsp1.bin"));
    EXPECT_EQ(rsp.Get(kResponseCode), r.answerCode);
    // A balance field that was not filled holds zero bytes, not '0' characters.
    EXPECT_EQ(rsp.Get(kBalanceDrug), r.balances ? "000012345" : std::string(9, '\0'));
    EXPECT_EQ(rsp.Get(kAccountCredit), r.balances ? "00000000987654" : std::string(14, '\0'));
    EXPECT_EQ(rsp.Text(kRspSum), r.balances ? r.list : "");
  }
}

}  // namespace
