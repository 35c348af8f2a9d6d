// The login gate: [APP] giRunMode of oper.ini holding 1 puts the supervisor check "登陆界面"
// before everything; any other value, or none, opens the main dialog at once. A refused or
// cancelled login ends the tool with every file as it was.
#include <gtest/gtest.h>

#include <string>

#include "OperFile.h"
#include "Secrets.h"
#include "testkit.h"
#include "toolkit.h"

using namespace toolkit;

namespace {

// SetUp stores this key as the install secret and Block makes the password blocks with it. Both
// must use the same key, or the right pair could not open the tool.
const char kKey[] = "1F2E3D4C5B6A7988";
const int kNumber = 1041, kPassword = 1001, kStatus = 1042;  // the supervisor check's controls

// A refused pair is only an EXPECT failure here, since gtest's ASSERT macros need a function that
// returns void.
std::string Block(const char* number, const char* password) {
  char out[OPER_BLOCK_BUF] = "";
  EXPECT_EQ(MakeOperBlockWithKey(number, password, kKey, out, sizeof out), OPER_ACCEPTED);
  return out;
}

class Gate : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(WriteInstallSecret(kSecretOperKey, kKey), SECRET_OK); }
  // gtest runs TearDown even after a fatal failure in SetUp or in the test body, so the key is
  // removed either way.
  void TearDown() override { DeleteInstallSecret(kSecretOperKey); }

  // Puts 5001 under [OPER] and 9001 under [MANAGEOPER], so a test can tell an operator from a
  // supervisor. A null app leaves the [APP] section out altogether, which is a different case from
  // an empty giRunMode line.
  std::string OperIni(const char* app) {
    std::string s = "[OPER]\r\n5001=" + Block("5001", "1111") + "\r\n";
    if (app) s += std::string("[APP]\r\n") + app + "\r\n";
    return s + "[MANAGEOPER]\r\n9001=" + Block("9001", "1234") + "\r\n";
  }
};

TEST_F(Gate, NoLoginUnlessTheOperatorFileAsksForIt) {
  struct Row {
    const char* what;
    const char* app;  // the [APP] lines, null: no section
    bool file;
  } rows[] = {{"no oper.ini", nullptr, false}, {"no [APP]", nullptr, true}, {"giRunMode=0", "giRunMode=0", true},
              {"giRunMode=2", "giRunMode=2", true}, {"giRunMode empty", "giRunMode=", true}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    ToolRun run;
    if (r.file) run.WriteFile("oper.ini", OperIni(r.app));
    ASSERT_TRUE(run.Start(Ini::Default()));
    EXPECT_NE(run.WaitMain(), nullptr);
    // A timeout of 0 is enough, since the main dialog is already up and a login would have come
    // before it.
    EXPECT_EQ(run.WaitDialog(kLoginCaption, 0), nullptr);
  }
}

TEST_F(Gate, TheLoginComesFirstAndOnlyTheRightPairOpens) {
  ToolRun run;
  run.WriteFile("oper.ini", OperIni("giRunMode=1"));
  ASSERT_TRUE(run.Start(Ini::Default()));
  HWND login = run.WaitDialog(kLoginCaption, kAppear);
  ASSERT_NE(login, nullptr);
  EXPECT_TRUE(GetWindowLongA(login, GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_EQ(run.WaitDialog(kMainCaption, 0), nullptr) << "nothing else before the login";
  HWND number = GetDlgItem(login, kNumber), password = GetDlgItem(login, kPassword);
  // Enter in the number field must carry the focus to the password before the second Enter submits
  // the pair. WM_SETTEXT replaces whatever a refused attempt left behind, and the 2000 ms limit
  // keeps a hung tool from blocking the test. A failed ASSERT leaves only the lambda, not the
  // test.
  auto enter = [&](const char* n, const char* p) {
    ASSERT_TRUE(SendMessageTimeoutA(number, WM_SETTEXT, 0, (LPARAM)n, SMTO_ABORTIFHUNG, 2000, nullptr));
    ASSERT_TRUE(uidriver::Key(number, VK_RETURN));
    ASSERT_TRUE(uidriver::WaitFocus(password, kSettle));
    ASSERT_TRUE(SendMessageTimeoutA(password, WM_SETTEXT, 0, (LPARAM)p, SMTO_ABORTIFHUNG, 2000, nullptr));
    ASSERT_TRUE(uidriver::Key(password, VK_RETURN));
  };
  enter("5001", "1111");  // an operator, but no supervisor
  EXPECT_TRUE(uidriver::WaitText(GetDlgItem(login, kStatus), "操作员不存在", kSettle));
  // 9001 does stand under [MANAGEOPER], so this time the refusal is about the password.
  enter("9001", "9999");
  EXPECT_TRUE(uidriver::WaitText(GetDlgItem(login, kStatus), "密码错误", kSettle));
  run.Shot("login", login);
  enter("9001", "1234");
  EXPECT_NE(run.WaitMain(), nullptr);
}

TEST_F(Gate, ACancelledLoginEndsWithEveryFileAsItWas) {
  ToolRun run;
  std::string oper = OperIni("giRunMode=1");
  run.WriteFile("oper.ini", oper);
  Ini ini = Ini::Default();
  ASSERT_TRUE(run.Start(ini));
  HWND login = run.WaitDialog(kLoginCaption, kAppear);
  ASSERT_NE(login, nullptr);
  ASSERT_TRUE(uidriver::Key(GetDlgItem(login, kNumber), VK_ESCAPE));
  EXPECT_TRUE(run.WaitEnd());
  EXPECT_EQ(run.Settings(), ini.Bytes());
  EXPECT_EQ(run.ReadFile("oper.ini"), oper);
  EXPECT_FALSE(testkit::Exists(run.Dir() + "loginflg.dat"));
}

}  // namespace
