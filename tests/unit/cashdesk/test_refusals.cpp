// Every start-up refusal, a row each: the box's title and text (logged, as the runs have a window
// station of their own), exit code 0, and KIVO_ISOPEN as the refusal leaves it ("0" before the
// flag is written, "1" after).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "deskkit.h"
#include "svckit.h"
#include "testkit.h"
#include "twkit.h"

using deskkit::Desk;
using deskkit::Settings;

namespace {

class Refusals : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    svckit::UseOwnWindowStation();
    twkit::StartHostService("cd-host");
  }
  static void TearDownTestSuite() { twkit::RemoveHostService(); }
};

struct Row {
  const char* name;
  std::function<void(Settings&)> settings;
  std::function<void(Desk&)> folder;  // after the settings are written
  const char* title;
  std::string text;                   // "<dir>" stands for the program folder
  const char* open;                   // KIVO_ISOPEN afterwards
};

std::string Expand(std::string text, const std::string& dir) {
  size_t at = text.find("<dir>");
  if (at != std::string::npos) text.replace(at, 5, dir);
  return text;
}

void Check(const Row& r) {
  SCOPED_TRACE(r.name);
  Settings s;
  if (r.settings) r.settings(s);
  Desk desk("cd-refuse", s);
  if (r.folder) r.folder(desk);
  deskkit::Hidden run = deskkit::RunHidden(desk);
  ASSERT_TRUE(run.ended) << "the front end did not end by itself";
  EXPECT_EQ(run.exitCode, 0u);
  std::vector<deskkit::Box> boxes = desk.LoggedBoxes();
  ASSERT_EQ(boxes.size(), 1u) << desk.Log();
  EXPECT_EQ(boxes[0].title, r.title);
  EXPECT_EQ(boxes[0].text, Expand(r.text, desk.Dir()));
  EXPECT_EQ(desk.Terminf("KIVO_ISOPEN"), r.open);
}

auto Drop(const char* key) {
  return [key](Settings& s) { s.Drop(key); };
}
auto Set(const char* key, const char* value) {
  return [key, value](Settings& s) { s.Set(key, value); };
}

TEST_F(Refusals, SettingsThatBarOrBreakTheStart) {
  const Row rows[] = {
      {"KIVO_STATE missing", Drop("KIVO_STATE"), nullptr, "提示", "读取setbench.ini配置文件配置参数KIVO_STATE失败!", "0"},
      {"KIVO_STATE 1", Set("KIVO_STATE", "1"), nullptr, "提示", "正在自检中，请稍后重试!", "0"},
      {"IMMEDIATE_FLG missing", nullptr, [](Desk& d) { d.Write("welocfg.ini", "[TERMINF]\r\nFREQUENCY=5\r\n"); },
       "提示", "读取welocfg.ini配置文件配置参数IMMEDIATE_FLG失败!", "0"},
      {"IMMEDIATE_FLG 1", nullptr, [](Desk& d) { d.Write("welocfg.ini", "[TERMINF]\r\nIMMEDIATE_FLG=1\r\n"); },
       "提示", "正在升级中，请稍后重试!", "0"},
      {"no welocfg.ini", nullptr, [](Desk& d) { d.Remove("welocfg.ini"); }, "提示",
       "读取welocfg.ini配置文件配置参数IMMEDIATE_FLG失败!", "0"},
      {"Optimize missing", Drop("Optimize"), nullptr, "警告", "读取pos.ini配置文件配置参数Optimize失败", "0"},
      {"giRunMode missing", Drop("giRunMode"), nullptr, "警告", "读取pos.ini配置文件配置参数giRunMode失败", "0"},
      {"MESSAGE_TYPE missing", Drop("MESSAGE_TYPE"), nullptr, "警告", "读取pos.ini配置文件配置参数MESSAGE_TYPE失败",
       "0"},
      {"giCloseMode missing", Drop("giCloseMode"), nullptr, "警告", "读取pos.ini配置文件配置参数giCloseMode失败", "0"},
      {"VER missing", Drop("VER"), nullptr, "警告", "读取setbench.ini配置文件配置参数VER失败", "1"},
      {"TERM_ID missing", Drop("TERM_ID"), nullptr, "警告", "读取pos.ini配置文件配置参数TERM_ID失败", "1"},
      {"gbIssignon missing", Drop("gbIssignon"), nullptr, "警告", "读取pos.ini配置文件配置参数gbIssignon失败", "1"},
  };
  for (const Row& r : rows) Check(r);
}

TEST_F(Refusals, MissingLibrariesAndExports) {
  auto install = [](const char* from) { return [from](Desk& d) { d.Install(from, "routegate.dll"); }; };
  const Row rows[] = {
      {"no routegate.dll", nullptr, [](Desk& d) { d.Remove("routegate.dll"); }, "警告",
       "缺少routegate.dll文件[<dir>routegate.dll]", "0"},
      {"no Routegate", nullptr, install("tests:stubroutegate\\routegate.dll"), "警告",
       "载入routegate.dll文件中Routegate函数失败[<dir>routegate.dll]", "0"},
      {"no GetTradeInfo in request mode", Set("giRunMode", "2"), install("tests:reqroutegate_noinfo\\routegate.dll"),
       "警告", "载入routegate.dll文件中GetTradeInfo函数失败[<dir>routegate.dll]", "0"},
      {"no tunewise.dll", nullptr, [](Desk& d) { d.Remove("tunewise.dll"); }, "警告",
       "缺少tunewise.dll文件[<dir>tunewise.dll]", "0"},
      {"no UpdateParam", nullptr, [](Desk& d) { d.Install("tests:stubtunewise_noexport\\tunewise.dll", "tunewise.dll"); },
       "警告", "载入tunewise.dll文件中UpdateParam函数失败[<dir>tunewise.dll]", "0"},
      // The parameter update's own box, and none of the front end's.
      {"tunewise.ini a folder", nullptr,
       [](Desk& d) { CreateDirectoryA((d.Dir() + "tunewise.ini").c_str(), nullptr); }, "tunewise",
       "打开修改参数配置文件失败!", "0"},
  };
  for (const Row& r : rows) Check(r);
}

// The flag cannot be written: setbench.ini is held open by another program without write sharing.
TEST_F(Refusals, TheOpenFlagCannotBeWritten) {
  Desk desk("cd-refuse");
  HANDLE hold = CreateFileA((desk.Dir() + "setbench.ini").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(hold, INVALID_HANDLE_VALUE);
  deskkit::Hidden run = deskkit::RunHidden(desk);
  CloseHandle(hold);
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(run.exitCode, 0u);
  std::vector<deskkit::Box> boxes = desk.LoggedBoxes();
  ASSERT_EQ(boxes.size(), 1u) << desk.Log();
  EXPECT_EQ(boxes[0].title, "提示");
  EXPECT_EQ(boxes[0].text, "设置setbench.ini配置文件配置参数KIVO_ISOPEN开启状态失败!");
  EXPECT_EQ(desk.Terminf("KIVO_ISOPEN"), "0");
}

// The grid's rules: a position that is not 1 to 15 in digits, a position taken twice, an empty
// code, a code used twice (found after the whole grid), a key of a shown section missing.
TEST_F(Refusals, LayoutsThatBreakTheGridsRules) {
  auto position = [](const char* value) {
    return [value](Settings& s) { s.Section("IDC_CONSUME", "POSITION_ID", value); };
  };
  const std::string badPosition = "配置文件中 消费按钮 的位置非法!";
  const Row rows[] = {
      {"position 0", position("0"), nullptr, "警告", badPosition, "1"},
      {"position 16", position("16"), nullptr, "警告", badPosition, "1"},
      {"position 1a", position("1a"), nullptr, "警告", badPosition, "1"},
      {"position with a blank", position(" 3"), nullptr, "警告", badPosition, "1"},
      {"position empty", position(""), nullptr, "警告", badPosition, "1"},
      {"position of 20 digits", position("00000000000000000001"), nullptr, "警告", badPosition, "1"},
      {"position taken", [](Settings& s) { s.Section("IDC_BALANCE", "POSITION_ID", "1"); }, nullptr, "警告",
       "配置文件中 查余按钮 的位置与 消费按钮 的位置重复", "1"},
      {"empty code", [](Settings& s) { s.Section("IDC_BALANCE", "FUNCTION_ID", ""); }, nullptr, "警告",
       "配置文件中查余按钮的交易功能值为空，非法!", "1"},
      // Two pairs, (2, 8) and (1, 15): the first by position is named, lower position first.
      {"code used twice",
       [](Settings& s) {
         s.Section("IDC_SUM", "FUNCTION_ID", "2");
         s.Section("IDC_MANAGEMENT", "FUNCTION_ID", "1");
       },
       nullptr, "警告", "配置文件中 消费按钮 与 管理按钮 的功能值重复", "1"},
      {"ENABLE missing", [](Settings& s) { s.DropFromSection("IDC_SUM", "ENABLE"); }, nullptr, "警告",
       "读取pos.ini配置文件段IDC_SUM配置参数ENABLE失败", "1"},
      {"VISIABLE missing", [](Settings& s) { s.DropFromSection("IDC_CONSUME", "VISIABLE"); }, nullptr, "警告",
       "读取pos.ini配置文件段IDC_CONSUME配置参数VISIABLE失败", "1"},
      {"BUTTON_ID missing", [](Settings& s) { s.DropFromSection("IDC_MANAGEMENT", "BUTTON_ID"); }, nullptr, "警告",
       "读取pos.ini配置文件段IDC_MANAGEMENT配置参数BUTTON_ID失败", "1"},
  };
  for (const Row& r : rows) Check(r);
}

// The parameter update's result and the service's state, with a parameter update that leaves the
// service alone: a non-zero result ends the start without a box; a stopped or missing service
// ends it after a box titled with the program's name. KIVO_ISOPEN is not touched.
TEST_F(Refusals, TheParameterUpdateAndTheService) {
  auto quiet = [](const char* result) {
    return [result](Desk& d) {
      d.Install("tests:stubtunewise_fixed\\tunewise.dll", "tunewise.dll");
      d.Write("stubtunewise.txt", result);
    };
  };
  {
    Settings s;
    Desk desk("cd-refuse", s);
    quiet("-8")(desk);
    deskkit::Hidden run = deskkit::RunHidden(desk);
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_TRUE(desk.LoggedBoxes().empty()) << desk.Log();
    EXPECT_EQ(desk.Terminf("KIVO_ISOPEN"), "0");
  }
  ASSERT_TRUE(svckit::StopSvc());
  ASSERT_TRUE(svckit::WaitState("STOPPED", 20));
  Check({"service stopped", nullptr, quiet("0"), "cashdesk", "VelmoraKIVO终端支付系统服务未运行，请启动服务!", "0"});
  twkit::RemoveHostService();
  Check({"no service", nullptr, quiet("0"), "cashdesk", "VelmoraKIVO终端支付系统服务不存在!", "0"});
  twkit::StartHostService("cd-host");
}

}  // namespace
