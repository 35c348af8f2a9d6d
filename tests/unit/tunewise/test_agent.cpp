// UpdateParam's last step: the old stand-alone syncwell.exe of the program folder ended and
// deleted once; one of another folder is left alone.
#include <gtest/gtest.h>

#include <windows.h>

#include "twkit.h"

using namespace svckit;
using namespace twkit;

namespace {

// Calls UpdateParam on a program folder holding tunewise.dll and a setbench.ini, then checks the
// process, the file and the KIVO_ISDELETESYNCWELL flag. The flag is what the step remembers: it is
// set once the folder has no syncwell.exe and stays missing after a failed delete, so the next
// call tries again. TearDown ends the processes the tests started.
class TunewiseOldAgent : public WithHostService {
 protected:
  void SetUp() override {
    dir_ = MakeProgramFolder("tw-agent");
    ASSERT_TRUE(Copy(ProgramFile("tunewise.dll"), dir_ + "tunewise.dll"));
    WriteText(dir_ + "setbench.ini", SetbenchIni("KIVO_ISMODIFYSHORTCUT=1\r\n"));
  }
  void TearDown() override {
    for (HANDLE p : started_) {
      TerminateProcess(p, 1);
      // TerminateProcess returns before the process is gone, and its exe file stays locked until
      // then.
      WaitForSingleObject(p, 5000);
      CloseHandle(p);
    }
  }
  // A waiting syncwell.exe in the folder, started; returns its id.
  DWORD StartStandIn(const std::string& folder) {
    Copy(TestFile("waitexe\\syncwell.exe"), folder + "syncwell.exe");
    DWORD pid = 0;
    HANDLE p = StartCmd("\"" + folder + "syncwell.exe\"", folder + "out.txt", &pid);
    if (p) started_.push_back(p);
    Sleep(300);
    return pid;
  }
  std::string Flag() { return Ini(dir_ + "setbench.ini", "TERMINF", "KIVO_ISDELETESYNCWELL"); }
  std::string dir_;
  std::vector<HANDLE> started_;
};

TEST_F(TunewiseOldAgent, ARunningOneOfTheProgramFolderIsEndedAndDeleted) {
  DWORD pid = StartStandIn(dir_);
  ASSERT_NE(pid, 0u);
  EXPECT_EQ(CallUpdateParam(dir_), 0);
  EXPECT_TRUE(ProcessEnds(pid, 5000));
  // Windows does not delete the file of a running program, so the process has to be ended before
  // the delete.
  EXPECT_FALSE(Exists(dir_ + "syncwell.exe"));
  EXPECT_EQ(Flag(), "1");
}

TEST_F(TunewiseOldAgent, OneRunningElsewhereIsLeftAloneAndTheIdleFileIsDeleted) {
  std::string other = MakeProgramFolder("tw-other");
  DWORD pid = StartStandIn(other);
  ASSERT_NE(pid, 0u);
  Copy(TestFile("waitexe\\syncwell.exe"), dir_ + "syncwell.exe");
  EXPECT_EQ(CallUpdateParam(dir_), 0);
  // A timeout of 0 looks at the process without waiting. Both processes would have the same exe
  // name, so the folder has to decide which one is ended.
  EXPECT_FALSE(ProcessEnds(pid, 0)) << "the other folder's syncwell.exe still runs";
  EXPECT_TRUE(Exists(other + "syncwell.exe"));
  EXPECT_FALSE(Exists(dir_ + "syncwell.exe"));
  EXPECT_EQ(Flag(), "1");
}

TEST_F(TunewiseOldAgent, WithoutTheFileOnlyTheFlagIsSet) {
  EXPECT_EQ(CallUpdateParam(dir_), 0);
  EXPECT_EQ(Flag(), "1");
  EXPECT_NE(ReadLog(dir_, "tunewise").find("old agent end"), std::string::npos);
}

TEST_F(TunewiseOldAgent, AFileThatCannotBeDeletedGivesMinus5AndIsTriedAgain) {
  Copy(TestFile("waitexe\\syncwell.exe"), dir_ + "syncwell.exe");
  // Share mode 0 makes a delete fail for as long as this handle is open.
  HANDLE hold = CreateFileA((dir_ + "syncwell.exe").c_str(), GENERIC_READ, 0, NULL, OPEN_EXISTING, 0, NULL);
  ASSERT_NE(hold, INVALID_HANDLE_VALUE);
  EXPECT_EQ(CallUpdateParam(dir_), -5);
  EXPECT_EQ(Flag(), "<missing>");
  EXPECT_NE(ReadLog(dir_, "tunewise").find("syncwell.exe 文件删除失败!"), std::string::npos);
  CloseHandle(hold);
  EXPECT_EQ(CallUpdateParam(dir_), 0);
  EXPECT_FALSE(Exists(dir_ + "syncwell.exe"));
  EXPECT_EQ(Flag(), "1");
}

}  // namespace
