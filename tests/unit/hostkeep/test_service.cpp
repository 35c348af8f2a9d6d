// hostkeep.exe run as the service Hostkeep by the prefix's service control manager, with the
// stub agent: the service thread, the swap of a staged agent, the stop that reaches the agent,
// the bounded stop of an agent that ignores it, the idle host.
#include <gtest/gtest.h>

#include "svckit.h"

using namespace svckit;

namespace {

// Installs a copy of hostkeep.exe as a real service with a scripted stub agent beside it and
// watches how the host loads, calls, replaces and stops that agent. A test puts down the library
// and script with Agent, then calls RegisterAndStart, and then waits for call records. The
// evidence comes from the stub's records, the host's log and the service state. A script line
// serves one agent call, so a script has to cover the calls that its test waits for.
const DWORD kRunMs = 60000;
// The host gives a running agent 10 s after a stop request; the test allows three times that.
const int kStopSeconds = 30;

class HostService : public ::testing::Test {
 protected:
  void SetUp() override {
    RemoveService();
    RemoveHostRegistration();
    dir_ = MakeProgramFolder("hk-svc");
    ASSERT_TRUE(Copy(ProgramFile("hostkeep.exe"), dir_ + "hostkeep.exe"));
    WriteLogSettings(dir_ + "welocfg.ini", "hostkeep");
  }
  // The result of the unregister run is not checked, so a test that failed before registering
  // still gets through the clean-up. RemoveHostRegistration then clears what that run left.
  void TearDown() override {
    RemoveService();
    RunCmd(HostCmd(dir_, "/UnregServer"), kRunMs);
    RemoveHostRegistration();
  }
  // Has to run before the service starts, because Windows does not let a loaded DLL be
  // overwritten. It writes to the current dir_, which the idle test changes for each row.
  void Agent(const char* build, const std::string& script) {
    ASSERT_TRUE(Copy(TestFile(std::string(build) + "\\syncwell.dll"), dir_ + "syncwell.dll"));
    WriteText(dir_ + "stubagent.txt", script);
  }
  void RegisterAndStart() {
    ASSERT_EQ(RunCmd(HostCmd(dir_, "/Service"), kRunMs).exitCode, 0u);
    ASSERT_TRUE(StartSvc());
    ASSERT_TRUE(WaitState("RUNNING", 20));
  }
  std::string Log() { return ReadLog(dir_, "hostkeep"); }
  std::string dir_;
};

TEST_F(HostService, RunsTheAgentOnTheServiceThreadAndAStopEndsItWithinTheBound) {
  Agent("stubagent_a", "block\r\n");
  RegisterAndStart();
  ASSERT_TRUE(WaitForCalls(dir_, 1, 20));
  // Read while the service runs, since a stopped service has no process; the value is needed later
  // to see that process end.
  DWORD pid = ServicePid();
  auto calls = StubRecords(dir_);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0]["marker"], "A");
  EXPECT_EQ(calls[0]["arg"], "1");
  EXPECT_EQ(calls[0]["main"], "0") << "called on the thread the service control manager started";
  EXPECT_EQ(calls[0]["pid"], std::to_string(pid));
  EXPECT_NE(Log().find("event: Service started"), std::string::npos);
  EXPECT_NE(Log().find("Start welo service"), std::string::npos);

  ASSERT_TRUE(StopSvc());
  // The blocked agent never returns by itself, so the host has to give up after its 10000 ms and
  // still report STOPPED, well within the 30 s allowed here.
  EXPECT_TRUE(WaitState("STOPPED", kStopSeconds));
  EXPECT_TRUE(ProcessEnds(pid, 5000));
  EXPECT_NE(Log().find("did not return within 10000 ms of the stop request"), std::string::npos);
}

TEST_F(HostService, AStopReachesAnAgentThatWatchesItsStatusAndFreesItsLibrary) {
  Agent("stubagent_a", "poll\r\n");
  RegisterAndStart();
  ASSERT_TRUE(WaitForCalls(dir_, 1, 20));
  DWORD pid = ServicePid();
  ASSERT_TRUE(StopSvc());
  EXPECT_TRUE(WaitState("STOPPED", 3)) << "the agent returns at once and the host reports the stop";
  EXPECT_TRUE(ProcessEnds(pid, 5000));
  auto records = StubRecords(dir_);
  // One call leaves two records: the call itself, and the status the polling agent saw when the
  // stop came, which must be 0.
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1]["seen"], "0");
  EXPECT_NE(Log().find("End welo service"), std::string::npos);
  EXPECT_NE(Log().find("syncwell.dll freed after the stop"), std::string::npos);
  EXPECT_EQ(Log().find("did not return within"), std::string::npos);
  EXPECT_EQ(ReadText(dir_ + "stubagent.detach"), "detach marker=A\r\n");
}

TEST_F(HostService, SwapsInAStagedAgentAndCallsItOnTheSameThread) {
  // Call 1 sets the status to -1 and returns 0, which asks for the swap. The block line then holds
  // the new agent in its call, so the count stays at two.
  Agent("stubagent_a", "set -1 return 0\r\nblock\r\n");
  ASSERT_TRUE(Copy(TestFile("stubagent_b\\syncwell.dll"), dir_ + "syncwell.tmp"));
  RegisterAndStart();
  ASSERT_TRUE(WaitForCalls(dir_, 2, 20));
  auto calls = StubRecords(dir_);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0]["marker"], "A");
  EXPECT_EQ(calls[1]["marker"], "B");
  EXPECT_EQ(calls[1]["arg"], "-1") << "the status int keeps its value across reloads";
  EXPECT_EQ(calls[1]["pid"], calls[0]["pid"]);
  // Equal process and thread numbers rule out a restart of the service or a new thread for the new
  // agent.
  EXPECT_EQ(calls[1]["tid"], calls[0]["tid"]);
  EXPECT_FALSE(Exists(dir_ + "syncwell.tmp"));
  EXPECT_EQ(ReadText(dir_ + "syncwell.dll"), ReadText(TestFile("stubagent_b\\syncwell.dll")));
  EXPECT_NE(Log().find("syncwell.tmp to " + dir_ + "syncwell.dll file ok"), std::string::npos);
}

TEST_F(HostService, KeepsTheOldAgentWhileTheStagedOneCannotBeMovedIn) {
  // Call 1 asks for the swap while the test holds syncwell.tmp open; call 2 (the old agent
  // again) waits for the file "go" and asks again, and the swap then succeeds.
  Agent("stubagent_a", "return 0\r\nawait go return 0\r\nblock\r\n");
  ASSERT_TRUE(Copy(TestFile("stubagent_b\\syncwell.dll"), dir_ + "syncwell.tmp"));
  // Share mode 0 denies every other open, including the delete access a move needs, so the host
  // cannot move the file until this handle is closed.
  HANDLE hold = CreateFileA((dir_ + "syncwell.tmp").c_str(), GENERIC_READ, 0, NULL, OPEN_EXISTING, 0, NULL);
  ASSERT_NE(hold, INVALID_HANDLE_VALUE);
  RegisterAndStart();
  // Stored instead of asserted, so that the handle is closed even when the wait fails; an early
  // return would leave syncwell.tmp locked during the clean-up.
  bool second = WaitForCalls(dir_, 2, 30);
  CloseHandle(hold);
  ASSERT_TRUE(second);
  EXPECT_NE(Log().find("failed, error"), std::string::npos);
  EXPECT_NE(Log().find("the old library stays"), std::string::npos);
  EXPECT_EQ(Probe()["state"], "RUNNING");
  // Written only after the checks on the failed swap, so the old agent's second call is still
  // waiting while they are made.
  WriteText(dir_ + "go", "");
  ASSERT_TRUE(WaitForCalls(dir_, 3, 30));
  auto calls = StubRecords(dir_);
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0]["marker"], "A");
  EXPECT_EQ(calls[1]["marker"], "A");
  EXPECT_EQ(calls[2]["marker"], "B");
  EXPECT_FALSE(Exists(dir_ + "syncwell.tmp"));
}

TEST_F(HostService, StaysRunningIdleWhenTheAgentEndsOrIsMissingAndStopsOnRequest) {
  struct {
    const char* build;  // nullptr: no syncwell.dll at all
    const char* logLine;
  } cases[] = {
      {"stubagent_a", "End welo service"},
      {"stubagent_noexport", "GetProcAddress syncwellRun error"},
      {nullptr, "syncwell.dll error"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.logLine);
    RemoveService();
    // A folder for each row, hk-idle1 to hk-idle3, keeps earlier log lines out of the search and
    // leaves the third row without a library.
    dir_ = MakeProgramFolder("hk-idle" + std::to_string(++n));
    ASSERT_TRUE(Copy(ProgramFile("hostkeep.exe"), dir_ + "hostkeep.exe"));
    WriteLogSettings(dir_ + "welocfg.ini", "hostkeep");
    if (c.build) Agent(c.build, "return 1\r\n");
    RegisterAndStart();
    // The service can be RUNNING before the agent has ended, so the log is polled for up to 20 s.
    // The unsigned difference stays right when the tick count wraps.
    DWORD start = GetTickCount();
    while (Log().find(c.logLine) == std::string::npos && GetTickCount() - start < 20000) Sleep(100);
    EXPECT_NE(Log().find(c.logLine), std::string::npos);
    EXPECT_EQ(Probe()["state"], "RUNNING");
    DWORD pid = ServicePid();
    ASSERT_TRUE(StopSvc());
    EXPECT_TRUE(WaitState("STOPPED", kStopSeconds));
    EXPECT_TRUE(ProcessEnds(pid, 5000));
    EXPECT_NE(Log().find("event: Service stopped"), std::string::npos);
  }
}

TEST_F(HostService, RegistrationWhileTheServiceRunsLeavesAWorkingService) {
  Agent("stubagent_a", "block\r\nblock\r\n");
  RegisterAndStart();
  ASSERT_TRUE(WaitForCalls(dir_, 1, 20));
  DWORD first = ServicePid();
  RunResult r = RunCmd(HostCmd(dir_, "/Service"), kRunMs);
  ASSERT_TRUE(r.ended);
  EXPECT_EQ(r.exitCode, 0u);
  EXPECT_TRUE(ProcessEnds(first, 5000));
  auto probe = Probe();
  // Registering again ends the running process but does not start a new one, so the test has to
  // start the service itself.
  ASSERT_EQ(probe["state"], "STOPPED");
  EXPECT_EQ(probe["start"], "AUTO");
  EXPECT_EQ(probe["depends"], "RPCSS");
  ASSERT_TRUE(StartSvc());
  ASSERT_TRUE(WaitState("RUNNING", 20));
  ASSERT_TRUE(WaitForCalls(dir_, 2, 20));
  EXPECT_EQ(StubRecords(dir_)[1]["pid"], std::to_string(ServicePid()));
}

}  // namespace
