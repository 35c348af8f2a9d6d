// The operator login and the function-code dispatch, with the engine stand-in answering the
// sign-in: an approved login signs the operator on (boxes off, buttons by ENABLE, gsaOper,
// gbIssignon, the next exchange's CasherNo), every refusal changes nothing, sign-out undoes it;
// typed codes with and without a leading zero, the refusals of the dispatch, and F8.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "OperFile.h"
#include "Secrets.h"
#include "deskkit.h"
#include "rglayout.h"
#include "testkit.h"
#include "twkit.h"
#include "uidriver.h"

using deskkit::Desk;
using deskkit::Settings;
using deskkit::Shown;

namespace {

const char kKey[] = "13579BDF2468ACE0";
const char kPrompt[] = "操作提示:\r\n请按数字键选择交易\r\n按确认键确认...\r\n";
const int kOperator = 1000, kPassword = 1001, kStatus = 1021, kFunction = 1022;

class Login : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { twkit::StartHostService("cd-host"); }
  static void TearDownTestSuite() { twkit::RemoveHostService(); }
  void SetUp() override { ASSERT_EQ(WriteInstallSecret(kSecretOperKey, kKey), SECRET_OK); }
  void TearDown() override { DeleteInstallSecret(kSecretOperKey); }
};

std::string Block(const char* number, const char* password) {
  char out[OPER_BLOCK_BUF] = "";
  EXPECT_EQ(MakeOperBlockWithKey(number, password, kKey, out, sizeof out), OPER_ACCEPTED);
  return out;
}

// A folder whose oper.ini knows operator 01 (password 1111) and whose engine answers each
// exchange with the code given.
void Prepare(Desk& desk, const std::vector<std::string>& codes) {
  desk.Write("oper.ini", "[APP]\r\ngiRunMode=1\r\n[OPER]\r\n01=" + Block("01", "1111") + "\r\n[MANAGEOPER]\r\n");
  std::vector<std::string> script;
  for (size_t i = 0; i < codes.size(); ++i) {
    std::string name = "answer" + std::to_string(i + 1) + ".bin";
    desk.Answer(name, rglayout::Bytes(rglayout::kDynSize).Put(rglayout::kD039, codes[i]));
    script.push_back("ret=0 dyn=" + name);
  }
  desk.Script(script);
}

HWND Ctl(HWND main, int id) { return uidriver::Control(main, id); }

void TypeInto(HWND edit, const std::string& text) {
  ASSERT_TRUE(uidriver::Type(edit, text.c_str()));
  ASSERT_TRUE(uidriver::WaitText(edit, text.c_str(), deskkit::kSettle)) << uidriver::Text(edit);
}

// The sign-in code, then number, Enter, password, Enter: what the status line then says.
std::string SignIn(HWND main, const std::string& number, const std::string& password, const char* until) {
  TypeInto(Ctl(main, kFunction), "3");
  EXPECT_TRUE(uidriver::Key(Ctl(main, kFunction), VK_RETURN));
  EXPECT_TRUE(uidriver::WaitUntil([&] { return uidriver::IsEnabled(Ctl(main, kOperator)); }, deskkit::kSettle))
      << "the sign-in code enables the operator box";
  EXPECT_TRUE(uidriver::WaitFocus(Ctl(main, kOperator), deskkit::kSettle));
  TypeInto(Ctl(main, kOperator), number);
  EXPECT_TRUE(uidriver::Key(Ctl(main, kOperator), VK_RETURN));
  EXPECT_TRUE(uidriver::WaitFocus(Ctl(main, kPassword), deskkit::kSettle)) << "Enter moves on to the password";
  EXPECT_TRUE(uidriver::WaitText(Ctl(main, kStatus), "请输入操作员号密码", deskkit::kSettle));
  if (!password.empty()) {
    EXPECT_TRUE(uidriver::Type(Ctl(main, kPassword), password.c_str()));
    EXPECT_TRUE(uidriver::WaitUntil([&] { return uidriver::Text(Ctl(main, kPassword)).size() == password.size(); },
                                    deskkit::kSettle));
  }
  EXPECT_TRUE(uidriver::Key(Ctl(main, kPassword), VK_RETURN));
  std::string status;
  uidriver::WaitUntil(
      [&] {
        status = uidriver::Text(Ctl(main, kStatus));
        return status.compare(0, strlen(until), until) == 0;
      },
      deskkit::kAppear);
  return status;
}

// The CasherNo the engine stand-in received in call n: the field's first 6 bytes.
std::string Casher(const Desk& desk, int n) { return desk.EngineInput(n).Get(rglayout::kInCasher).substr(0, 6); }

TEST_F(Login, Operator01SignsOnAndTheNextExchangeCarriesTheNumber) {
  Settings s;
  s.Set("gsaOper", "77");
  s.Section("IDC_SUM", "ENABLE", "0");
  Desk desk("cd-login", s);
  Prepare(desk, {"00", "00"});
  Shown run(desk);
  HWND main = run.Main();
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(uidriver::Text(Ctl(main, kOperator)), "77") << "the remembered operator";

  EXPECT_EQ(SignIn(main, "01", "1111", "签到返回:"), "签到返回:00=") << "the stand-in engine gives no text";
  deskkit::Shot(main, "cashdesk_signed_in");
  EXPECT_EQ(desk.Terminf("gsaOper"), "01");
  EXPECT_EQ(desk.Terminf("gbIssignon"), "1");
  for (int id : {kOperator, kPassword}) EXPECT_FALSE(uidriver::IsEnabled(Ctl(main, id))) << id;
  EXPECT_EQ(uidriver::Text(Ctl(main, kPassword)), "") << "the password stays nowhere";
  for (int i = 0; i < 15; ++i) {
    SCOPED_TRACE(deskkit::kSections[i]);
    EXPECT_EQ(uidriver::IsEnabled(Ctl(main, deskkit::kSectionButton[i])), i != 7) << "ENABLE decides";
  }
  EXPECT_EQ(uidriver::Text(Ctl(main, kFunction)), "");
  ASSERT_EQ(desk.EngineCalls().size(), 1u);
  EXPECT_EQ(Casher(desk, 1), std::string("77\0\0\0\0", 6)) << "the sign-in carries the number it started with";

  // The next operator signs in with another exchange, which carries 01, zero-filled.
  EXPECT_EQ(SignIn(main, "01", "1111", "签到返回:"), "签到返回:00=") << "the stand-in engine gives no text";
  ASSERT_EQ(desk.EngineCalls().size(), 2u);
  EXPECT_EQ(Casher(desk, 2), std::string("01\0\0\0\0", 6));
  EXPECT_EQ(desk.EngineInput(2).Get(rglayout::Field{0, 4}), desk.EngineInput(1).Get(rglayout::Field{0, 4}))
      << "both are sign-ins";

  // Sign-out: no exchange, the trade buttons off, the state written.
  TypeInto(Ctl(main, kFunction), "4");
  ASSERT_TRUE(uidriver::Key(Ctl(main, kFunction), VK_RETURN));
  EXPECT_TRUE(uidriver::WaitText(Ctl(main, kStatus), "签退返回 = 交易成功", deskkit::kSettle));
  EXPECT_EQ(desk.Terminf("gsaOper"), "");
  EXPECT_EQ(desk.Terminf("gbIssignon"), "2");
  for (int i = 0; i < 15; ++i)
    EXPECT_EQ(uidriver::IsEnabled(Ctl(main, deskkit::kSectionButton[i])), i == 2 || i == 3) << deskkit::kSections[i];
  EXPECT_EQ(desk.EngineCalls().size(), 2u);
  EXPECT_EQ(desk.Log().find("1111"), std::string::npos) << "the password is not logged";
}

// Each refusal leaves the sign-on state, the boxes and the stored operator as they were.
TEST_F(Login, RefusedLoginsChangeNothing) {
  struct Case {
    const char* name;
    const char* number;
    const char* password;
    bool withKey;
    const char* status;
    size_t exchanges;
  } cases[] = {
      {"unknown operator", "02", "1111", true, "操作员不存在", 0},
      {"the number as typed finds the entry", " 01", "1111", true, "操作员不存在", 0},
      {"wrong password", "01", "1112", true, "密码错误", 0},
      {"non-digit password", "01", "11a1", true, "密码错误", 0},
      {"empty password", "01", "", true, "密码错误", 0},
      {"no operator key installed", "01", "1111", false, "密码错误", 0},
      {"refused by the host", "01", "1111", true, "签到返回:05=", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.withKey) DeleteInstallSecret(kSecretOperKey);
    Settings s;
    s.Set("gsaOper", "77");
    Desk desk("cd-login", s);
    Prepare(desk, {"05"});
    {
      Shown run(desk);
      HWND main = run.Main();
      ASSERT_NE(main, nullptr);
      std::string status = SignIn(main, c.number, c.password, c.status);
      EXPECT_EQ(status.compare(0, strlen(c.status), c.status), 0) << status;
      EXPECT_EQ(desk.EngineCalls().size(), c.exchanges);
      EXPECT_EQ(desk.Terminf("gsaOper"), "77");
      EXPECT_EQ(desk.Terminf("gbIssignon"), "2");
      for (int id : {kOperator, kPassword}) EXPECT_TRUE(uidriver::IsEnabled(Ctl(main, id))) << "ready for another try";
      EXPECT_EQ(uidriver::Text(Ctl(main, kPassword)), "");
      EXPECT_FALSE(uidriver::IsEnabled(Ctl(main, 1002))) << "still signed out";
      EXPECT_EQ(uidriver::Text(Ctl(main, kFunction)), "");
      EXPECT_TRUE(uidriver::HasFocus(Ctl(main, kFunction)));
    }
    if (!c.withKey) ASSERT_EQ(WriteInstallSecret(kSecretOperKey, kKey), SECRET_OK);
  }
}

// Typed codes against the configured ones: a configured leading zero may be left out, a typed
// one may not be added; "0" also runs on an empty box; signed out only the sign-in and sign-out
// functions run; a disabled function and an unknown code are refused. The self-check stands for
// the handlers: its texts name it.
TEST_F(Login, TypedCodesFindTheirFunction) {
  struct Case {
    const char* name;
    const char* signedOn;  // gbIssignon
    const char* code;      // FUNCTION_ID of the self-check
    const char* enable;    // its ENABLE
    const char* typed;
    const char* result;    // "ran", "nothing" or the status text
  } cases[] = {
      {"configured 01, typed 1", "1", "01", "1", "1", "ran"},
      {"configured 01, typed 01", "1", "01", "1", "01", "ran"},
      {"configured 1, typed 01", "1", "1", "1", "01", "交易类型选择错误"},
      {"configured 0, nothing typed", "1", "0", "1", "", "ran"},
      {"disabled", "1", "01", "0", "1", "nothing"},
      {"signed out", "2", "01", "1", "1", "nothing"},
      {"unknown code", "1", "01", "1", "99", "交易类型选择错误"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Settings s;
    s.Set("gbIssignon", c.signedOn);
    s.Section("IDC_CONSUME", "FUNCTION_ID", "31");
    s.Section("IDC_SELF_CHECKING", "FUNCTION_ID", c.code);
    s.Section("IDC_SELF_CHECKING", "ENABLE", c.enable);
    Desk desk("cd-dispatch", s);
    Prepare(desk, {"00"});
    Shown run(desk);
    HWND main = run.Main();
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(uidriver::WaitText(Ctl(main, kStatus), kPrompt, deskkit::kSettle));
    if (*c.typed) TypeInto(Ctl(main, kFunction), c.typed);
    ASSERT_TRUE(uidriver::Key(Ctl(main, kFunction), VK_RETURN));
    std::string want = c.result;
    if (want != "ran") EXPECT_TRUE(uidriver::WaitText(Ctl(main, kFunction), "", deskkit::kSettle)) << "cleared";
    if (want == "ran") {
      EXPECT_TRUE(uidriver::WaitUntil(
          [&] { return uidriver::Text(Ctl(main, kStatus)).find("自检") != std::string::npos; }, deskkit::kAppear))
          << uidriver::Text(Ctl(main, kStatus));
    } else if (want == "nothing") {
      Sleep(300);
      EXPECT_EQ(uidriver::Text(Ctl(main, kStatus)), kPrompt) << "refused without a word";
    } else {
      EXPECT_TRUE(uidriver::WaitText(Ctl(main, kStatus), want.c_str(), deskkit::kSettle))
          << uidriver::Text(Ctl(main, kStatus));
    }
  }
}

// F8 runs the self-check whether or not anyone is signed on, as its setting says; without the
// setting it does nothing and logs why.
TEST_F(Login, F8RunsTheSelfCheckAsItsSettingSays) {
  struct Case {
    const char* name;
    const char* hotkey;  // SELF_CHECKING_HOTKEY, nullptr: missing
    bool runs;
  } cases[] = {{"on, signed out", "1", true}, {"off", "0", false}, {"missing", nullptr, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Settings s;
    if (c.hotkey)
      s.Set("SELF_CHECKING_HOTKEY", c.hotkey);
    else
      s.Drop("SELF_CHECKING_HOTKEY");
    Desk desk("cd-hotkey", s);
    Prepare(desk, {"00"});
    Shown run(desk);
    HWND main = run.Main();
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(uidriver::WaitText(Ctl(main, kStatus), kPrompt, deskkit::kSettle));
    ASSERT_TRUE(uidriver::Key(Ctl(main, kFunction), VK_F8));
    if (c.runs) {
      EXPECT_TRUE(uidriver::WaitUntil(
          [&] { return uidriver::Text(Ctl(main, kStatus)).find("自检") != std::string::npos; }, deskkit::kAppear));
    } else {
      Sleep(500);
      EXPECT_EQ(uidriver::Text(Ctl(main, kStatus)), kPrompt);
    }
    if (!c.hotkey)
      EXPECT_NE(desk.Log().find("读取pos.ini配置文件配置参数SELF_CHECKING_HOTKEY失败"), std::string::npos);
  }
}

}  // namespace
