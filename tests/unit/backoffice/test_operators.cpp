// Operator maintenance from the management panel on the display: adding, listing and deleting an
// operator, the three ends of an operator's password change, the supervisor's change, and the
// refusals that write nothing. Blocks are checked against DES computed here through libcrypto,
// under the test's operator key.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <gtest/gtest.h>
#include <openssl/des.h>

#include <string>

#include "BackOfficeIds.h"
#include "CfgFile.h"
#include "OperFile.h"
#include "Secrets.h"
#include "bohost.h"
#include "testkit.h"

namespace {

const char kKey[] = "1F2E3D4C5B6A7988";
const char kInitial[] = "7395";

// The block of number and password, written out again over libcrypto.
std::string Block(const std::string& number, const std::string& password) {
  std::string text = (number + password + "FFFFFFFFFFFFFFFF").substr(0, 16);
  unsigned char key[8], data[8], out[8];
  for (int i = 0; i < 8; ++i) {
    key[i] = (unsigned char)std::stoi(std::string(kKey + 2 * i, 2), nullptr, 16);
    data[i] = (unsigned char)std::stoi(text.substr(2 * i, 2), nullptr, 16);
  }
  DES_key_schedule ks;
  DES_set_key_unchecked((const_DES_cblock*)key, &ks);
  DES_ecb_encrypt((const_DES_cblock*)data, (DES_cblock*)out, &ks, DES_ENCRYPT);
  return testkit::Hex(std::string((char*)out, 8));
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class Operators : public bohost::Dialogs {
 protected:
  void SetUp() override {
    bohost::Dialogs::SetUp();
    ASSERT_EQ(WriteInstallSecret(kSecretOperKey, kKey), SECRET_OK);
    ASSERT_EQ(WriteInstallSecret(kSecretInitialOperPassword, kInitial), SECRET_OK);
    WriteFile("oper.ini", "[OPER]\r\n01=" + Block("01", "1234") + "\r\n07=" + Block("07", "1111") +
                              "\r\n[MANAGEOPER]\r\n00=" + Block("00", "888888") + "\r\n[APP]\r\ngiRunMode=0\r\n");
    ASSERT_NE(Start("management", "系统管理"), nullptr);
  }
  void TearDown() override {
    DeleteInstallSecret(kSecretOperKey);
    DeleteInstallSecret(kSecretInitialOperPassword);
    bohost::Dialogs::TearDown();
  }
  std::string Stored(const char* section, const char* key) {
    char value[256] = "";
    return GetCfgItem((Dir() + "oper.ini").c_str(), section, key, value) == 0 ? value : "<missing>";
  }
  // The operator dialog of the caption once it asks with the prompt; null when none came.
  HWND Step(const char* caption, const char* prompt) {
    HWND found = nullptr;
    uidriver::WaitUntil(
        [&] {
          found = bohost::WaitDialog(caption, 50);
          return found && uidriver::Text(uidriver::Control(found, IDC_OPER_PROMPT)) == prompt;
        },
        bohost::kAppear);
    EXPECT_NE(found, nullptr) << caption << " " << prompt;
    return found;
  }
  // Types the entry into the step's edit (shown as itself or as "*") and presses Enter.
  void Enter(HWND step, const char* entry) {
    HWND edit = uidriver::Control(step, IDC_OPER_EDIT);
    ASSERT_TRUE(uidriver::Type(edit, entry));
    ASSERT_TRUE(uidriver::WaitText(edit, entry, bohost::kSettle)) << uidriver::Text(edit);
    ASSERT_TRUE(uidriver::Key(edit, VK_RETURN));
  }
  // Runs the steps (prompt, entry) of one function and waits for the panel's text.
  void Chain(UINT key, const char* caption, std::initializer_list<std::pair<const char*, const char*>> steps,
             const std::string& text) {
    Press(key);
    for (const auto& s : steps) {
      HWND step = Step(caption, s.first);
      if (!step) return;
      Enter(step, s.second);
    }
    EXPECT_TRUE(WaitText(IDC_MANAGEMENT_TEXT, text)) << Text(IDC_MANAGEMENT_TEXT);
    EXPECT_EQ(bohost::WaitDialog(caption, 300), nullptr) << "the chain has ended";
  }
};

TEST_F(Operators, AddListAndDelete) {
  Press('4');
  HWND step = Step("增加操作员", "请输入操作员号:");
  ASSERT_NE(step, nullptr);
  Shot(step, "operator_add");
  // One digit is not a number: Enter does nothing.
  HWND edit = uidriver::Control(step, IDC_OPER_EDIT);
  ASSERT_TRUE(uidriver::Type(edit, "7"));
  ASSERT_TRUE(uidriver::WaitText(edit, "7", bohost::kSettle));
  ASSERT_TRUE(uidriver::Key(edit, VK_RETURN));
  ASSERT_TRUE(uidriver::Type(edit, "1"));  // shows the Enter was taken and the dialog still runs
  ASSERT_TRUE(uidriver::WaitText(edit, "71", bohost::kSettle));
  ASSERT_TRUE(uidriver::Key(edit, VK_BACK));
  ASSERT_TRUE(uidriver::Key(edit, VK_BACK));
  ASSERT_TRUE(uidriver::WaitText(edit, "", bohost::kSettle));
  EXPECT_EQ(Stored("OPER", "7"), "<missing>");
  Enter(step, "08");
  std::string added = std::string("增加操作员[08]成功,初始密码:") + kInitial + " !";
  ASSERT_TRUE(WaitText(IDC_MANAGEMENT_TEXT, added)) << Text(IDC_MANAGEMENT_TEXT);
  EXPECT_EQ(Stored("OPER", "08"), Block("08", kInitial));
  EXPECT_EQ(CheckOperPassword((Dir() + "oper.ini").c_str(), "OPER", "08", kInitial), OPER_ACCEPTED);

  // Again: refused, the file byte for byte as it was.
  std::string before = ReadFile("oper.ini");
  Chain('4', "增加操作员", {{"请输入操作员号:", "08"}}, "操作员[08]已存在!");
  EXPECT_EQ(ReadFile("oper.ini"), before);

  Press('6');
  EXPECT_TRUE(WaitText(IDC_MANAGEMENT_TEXT, "KIVO终端有如下操作员:[01  07  08]"));
  Chain('5', "删除操作员", {{"请输入操作员号:", "08"}}, "删除操作员[08]成功!");
  EXPECT_EQ(Stored("OPER", "08"), "<missing>");
  Chain(VK_NUMPAD5, "删除操作员", {{"请输入操作员号:", "08"}}, "操作员[08]不存在!");
  Press('6');
  EXPECT_TRUE(WaitText(IDC_MANAGEMENT_TEXT, "KIVO终端有如下操作员:[01  07]"));
  Press(VK_ESCAPE);
  ASSERT_TRUE(Finish());
  std::string log = Log();
  EXPECT_TRUE(Has(log, "增加操作员[08]成功,初始密码:**** !")) << log;
  EXPECT_FALSE(Has(log, kInitial)) << "the initial password is never logged";
  EXPECT_FALSE(Has(log, Block("08", kInitial))) << "nor a block";
}

TEST_F(Operators, TheThreeEndsOfAPasswordChange) {
  std::string before = ReadFile("oper.ini");
  Chain('7', "操作员改密", {{"请输入操作员号:", "07"}, {"请输入原密码:", "9999"}}, "操作员[07]原密码输入有误!");
  EXPECT_EQ(ReadFile("oper.ini"), before);
  Chain('7', "操作员改密",
        {{"请输入操作员号:", "07"}, {"请输入原密码:", "1111"}, {"请输入新密码:", "2222"}, {"重新输入新密码:", "3333"}},
        "两次输入的操作员[07]新密码不一致!");
  EXPECT_EQ(ReadFile("oper.ini"), before);
  Chain('7', "操作员改密", {{"请输入操作员号:", "09"}}, "操作员[09]不存在!");
  Chain('7', "操作员改密",
        {{"请输入操作员号:", "07"}, {"请输入原密码:", "1111"}, {"请输入新密码:", "2222"}, {"重新输入新密码:", "2222"}},
        "操作员[07]密码更改成功!");
  EXPECT_EQ(Stored("OPER", "07"), Block("07", "2222"));
  EXPECT_EQ(Stored("OPER", "01"), Block("01", "1234"));

  // An add right after the change: the profile write sees the changed file.
  Chain('4', "增加操作员", {{"请输入操作员号:", "12"}}, std::string("增加操作员[12]成功,初始密码:") + kInitial + " !");
  EXPECT_EQ(Stored("OPER", "07"), Block("07", "2222"));
  EXPECT_EQ(Stored("OPER", "12"), Block("12", kInitial));
  Press(VK_ESCAPE);
  ASSERT_TRUE(Finish());
  std::string log = Log();
  for (const char* secret : {"9999", "2222", "3333", "1111"}) EXPECT_FALSE(Has(log, secret)) << secret;
}

TEST_F(Operators, PasswordStepsMaskAndWantTheirLength) {
  Press('7');
  Enter(Step("操作员改密", "请输入操作员号:"), "07");
  HWND step = Step("操作员改密", "请输入原密码:");
  ASSERT_NE(step, nullptr);
  HWND edit = uidriver::Control(step, IDC_OPER_EDIT);
  EXPECT_EQ(SendMessageA(edit, EM_GETPASSWORDCHAR, 0, 0), '*');
  ASSERT_TRUE(uidriver::Type(edit, "11111"));  // the fifth digit is refused
  ASSERT_TRUE(uidriver::WaitText(edit, "1111", bohost::kSettle)) << uidriver::Text(edit);
  Shot(step, "operator_old_password");
  ASSERT_TRUE(uidriver::Key(edit, VK_BACK));
  ASSERT_TRUE(uidriver::WaitText(edit, "111", bohost::kSettle));
  ASSERT_TRUE(uidriver::Key(edit, VK_RETURN));  // three digits: nothing happens
  ASSERT_TRUE(uidriver::Type(edit, "1"));
  ASSERT_TRUE(uidriver::WaitText(edit, "1111", bohost::kSettle));
  // Esc in the middle of the chain: no text, nothing written.
  std::string before = ReadFile("oper.ini");
  ASSERT_TRUE(uidriver::Key(edit, VK_ESCAPE));
  EXPECT_TRUE(WaitText(IDC_MANAGEMENT_TEXT, ""));
  EXPECT_EQ(bohost::WaitDialog("操作员改密", 300), nullptr);
  EXPECT_EQ(ReadFile("oper.ini"), before);
  Press(VK_ESCAPE);
  ASSERT_TRUE(Finish());
}

TEST_F(Operators, SupervisorChange) {
  std::string before = ReadFile("oper.ini");
  Chain('8', "主管改密", {{"请输入新密码:", "123456"}, {"重新输入新密码:", "654321"}}, "两次输入的主管[00]新密码不一致!");
  EXPECT_EQ(ReadFile("oper.ini"), before);
  Chain(VK_NUMPAD8, "主管改密", {{"请输入新密码:", "123456"}, {"重新输入新密码:", "123456"}}, "主管[00]密码更改成功!");
  EXPECT_EQ(Stored("MANAGEOPER", "00"), Block("00", "123456"));
  EXPECT_EQ(CheckOperPassword((Dir() + "oper.ini").c_str(), "MANAGEOPER", "00", "123456"), OPER_ACCEPTED)
      << "the new password passes the supervisor check";

  // Supervisor 00 missing from the file's last section: SetCfgItem cannot add it.
  WriteFile("oper.ini", "[OPER]\r\n01=" + Block("01", "1234") + "\r\n[MANAGEOPER]\r\n99=" + Block("99", "111111") + "\r\n");
  before = ReadFile("oper.ini");
  Chain('8', "主管改密", {{"请输入新密码:", "123456"}, {"重新输入新密码:", "123456"}}, "主管[00]密码更改失败!");
  EXPECT_EQ(ReadFile("oper.ini"), before);
  Press(VK_ESCAPE);
  ASSERT_TRUE(Finish());
}

TEST_F(Operators, AddRefusedWithoutTheInstallationsSettings) {
  std::string before = ReadFile("oper.ini");
  ASSERT_EQ(WriteInstallSecret(kSecretInitialOperPassword, "12345"), SECRET_OK);
  Chain('4', "增加操作员", {{"请输入操作员号:", "08"}}, "增加操作员[08]失败!");
  ASSERT_EQ(WriteInstallSecret(kSecretInitialOperPassword, kInitial), SECRET_OK);
  ASSERT_EQ(DeleteInstallSecret(kSecretOperKey), SECRET_OK);
  Chain('4', "增加操作员", {{"请输入操作员号:", "08"}}, "增加操作员[08]失败!");
  Chain('7', "操作员改密", {{"请输入操作员号:", "07"}, {"请输入原密码:", "1111"}}, "操作员[07]原密码输入有误!");
  EXPECT_EQ(ReadFile("oper.ini"), before);
  Press(VK_ESCAPE);
  ASSERT_TRUE(Finish());
  std::string log = Log();
  EXPECT_TRUE(Has(log, "initial operator password (InitialOperPassword) is missing or not four digits")) << log;
  EXPECT_TRUE(Has(log, "operator [08]: no password block can be made"));
}

}  // namespace
