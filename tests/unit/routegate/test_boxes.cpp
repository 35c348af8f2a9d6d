// What the dispatcher says on the display before it ends a trade or the process: a missing
// library or entry point ends the caller after its box; the service missing or stopped, a
// parameter update that fails and a settings file that cannot be written answer with their own
// codes after their boxes. Each box is read and closed as a cashier would.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>

#include "rgkit.h"
#include "svckit.h"
#include "testkit.h"
#include "uidriver.h"

using namespace rglayout;
using rgkit::Program;

namespace {

class Boxes : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { rgkit::StartHostService(); }
  static void TearDownTestSuite() { rgkit::RemoveHostService(); }

  // A consume on the display; the box with the caption is read and closed, the driver's run kept.
  std::string TradeWithBox(Program& p, const char* caption, rgkit::Run* run, const std::string& shot) {
    std::string req = p.Request("req.bin", rgkit::TradeRequestFor("00"));
    rgkit::Shown shown(p, "Routegate \"" + req + "\" \"" + p.Dir() + "rsp.bin\"");
    std::string text = "<no box>";
    HWND box = uidriver::WaitWindow("#32770", caption, 20000);
    if (box) {
      Sleep(500);  // shown a moment before it is drawn: the picture is for people, nothing waits on it
      uidriver::SaveScreenshot(uidriver::ShotPath(shot.c_str()).c_str());
    }
    EXPECT_TRUE(rgkit::CloseBox(caption, &text, 1000)) << "no box titled " << caption;
    EXPECT_TRUE(shown.Finish(run));
    return text;
  }
};

TEST_F(Boxes, AMissingLibraryOrEntryPointEndsTheCallerAfterItsBox) {
  struct Row {
    const char* what;
    std::function<void(Program&)> setup;
    const char* text;
  } rows[] = {
      {"no dealcore.dll", [](Program& p) { p.Remove("dealcore.dll"); }, "缺少dealcore.dll文件"},
      {"no PreDealcore",
       [](Program& p) { p.Install("tests:stubdealcore_noexport\\dealcore.dll", "dealcore.dll"); },
       "载入dealcore.dll文件中PreDealcore函数失败"},
      {"no tunewise.dll", [](Program& p) { p.Remove("tunewise.dll"); }, "缺少tunewise.dll文件"},
      {"no UpdateParam",
       [](Program& p) { p.Install("tests:stubtunewise_noexport\\tunewise.dll", "tunewise.dll"); },
       "载入tunewise.dll文件中UpdateParam函数失败"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Program p("rg-bind");
    r.setup(p);
    rgkit::Run run;
    EXPECT_EQ(TradeWithBox(p, "警告", &run, std::string("rg_bind_") + r.what), r.text);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_TRUE(run.calls.empty()) << "the caller's next step never came";
    EXPECT_FALSE(run.finished);
    EXPECT_TRUE(p.EngineCalls().empty());
  }
}

TEST_F(Boxes, AMissingServiceGivesG8AndAStoppedOneG9) {
  {
    SCOPED_TRACE("missing: the parameter update's registration runs the do-nothing host");
    rgkit::RemoveHostService();
    Program p("rg-svc");
    rgkit::Run run;
    EXPECT_EQ(TradeWithBox(p, "警告", &run, "rg_g8"), "VelmoraKIVO终端支付系统服务不存在!");
    ASSERT_EQ(run.calls.size(), 1u);
    EXPECT_EQ(run.calls[0]["result"], "-1");
    EXPECT_EQ(run.calls[0]["loaded"], "none");
    EXPECT_EQ(testkit::ReadFile(p.Dir() + "rsp.bin").substr(0, 2), "G8");
    const std::string host = testkit::ReadFile(p.Dir() + "inerthost.log");
    EXPECT_NE(host.find("/regserver"), std::string::npos);
    EXPECT_TRUE(p.EngineCalls().empty());
  }
  rgkit::StartHostService();
  {
    SCOPED_TRACE("stopped and disabled: the parameter update cannot start it");
    ASSERT_TRUE(svckit::StopSvc());
    ASSERT_TRUE(svckit::WaitState("STOPPED", 30));
    svckit::RunResult disable = svckit::RunCmd("\"" + svckit::TestFile("svcprobe.exe") + "\" disable Hostkeep", 30000);
    ASSERT_EQ(disable.exitCode, 0u) << disable.output;
    Program p("rg-svc");
    rgkit::Run run;
    EXPECT_EQ(TradeWithBox(p, "警告", &run, "rg_g9"), "VelmoraKIVO终端支付系统服务未运行，请启动服务!");
    ASSERT_EQ(run.calls.size(), 1u);
    EXPECT_EQ(run.calls[0]["result"], "-1");
    EXPECT_EQ(testkit::ReadFile(p.Dir() + "rsp.bin").substr(0, 2), "G9");
    EXPECT_EQ(svckit::Probe()["state"], "STOPPED");
    EXPECT_TRUE(p.EngineCalls().empty());
  }
  svckit::RunCmd("\"" + svckit::TestFile("svcprobe.exe") + "\" enable Hostkeep", 30000);
  rgkit::StartHostService();
}

TEST_F(Boxes, AParameterUpdateThatFailsGivesG7AfterItsOwnBox) {
  Program p("rg-g7");
  ASSERT_TRUE(CreateDirectoryA((p.Dir() + "tunewise.ini").c_str(), NULL));
  rgkit::Run run;
  EXPECT_EQ(TradeWithBox(p, "tunewise", &run, "rg_g7"), "打开修改参数配置文件失败!");
  ASSERT_EQ(run.calls.size(), 1u);
  EXPECT_EQ(run.calls[0]["result"], "-1");
  EXPECT_EQ(testkit::ReadFile(p.Dir() + "rsp.bin").substr(0, 2), "G7");
  EXPECT_TRUE(p.EngineCalls().empty());
}

TEST_F(Boxes, ASettingsFileThatCannotBeWrittenGivesY3AfterItsBox) {
  Program p("rg-readonly");
  p.Setbench({{"KIVO_MODEL", "1"}});
  ASSERT_TRUE(testkit::SetReadOnly(p.Dir() + "setbench.ini", true));
  // Wine running as root writes read-only files: an open handle without write sharing stops it.
  HANDLE hold = CreateFileA((p.Dir() + "setbench.ini").c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, NULL);
  ASSERT_NE(hold, INVALID_HANDLE_VALUE);
  rgkit::Run run;
  std::string text = TradeWithBox(p, "提示", &run, "rg_readonly");
  CloseHandle(hold);
  testkit::SetReadOnly(p.Dir() + "setbench.ini", false);
  EXPECT_EQ(text, "设置setbench.ini配置文件配置参数KIVO_ISOPEN开启状态失败!");
  ASSERT_EQ(run.calls.size(), 1u);
  EXPECT_EQ(run.calls[0]["result"], "-1");
  EXPECT_EQ(testkit::ReadFile(p.Dir() + "rsp.bin").substr(0, 2), "Y3");
  EXPECT_EQ(p.Ini("setbench.ini", "KIVO_ISOPEN"), "1");
  EXPECT_TRUE(p.EngineCalls().empty());
}

}  // namespace
