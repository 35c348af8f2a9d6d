// UpdateParam's service step against the prefix's service control manager: a missing Hostkeep
// is registered and started, a stopped one started, a running one left alone.
#include <gtest/gtest.h>

#include <windows.h>
#include <tlhelp32.h>

#include "twkit.h"

using namespace svckit;
using namespace twkit;

namespace {

// Counts matching processes on the whole system, ignoring case. A failed snapshot gives -1, which
// cannot be mistaken for "none running".
int CountProcesses(const char* exe) {
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snap == INVALID_HANDLE_VALUE) return -1;
  int n = 0;
  PROCESSENTRY32 pe;
  // Process32First fails unless the structure's size is set beforehand.
  pe.dwSize = sizeof pe;
  for (BOOL ok = Process32First(snap, &pe); ok; ok = Process32Next(snap, &pe))
    if (lstrcmpiA(pe.szExeFile, exe) == 0) ++n;
  CloseHandle(snap);
  return n;
}

class TunewiseService : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { UseOwnWindowStation(); }
  // Removes the service first, so that one left by an earlier suite or an aborted run cannot hide
  // the MISSING state. The flags in kStepsDone keep the shortcut step from running here.
  void SetUp() override {
    RemoveHostService();
    dir_ = MakeProgramFolder("tw-svc");
    for (const char* f : {"tunewise.dll", "hostkeep.exe"}) ASSERT_TRUE(Copy(ProgramFile(f), dir_ + f));
    ASSERT_TRUE(Copy(TestFile("stubagent_a\\syncwell.dll"), dir_ + "syncwell.dll"));
    WriteText(dir_ + "stubagent.txt", "block\r\nblock\r\n");
    WriteText(dir_ + "setbench.ini", SetbenchIni(kStepsDone));
    WriteLogSettings(dir_ + "welocfg.ini", "hostkeep");
  }
  void TearDown() override {
    RemoveHostService();
    RunCmd(HostCmd(dir_, "/UnregServer"), 60000);
  }
  std::string Log() { return ReadLog(dir_, "tunewise"); }
  std::string dir_;
};

TEST_F(TunewiseService, AMissingServiceIsRegisteredAndStartedBeforeTheCallReturns) {
  ASSERT_EQ(Probe()["state"], "MISSING");
  EXPECT_EQ(CallUpdateParam(dir_), 0);
  auto probe = Probe();
  EXPECT_EQ(probe["state"], "RUNNING");
  // The registered path carries its own quotes, which keep a folder name with spaces in one piece.
  EXPECT_EQ(probe["path"], "\"" + dir_ + "hostkeep.exe\"");
  EXPECT_EQ(probe["start"], "AUTO");
  std::string v;
  EXPECT_TRUE(ClassesValue(std::string("AppID\\") + kAppId, "LocalService", &v)) << "both registrations ran, in order";
  EXPECT_EQ(CountProcesses("hostkeep.exe"), 1);
  // The service reports RUNNING independently of the agent's first record, so the record is
  // awaited before element 0 is read.
  ASSERT_TRUE(WaitForCalls(dir_, 1, 20));
  // Equal process ids show that the agent library runs inside the service process itself.
  EXPECT_EQ(StubRecords(dir_)[0]["pid"], std::to_string(ServicePid()));
  const std::string log = Log();
  // Compares first positions in the log. A missing "/regserver" gives npos, the largest value, and
  // fails the check.
  EXPECT_LT(log.find("/regserver"), log.find("/service"));
}

TEST_F(TunewiseService, AStoppedServiceIsStarted) {
  // Run by hand, /Service only registers the service, which leaves it STOPPED for UpdateParam to
  // find.
  ASSERT_EQ(RunCmd(HostCmd(dir_, "/Service"), 60000).exitCode, 0u);
  ASSERT_EQ(Probe()["state"], "STOPPED");
  EXPECT_EQ(CallUpdateParam(dir_), 0);
  EXPECT_EQ(Probe()["state"], "RUNNING");
  EXPECT_EQ(Log().find("/regserver"), std::string::npos) << "a registered service is not registered again";
}

TEST_F(TunewiseService, ARunningServiceIsLeftAlone) {
  ASSERT_EQ(RunCmd(HostCmd(dir_, "/Service"), 60000).exitCode, 0u);
  ASSERT_TRUE(StartSvc());
  ASSERT_TRUE(WaitState("RUNNING", 20));
  // The first agent record must exist before the call, so that the count of 1 at the end proves no
  // second start.
  ASSERT_TRUE(WaitForCalls(dir_, 1, 20));
  DWORD pid = ServicePid();
  EXPECT_EQ(CallUpdateParam(dir_), 0);
  // A restart would give the service a new process id, even if its state were RUNNING again.
  EXPECT_EQ(ServicePid(), pid);
  EXPECT_EQ(Log().find("starting the service"), std::string::npos);
  EXPECT_EQ(StubRecords(dir_).size(), 1u);
}

}  // namespace
