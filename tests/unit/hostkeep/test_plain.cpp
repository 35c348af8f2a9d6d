// hostkeep.exe run by hand as a plain process: the agent on the program's first thread, the
// event texts on standard output, and one agent loop per machine.
#include <gtest/gtest.h>

#include "svckit.h"

using namespace svckit;

namespace {

const DWORD kRunMs = 60000;

class HostPlain : public ::testing::Test {
 protected:
  void SetUp() override {
    // What an earlier run left goes first: a host still running from the folder would keep its exe
    // from being deleted and copied anew.
    RemoveService();
    RemoveHostRegistration();
    dir_ = MakeProgramFolder("hk-plain");
    ASSERT_TRUE(Copy(ProgramFile("hostkeep.exe"), dir_ + "hostkeep.exe"));
    ASSERT_TRUE(Copy(TestFile("stubagent_a\\syncwell.dll"), dir_ + "syncwell.dll"));
    WriteText(dir_ + "stubagent.txt", "block\r\n");
    WriteLogSettings(dir_ + "welocfg.ini", "hostkeep");
  }
  void TearDown() override {
    // Hosts started by hand are not the service's process, so RemoveService would not end them.
    for (HANDLE p : started_) {
      TerminateProcess(p, 1);
      WaitForSingleObject(p, 5000);
      CloseHandle(p);
    }
    RemoveService();
    RunCmd(HostCmd(dir_, "/UnregServer"), kRunMs);
    RemoveHostRegistration();
  }
  HANDLE StartHost(const std::string& out, DWORD* pid) {
    HANDLE p = StartCmd(HostCmd(dir_, ""), dir_ + out, pid);
    // TearDown ends the process and closes this handle, so tests must not close it.
    if (p) started_.push_back(p);
    return p;
  }
  // The first thread of the process ran the agent, with the status int at 1, and "Service
  // started" went to standard output.
  void ExpectPlainAgent(DWORD pid) {
    ASSERT_TRUE(WaitForCalls(dir_, 1, 20));
    auto calls = StubRecords(dir_);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0]["pid"], std::to_string(pid));
    EXPECT_EQ(calls[0]["main"], "1");
    EXPECT_EQ(calls[0]["arg"], "1");
    // The name out1.txt is fixed here, so a test using this check has to start its host with it.
    // The comparison covers the whole output: one more line fails it.
    EXPECT_EQ(ReadText(dir_ + "out1.txt"), "Service started\r\n");
  }
  std::string dir_;
  std::vector<HANDLE> started_;
};

TEST_F(HostPlain, AfterRegServerTheHostRunsAsAPlainProcess) {
  ASSERT_EQ(RunCmd(HostCmd(dir_, "/regserver"), kRunMs).exitCode, 0u);
  DWORD pid = 0;
  ASSERT_NE(StartHost("out1.txt", &pid), nullptr);
  ExpectPlainAgent(pid);
  // MISSING shows that /regserver registered the host without creating a service.
  EXPECT_EQ(Probe()["state"], "MISSING");
}

TEST_F(HostPlain, StartedByHandAfterServiceRegistrationRunsAsAPlainProcess) {
  ASSERT_EQ(RunCmd(HostCmd(dir_, "/Service"), kRunMs).exitCode, 0u);
  DWORD pid = 0;
  ASSERT_NE(StartHost("out1.txt", &pid), nullptr);
  ExpectPlainAgent(pid);
  EXPECT_NE(ReadLog(dir_, "hostkeep").find("not started by the service control manager"), std::string::npos);
  // STOPPED shows that the service exists and that the run by hand did not start it.
  EXPECT_EQ(Probe()["state"], "STOPPED");
}

TEST_F(HostPlain, ASecondHostStartedByHandLogsAndEnds) {
  ASSERT_EQ(RunCmd(HostCmd(dir_, "/regserver"), kRunMs).exitCode, 0u);
  DWORD first = 0;
  ASSERT_NE(StartHost("out1.txt", &first), nullptr);
  // The first host must have its agent running before the second starts, otherwise either of them
  // could win.
  ASSERT_TRUE(WaitForCalls(dir_, 1, 20));
  RunResult second = RunCmd(HostCmd(dir_, ""), 30000);
  ASSERT_TRUE(second.ended) << "the second host must end by itself";
  EXPECT_NE(ReadLog(dir_, "hostkeep").find("another agent loop runs on this machine"), std::string::npos);
  EXPECT_EQ(StubRecords(dir_).size(), 1u) << "no second agent loop";
  EXPECT_FALSE(ProcessEnds(first, 0)) << "the first host keeps running";
}

TEST_F(HostPlain, AServiceStartedWhileAPlainHostRunsEndsWithoutASecondAgent) {
  ASSERT_EQ(RunCmd(HostCmd(dir_, "/regserver"), kRunMs).exitCode, 0u);
  DWORD first = 0;
  ASSERT_NE(StartHost("out1.txt", &first), nullptr);
  ASSERT_TRUE(WaitForCalls(dir_, 1, 20));
  ASSERT_EQ(RunCmd(HostCmd(dir_, "/Service"), kRunMs).exitCode, 0u);
  // The start request is accepted although another agent loop already runs, so the refusal shows
  // only in the state going back to STOPPED and in the record count staying at 1.
  ASSERT_TRUE(StartSvc());
  EXPECT_TRUE(WaitState("STOPPED", 30));
  EXPECT_EQ(StubRecords(dir_).size(), 1u);
  EXPECT_FALSE(ProcessEnds(first, 0));
}

}  // namespace
