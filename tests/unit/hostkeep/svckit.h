// Helpers of the service host's and the parameter update's tests: program folders in the
// prefix, child programs with captured output (on a window station of their own, so that a
// message box is logged instead of waiting for a click), the service probe, the stub agent's
// records and the service's clean removal.
#pragma once
#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "testkit.h"

namespace svckit {

extern const char kService[];  // "Hostkeep"
extern const char kAppId[];    // the host's application ID
extern const char kLibId[];    // the host's type library

// Build outputs as Windows paths: the program directory and the test doubles.
std::string ProgramFile(const std::string& name);  // build/program/<name>
std::string TestFile(const std::string& rel);      // build/tests/<rel>

// A new, empty folder C:\kivotest\<name>\ with an empty log\ below it (short paths keep the
// logger's 100-character limit). Returns it with its final backslash.
std::string MakeProgramFolder(const std::string& name);
bool Copy(const std::string& from, const std::string& to);
// Byte-exact file access, as testkit gives it.
inline bool WriteText(const std::string& path, const std::string& text) { return testkit::WriteFile(path, text); }
inline std::string ReadText(const std::string& path) { return testkit::ReadFile(path); }
using testkit::Exists;
// The folder's logger settings: welocfg.ini for hostkeep, setbench.ini for tunewise.
void WriteLogSettings(const std::string& iniPath, const std::string& stem, const std::string& extra = "");
// Today's log file log\<stem>_YYYYMMDD.txt of the folder.
std::string ReadLog(const std::string& dir, const std::string& stem);

struct RunResult {
  bool started = false;
  bool ended = false;
  DWORD exitCode = 0;
  std::string output;  // standard output and error
};
// Runs a command line (program by full quoted path) on the test's own window station, waits at
// most timeoutMs and, if it has not ended, ends it.
RunResult RunCmd(const std::string& cmdLine, DWORD timeoutMs);
// Starts a command line that keeps running; its output goes to outFile. The caller ends it.
HANDLE StartCmd(const std::string& cmdLine, const std::string& outFile, DWORD* pid);
// hostkeep.exe of the folder with the text after the program path ("" for none).
std::string HostCmd(const std::string& dir, const std::string& args);

// The probe's "key=value" lines for the service.
std::map<std::string, std::string> Probe(const std::string& service = kService);
// Polls the state (as the probe names it) for at most seconds.
bool WaitState(const std::string& state, int seconds, const std::string& service = kService);
DWORD ServicePid(const std::string& service = kService);
bool StartSvc(const std::string& service = kService);
bool StopSvc(const std::string& service = kService);
// Stops and deletes the service, and ends its process if it outlives the stop. Bounded.
void RemoveService(const std::string& service = kService);
// Removes the host's application ID keys and type library.
void RemoveHostRegistration();

// The stub agent's records in stubagent.log of the folder, one map per line.
std::vector<std::map<std::string, std::string>> StubRecords(const std::string& dir);
// Polls until the folder's stub log holds at least n "call=" records (seconds at most).
bool WaitForCalls(const std::string& dir, size_t n, int seconds);

// Registry text value under HKCR; false when the key or value is missing.
bool ClassesValue(const std::string& key, const std::string& name, std::string* out);
bool ClassesKeyExists(const std::string& key);

// Whether a process still runs; waits for it to end for at most ms.
bool ProcessEnds(DWORD pid, DWORD ms);

// Moves the calling process onto a window station of its own, so that message boxes of the
// code under test are logged instead of shown.
void UseOwnWindowStation();

}  // namespace svckit
