// The supervisor check (template 103) against a fixture oper.ini and the installation key:
// Enter moves from the number to the password, a refusal says why and selects both texts with
// the focus back on the number, the right pair ends with IDOK, and an empty number never matches.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "OperFile.h"
#include "Secrets.h"
#include "SharedDlgIds.h"
#include "testkit.h"
#include "uikit.h"

using uikit::HostRun;

namespace {

const char kCaption[] = "收银主管密码校验";
const char kKey[] = "1F2E3D4C5B6A7988";

std::string Block(const char* number, const char* password) {
  char out[OPER_BLOCK_BUF] = "";
  EXPECT_EQ(MakeOperBlockWithKey(number, password, kKey, out, sizeof out), OPER_ACCEPTED);
  return out;
}

class SupervisorCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(WriteInstallSecret(kSecretOperKey, kKey), SECRET_OK);
    Begin();
  }
  // A fresh folder with the fixture oper.ini. The "=" line is what a look-up of an empty number
  // would find.
  void Begin() {
    host_.reset();
    host_.reset(new HostRun);
    std::string ini = "[OPER]\r\n5001=" + Block("5001", "1111") + "\r\n[MANAGEOPER]\r\n=" + Block("", "1234") +
                      "\r\n9001=" + Block("9001", "1234") + "\r\n";
    host_->WriteFile("oper.ini", ini);
  }
  void TearDown() override { DeleteInstallSecret(kSecretOperKey); }

  void Show(const char* args = "supervisor") {
    dlg_ = host_->Start(args, kCaption);
    ASSERT_NE(dlg_, nullptr);
    number_ = uidriver::Control(dlg_, IDC_SUPERVISOR_NUMBER);
    password_ = uidriver::Control(dlg_, IDC_SUPERVISOR_PASSWORD);
    status_ = uidriver::Control(dlg_, IDC_SUPERVISOR_STATUS);
    ASSERT_TRUE(number_ && password_ && status_);
    ASSERT_TRUE(uidriver::WaitFocus(number_, uikit::kSettle));
  }
  // Types text; the edit then shows shown (text itself when null).
  void TypeInto(HWND edit, const char* text, const char* shown = nullptr) {
    ASSERT_TRUE(uidriver::Type(edit, text));
    ASSERT_TRUE(uidriver::WaitText(edit, shown ? shown : text, uikit::kSettle)) << uidriver::Text(edit);
  }
  // Number (added to what the number edit shows), Enter, password, Enter.
  void Enter(const char* number, const char* password) {
    TypeInto(number_, number, (uidriver::Text(number_) + number).c_str());
    ASSERT_TRUE(uidriver::Key(number_, VK_RETURN));
    ASSERT_TRUE(uidriver::WaitFocus(password_, uikit::kSettle)) << "Enter moves on to the password";
    TypeInto(password_, password);
    ASSERT_TRUE(uidriver::Key(password_, VK_RETURN));
  }
  void ExpectRefused(const char* status, const char* shot) {
    EXPECT_TRUE(uidriver::WaitText(status_, status, uikit::kSettle)) << uidriver::Text(status_);
    EXPECT_TRUE(uidriver::WaitFocus(number_, uikit::kSettle)) << "the focus goes back to the number";
    for (HWND edit : {number_, password_}) {
      DWORD start = 1, end = 0;
      ASSERT_TRUE(uidriver::Selection(edit, &start, &end));
      EXPECT_EQ(start, 0u);
      EXPECT_EQ(end, (DWORD)uidriver::Text(edit).size()) << "the whole text is selected";
    }
    EXPECT_TRUE(uidriver::IsVisible(dlg_)) << "a refusal never ends the dialog";
    host_->Shot(dlg_, shot);
  }
  void ExpectEnd(int result) {
    ASSERT_TRUE(host_->Finish());
    EXPECT_EQ(host_->Result(), result);
    EXPECT_EQ(host_->Value("password_left"), "0") << "the typed password is wiped from the dialog";
  }

  std::unique_ptr<HostRun> host_;
  HWND dlg_ = nullptr, number_ = nullptr, password_ = nullptr, status_ = nullptr;
};

TEST_F(SupervisorCheck, EnterOnAnEmptyNumberDoesNothing) {
  Show();
  ASSERT_TRUE(uidriver::Key(number_, VK_RETURN));
  TypeInto(number_, "9");  // handled after the Enter: the focus stayed
  EXPECT_TRUE(uidriver::HasFocus(number_));
  EXPECT_EQ(uidriver::Text(status_), "");
  ASSERT_TRUE(uidriver::Key(number_, VK_ESCAPE));
  ExpectEnd(IDCANCEL);
}

TEST_F(SupervisorCheck, WrongPasswordIsRefusedAndTheRightPairIsAccepted) {
  Show();
  Enter("9001", "9999");
  ExpectRefused("密码错误", "commonui_supervisor_wrong_password");
  // Both texts are selected, so typing replaces them: the first key leaves one digit (a wait on
  // the whole number would pass before any key was handled).
  TypeInto(number_, "9");
  Enter("001", "1234");
  ExpectEnd(IDOK);
  EXPECT_EQ(host_->Value("number"), "9001");
}

TEST_F(SupervisorCheck, NumbersNotInTheSupervisorSectionAreUnknown) {
  struct {
    const char* name;
    const char* number;
    const char* password;
  } cases[] = {{"not in oper.ini", "8888", "1234"}, {"an operator, not a supervisor", "5001", "1111"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Show();
    Enter(c.number, c.password);
    ExpectRefused("操作员不存在", "commonui_supervisor_unknown");
    ASSERT_TRUE(uidriver::Key(number_, VK_ESCAPE));
    ExpectEnd(IDCANCEL);
    Begin();
  }
}

TEST_F(SupervisorCheck, AnEmptyNumberNeverMatches) {
  Show();
  ASSERT_TRUE(uidriver::Key(number_, VK_TAB));
  ASSERT_TRUE(uidriver::WaitFocus(password_, uikit::kSettle));
  TypeInto(password_, "1234");
  ASSERT_TRUE(uidriver::Key(password_, VK_RETURN));
  ExpectRefused("操作员不存在", "commonui_supervisor_empty_number");
  ASSERT_TRUE(uidriver::Key(number_, VK_ESCAPE));
  ExpectEnd(IDCANCEL);
}

TEST_F(SupervisorCheck, WithoutTheInstallationKeyNobodyIsAccepted) {
  DeleteInstallSecret(kSecretOperKey);
  Show();
  Enter("9001", "1234");
  ExpectRefused("密码错误", "commonui_supervisor_no_key");
  ASSERT_TRUE(uidriver::Key(number_, VK_ESCAPE));
  ExpectEnd(IDCANCEL);
}

TEST_F(SupervisorCheck, TheConfigurationToolsCopyIsTopmost) {
  host_.reset();
  for (bool topmost : {false, true}) {
    SCOPED_TRACE(topmost ? "topmost" : "plain");
    HostRun host;
    host.WriteFile("oper.ini", "[MANAGEOPER]\r\n");
    HWND dlg = host.Start(topmost ? "supervisor topmost" : "supervisor", kCaption);
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ((GetWindowLongA(dlg, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0, topmost);
    ASSERT_TRUE(uidriver::Key(uidriver::Control(dlg, IDC_SUPERVISOR_NUMBER), VK_ESCAPE));
    ASSERT_TRUE(host.Finish());
    EXPECT_EQ(host.Result(), IDCANCEL);
  }
}

}  // namespace
