// A process is ended by its id only while that id still belongs to the program named.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "pidcheck.h"
#include "testkit.h"

namespace {

std::string WaitExe() { return testkit::TestsDir() + "waitexe\\syncwell.exe"; }

PROCESS_INFORMATION StartWaiting() {
  std::string line = "\"" + WaitExe() + "\"";
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  EXPECT_TRUE(CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) << line;
  if (pi.hThread) CloseHandle(pi.hThread);
  return pi;
}

bool Running(HANDLE process) { return WaitForSingleObject(process, 0) == WAIT_TIMEOUT; }

void Finish(HANDLE process) {
  TerminateProcess(process, 0);
  WaitForSingleObject(process, 5000);
  CloseHandle(process);
}

TEST(PidCheck, EndsTheProcessOnlyWhenItRunsTheProgramNamed) {
  std::string upper = WaitExe();
  for (char& c : upper) c = (char)toupper((unsigned char)c);
  struct Case {
    std::string image;
    bool ends;
  } cases[] = {
      {WaitExe(), true},
      {upper, true},
      {"syncwell.exe", true},
      {"SYNCWELL.EXE", true},
      {"cashdesk.exe", false},
      {testkit::TestsDir() + "syncwell.exe", false},  // the same name in another folder
      {"", false},
  };
  for (const Case& c : cases) {
    PROCESS_INFORMATION pi = StartWaiting();
    ASSERT_TRUE(pi.hProcess);
    EXPECT_EQ(EndProcessRunning(pi.dwProcessId, c.image.c_str(), 5000), c.ends) << c.image;
    EXPECT_EQ(Running(pi.hProcess), !c.ends) << c.image;
    Finish(pi.hProcess);
  }
}

TEST(PidCheck, LeavesAnEndedProcessAlone) {
  PROCESS_INFORMATION pi = StartWaiting();
  ASSERT_TRUE(pi.hProcess);
  ASSERT_TRUE(TerminateProcess(pi.hProcess, 7));
  ASSERT_EQ(WaitForSingleObject(pi.hProcess, 5000), WAIT_OBJECT_0);
  // Our handle keeps the id from passing on: what answers to it is the ended process.
  EXPECT_EQ(OpenProcessRunning(pi.dwProcessId, WaitExe().c_str(), PROCESS_TERMINATE), nullptr);
  EXPECT_FALSE(EndProcessRunning(pi.dwProcessId, WaitExe().c_str(), 0));
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
  EXPECT_EQ(code, 7u);
  CloseHandle(pi.hProcess);
}

}  // namespace
