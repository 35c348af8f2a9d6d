// After a successful save the running front end gets a posted WM_CLOSE and is started again
// once it has ended (never within a second of the post), and the next trade is made to sign in
// first; with no front end nothing is started; a front end that does not end, or a missing
// cashdesk.exe, gives the box and starts nothing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "testkit.h"
#include "toolkit.h"

using namespace toolkit;

namespace {

struct Event {
  std::string what;  // "start", "close posted", "close sent", "end"
  long long ms;
};

std::vector<Event> Events(const std::vector<std::string>& lines) {
  std::vector<Event> out;
  for (const std::string& l : lines) {
    for (const char* what : {"start", "close posted", "close sent", "end"}) {
      std::string w = what;
      if (l.compare(0, w.size() + 1, w + " ") == 0) out.push_back({w, atoll(l.c_str() + w.size() + 1)});
    }
  }
  return out;
}

std::string Kinds(const std::vector<Event>& events) {
  std::string s;
  for (const Event& e : events) s += (s.empty() ? "" : ", ") + e.what;
  return s;
}

class Restart : public ::testing::Test {
 protected:
  void Open(const Ini& ini) {
    ASSERT_TRUE(run_.Start(ini));
    ASSERT_NE(run_.WaitMain(), nullptr);
  }
  void SaveOk() {
    std::string text;
    ASSERT_TRUE(run_.Save("提示", &text));
    EXPECT_EQ(text, "参数设置成功！");
  }
  // Waits until the stub's log holds n events.
  std::vector<Event> WaitEvents(size_t n, DWORD timeoutMs) {
    uidriver::WaitUntil([&] { return Events(run_.FrontEndLog()).size() >= n; }, timeoutMs);
    return Events(run_.FrontEndLog());
  }
  ToolRun run_;
};

TEST_F(Restart, NoFrontEndNothingIsStarted) {
  run_.InstallFrontEnd();
  Open(Ini::Default());
  SaveOk();
  Sleep(2500);
  EXPECT_TRUE(run_.FrontEndLog().empty());
  EXPECT_FALSE(testkit::Exists(run_.Dir() + "loginflg.dat"));
  EXPECT_TRUE(uidriver::IsVisible(run_.Main()));
  Box box;
  EXPECT_FALSE(run_.TakeBox("提示", &box, 500)) << box.text;
}

TEST_F(Restart, ARunningFrontEndIsClosedAndStartedAgainEachTime) {
  for (const char* autoLogin : {"1", "0"}) {
    SCOPED_TRACE(std::string("NEEDAUTOLOGIN ") + autoLogin);
    ToolRun run;
    run.InstallFrontEnd();
    run.WriteFile("loginflg.dat", "20240301");
    ASSERT_TRUE(run.StartFrontEnd());
    ASSERT_TRUE(run.Start(Ini::Default().Set("TERMINF", "NEEDAUTOLOGIN", autoLogin)));
    ASSERT_NE(run.WaitMain(), nullptr);
    std::string text;
    ASSERT_TRUE(run.Save("提示", &text));
    auto waitEvents = [&](size_t n) {
      uidriver::WaitUntil([&] { return Events(run.FrontEndLog()).size() >= n; }, kAppear);
      return Events(run.FrontEndLog());
    };
    std::vector<Event> e = waitEvents(4);
    ASSERT_EQ(Kinds(e), "start, close posted, end, start") << "a posted close, then a new start";
    EXPECT_GE(e[3].ms - e[1].ms, 1000) << "at least a second after the post";
    EXPECT_GE(e[3].ms, e[2].ms) << "after the old one ended";
    std::string flag = "20240301";
    if (autoLogin[0] == '1') {
      ASSERT_TRUE(uidriver::WaitUntil([&] { return run.ReadFile("loginflg.dat") == "A0A0A0A0"; }, kSettle));
      flag = "A0A0A0A0";
    }
    Sleep(300);
    EXPECT_EQ(run.ReadFile("loginflg.dat"), flag);
    EXPECT_TRUE(uidriver::IsVisible(run.Main())) << "the tool stays open";
    if (autoLogin[0] != '1') continue;
    ASSERT_TRUE(run.Save("提示", &text)) << "a second OK";
    e = waitEvents(7);
    EXPECT_EQ(Kinds(e), "start, close posted, end, start, close posted, end, start");
  }
}

TEST_F(Restart, ASlowFrontEndIsWaitedFor) {
  run_.InstallFrontEnd("3");
  ASSERT_TRUE(run_.StartFrontEnd());
  Open(Ini::Default());
  SaveOk();
  std::vector<Event> e = WaitEvents(4, kAppear);
  ASSERT_EQ(Kinds(e), "start, close posted, end, start");
  EXPECT_GE(e[2].ms - e[1].ms, 2900) << "it took its three seconds";
  EXPECT_GE(e[3].ms, e[2].ms);
  EXPECT_TRUE(uidriver::WaitUntil([&] { return run_.ReadFile("loginflg.dat") == "A0A0A0A0"; }, kSettle));
}

TEST_F(Restart, AStuckFrontEndIsLeftAloneWithTheBox) {
  run_.InstallFrontEnd("never");
  ASSERT_TRUE(run_.StartFrontEnd());
  Open(Ini::Default());
  SaveOk();
  Box box;
  ASSERT_TRUE(run_.TakeBox("提示", &box, 40000));
  EXPECT_EQ(box.text, "重启KIVO主程序失败!");
  EXPECT_EQ(Kinds(Events(run_.FrontEndLog())), "start, close posted") << "nothing started";
  EXPECT_FALSE(testkit::Exists(run_.Dir() + "loginflg.dat"));
  EXPECT_TRUE(uidriver::IsVisible(run_.Main()));
}

// The front end runs from elsewhere, and the tool's folder has no cashdesk.exe: it is closed,
// cannot be started again, and the box says so.
TEST_F(Restart, NoProgramToStart) {
  std::string other = run_.Dir() + "other\\";
  CreateDirectoryA(other.c_str(), nullptr);
  run_.InstallFrontEnd();
  ASSERT_TRUE(MoveFileA((run_.Dir() + "cashdesk.exe").c_str(), (other + "cashdesk.exe").c_str()));
  HANDLE stub = uidriver::Start(("\"" + other + "cashdesk.exe\"").c_str());
  ASSERT_NE(stub, nullptr);
  ASSERT_TRUE(uidriver::WaitUntil([&] { return FindWindowA("CRudIriDlg", nullptr) != nullptr; }, kAppear));
  Open(Ini::Default());
  SaveOk();
  Box box;
  ASSERT_TRUE(run_.TakeBox("提示", &box));
  EXPECT_EQ(box.text, "重启KIVO主程序失败!");
  EXPECT_TRUE(uidriver::WaitExit(stub, kSettle, nullptr)) << "the old one was closed";
  uidriver::Stop(stub);
  EXPECT_FALSE(testkit::Exists(run_.Dir() + "loginflg.dat"));
  EXPECT_TRUE(uidriver::IsVisible(run_.Main()));
}

}  // namespace
