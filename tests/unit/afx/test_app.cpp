// The layer's WinMain: InitInstance, then Run or not, then ExitInstance, in a program that
// defines only its application object (appprobe.exe, started once per case).
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace {

DWORD RunProbe(const std::string& args) {
  char path[MAX_PATH] = "";
  ::GetModuleFileNameA(NULL, path, sizeof path);
  std::string exe = path;
  exe = exe.substr(0, exe.rfind('\\') + 1) + "afx_appprobe.exe";
  std::string cmd = "\"" + exe + "\" " + args;
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (!::CreateProcessA(exe.c_str(), &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return 0xDEAD;
  DWORD code = 0xBEEF;
  if (::WaitForSingleObject(pi.hProcess, 20000) == WAIT_OBJECT_0) ::GetExitCodeProcess(pi.hProcess, &code);
  else ::TerminateProcess(pi.hProcess, 0xBEEF);
  ::CloseHandle(pi.hThread);
  ::CloseHandle(pi.hProcess);
  return code;
}

TEST(WinMain, InitInstanceRunAndExitInstance) {
  struct {
    const char* args;
    DWORD code;
  } cases[] = {
      {"refuse", 10},  // FALSE: straight to ExitInstance
      {"nomain", 10},  // TRUE without a main window: the loop ends at once
      {"close", 10},   // the main window is destroyed: the loop ends
      {"quit7", 17},   // WM_QUIT's value is ExitInstance's base result
  };
  for (const auto& c : cases) EXPECT_EQ(RunProbe(c.args), c.code) << c.args;
}

}  // namespace
