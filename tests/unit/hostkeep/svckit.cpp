// Service-test helpers (see svckit.h).
#include "svckit.h"

#include <shlwapi.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <sstream>

#include "pidcheck.h"
#include "testkit.h"

namespace svckit {

const char kService[] = "Hostkeep";
const char kAppId[] = "{84A7A2F7-DF37-408F-A60C-0F459E7F03C1}";
const char kLibId[] = "{C76D2F82-1913-44DA-8058-C5ACC0EBDA7C}";

namespace {

const char kStation[] = "kivotest";
const char kDesktop[] = "kivotest\\Default";

// The station is created once, on first use, and its handle is never closed, because a window
// station goes away with its last handle and later children need it by name.
HWINSTA OwnStation() {
  static HWINSTA station = CreateWindowStationA(kStation, 0, WINSTA_ALL_ACCESS, NULL);
  return station;
}

// Splits the text at sep and each item at its first equals sign, so x=a=b gives x the value a=b.
// Items without one are skipped, and a repeated key keeps its last value.
std::map<std::string, std::string> ParsePairs(const std::string& text, char sep) {
  std::map<std::string, std::string> out;
  std::string item;
  std::istringstream in(text);
  while (std::getline(in, item, sep)) {
    while (!item.empty() && (item.back() == '\r' || item.back() == '\n')) item.pop_back();
    size_t eq = item.find('=');
    if (eq != std::string::npos) out[item.substr(0, eq)] = item.substr(eq + 1);
  }
  return out;
}

HANDLE Launch(const std::string& cmdLine, HANDLE out, DWORD* pid) {
  OwnStation();
  STARTUPINFOA si;
  memset(&si, 0, sizeof si);
  si.cb = sizeof si;
  si.lpDesktop = const_cast<char*>(kDesktop);
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = NULL;
  si.hStdOutput = out;
  si.hStdError = out;
  PROCESS_INFORMATION pi;
  std::string cmd = cmdLine;
  // Handle inheritance has to be on for the child to receive out, and out itself must be
  // inheritable, as OpenOutFile makes it. The process handle returned belongs to the caller.
  if (!CreateProcessA(NULL, &cmd[0], NULL, NULL, TRUE, 0, NULL, NULL, &si, &pi)) return NULL;
  CloseHandle(pi.hThread);
  if (pid) *pid = pi.dwProcessId;
  return pi.hProcess;
}

HANDLE OpenOutFile(const std::string& path) {
  SECURITY_ATTRIBUTES sa = {sizeof sa, NULL, TRUE};
  // Sharing for reading and writing lets a test read the output while the child still holds the
  // file open.
  return CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, CREATE_ALWAYS,
                     FILE_ATTRIBUTE_NORMAL, NULL);
}

}  // namespace

std::string ProgramFile(const std::string& name) {
  const char* dir = getenv("KIVO_PROGRAM_DIR");
  return testkit::WinDir(dir ? dir : "") + name;
}

std::string TestFile(const std::string& rel) { return testkit::WinDir(KIVO_TESTS_DIR) + rel; }

std::string MakeProgramFolder(const std::string& name) {
  // CreateDirectoryA makes one level at a time, so the parent comes first; the call merely fails
  // when the folder is already there.
  CreateDirectoryA("C:\\kivotest", NULL);
  std::string dir = "C:\\kivotest\\" + name + "\\";
  testkit::RemoveTree(dir);
  CreateDirectoryA(dir.c_str(), NULL);
  CreateDirectoryA((dir + "log").c_str(), NULL);
  return dir;
}

bool Copy(const std::string& from, const std::string& to) { return CopyFileA(from.c_str(), to.c_str(), FALSE) != 0; }

void WriteLogSettings(const std::string& iniPath, const std::string& stem, const std::string& extra) {
  WriteText(iniPath, "[TERMINF]\r\nLOG_LEVEL=DEBUG\r\nLOG_FILE_NAME=" + stem + "\r\nDUMP_FILE_NAME=" + stem +
                         "dump\r\n" + extra);
}

std::string ReadLog(const std::string& dir, const std::string& stem) {
  return ReadText(dir + "log\\" + stem + "_" + testkit::Today() + ".txt");
}

RunResult RunCmd(const std::string& cmdLine, DWORD timeoutMs) {
  RunResult r;
  char tmpDir[MAX_PATH];
  char tmp[MAX_PATH];
  GetTempPathA(MAX_PATH, tmpDir);
  GetTempFileNameA(tmpDir, "kvo", 0, tmp);
  HANDLE out = OpenOutFile(tmp);
  HANDLE proc = Launch(cmdLine, out, NULL);
  CloseHandle(out);
  if (proc) {
    r.started = true;
    r.ended = WaitForSingleObject(proc, timeoutMs) == WAIT_OBJECT_0;
    if (!r.ended) {
      // TerminateProcess only starts the ending, hence the second wait before the exit code and
      // the output are read. The ended flag stays false, which is how a caller tells a timeout
      // from a program that returned 1.
      TerminateProcess(proc, 1);
      WaitForSingleObject(proc, 5000);
    }
    GetExitCodeProcess(proc, &r.exitCode);
    CloseHandle(proc);
  }
  r.output = ReadText(tmp);
  DeleteFileA(tmp);
  return r;
}

HANDLE StartCmd(const std::string& cmdLine, const std::string& outFile, DWORD* pid) {
  HANDLE out = OpenOutFile(outFile);
  HANDLE proc = Launch(cmdLine, out, pid);
  CloseHandle(out);
  return proc;
}

std::string HostCmd(const std::string& dir, const std::string& args) {
  std::string cmd = "\"" + dir + "hostkeep.exe\"";
  if (!args.empty()) cmd += " " + args;
  return cmd;
}

std::map<std::string, std::string> Probe(const std::string& service) {
  RunResult r = RunCmd("\"" + TestFile("svcprobe.exe") + "\" " + service, 30000);
  return ParsePairs(r.output, '\n');
}

bool WaitState(const std::string& state, int seconds, const std::string& service) {
  // The command gets 15 seconds more than the probe, for example 45 for a wait of 30, so that the
  // probe's own limit is reached first and its exit code tells the result.
  RunResult r = RunCmd("\"" + TestFile("svcprobe.exe") + "\" wait " + service + " " + state + " " +
                        std::to_string(seconds),
                    (DWORD)seconds * 1000 + 15000);
  return r.ended && r.exitCode == 0;
}

DWORD ServicePid(const std::string& service) {
  SC_HANDLE scm = OpenSCManagerA(NULL, NULL, SC_MANAGER_CONNECT);
  SC_HANDLE s = scm ? OpenServiceA(scm, service.c_str(), SERVICE_QUERY_STATUS) : NULL;
  DWORD pid = 0;
  SERVICE_STATUS_PROCESS p;
  DWORD need = 0;
  // A service that does not run has no process and gives 0, the same as one that is missing or
  // cannot be opened.
  if (s && QueryServiceStatusEx(s, SC_STATUS_PROCESS_INFO, (BYTE*)&p, sizeof p, &need)) pid = p.dwProcessId;
  if (s) CloseServiceHandle(s);
  if (scm) CloseServiceHandle(scm);
  return pid;
}

bool StartSvc(const std::string& service) {
  SC_HANDLE scm = OpenSCManagerA(NULL, NULL, SC_MANAGER_CONNECT);
  SC_HANDLE s = scm ? OpenServiceA(scm, service.c_str(), SERVICE_START) : NULL;
  // True says that the start request was accepted, not that the service runs; WaitState follows
  // the state.
  bool ok = s && StartServiceA(s, 0, NULL);
  if (s) CloseServiceHandle(s);
  if (scm) CloseServiceHandle(scm);
  return ok;
}

bool StopSvc(const std::string& service) {
  SC_HANDLE scm = OpenSCManagerA(NULL, NULL, SC_MANAGER_CONNECT);
  SC_HANDLE s = scm ? OpenServiceA(scm, service.c_str(), SERVICE_STOP) : NULL;
  SERVICE_STATUS st;
  bool ok = s && ControlService(s, SERVICE_CONTROL_STOP, &st);
  if (s) CloseServiceHandle(s);
  if (scm) CloseServiceHandle(scm);
  return ok;
}

void RemoveService(const std::string& service) {
  // The id is read before the stop, since a stopped service no longer reports one.
  DWORD pid = ServicePid(service);
  if (pid) {
    StopSvc(service);
    WaitState("STOPPED", 30, service);
    // Only while the id still runs the host: an ended process's id soon belongs to another.
    HANDLE p = OpenProcessRunning(pid, "hostkeep.exe", PROCESS_TERMINATE);
    if (p) {
      if (WaitForSingleObject(p, 2000) == WAIT_TIMEOUT) TerminateProcess(p, 1);
      CloseHandle(p);
    }
  }
  SC_HANDLE scm = OpenSCManagerA(NULL, NULL, SC_MANAGER_ALL_ACCESS);
  SC_HANDLE s = scm ? OpenServiceA(scm, service.c_str(), DELETE) : NULL;
  if (s) {
    // DeleteService only marks the service; it disappears once it has stopped and all handles to
    // it are closed, which is why the process is dealt with first.
    DeleteService(s);
    CloseServiceHandle(s);
  }
  if (scm) CloseServiceHandle(scm);
}

void RemoveHostRegistration() {
  // Each key goes with its subkeys. Results are ignored, so the call also works where nothing is
  // registered.
  SHDeleteKeyA(HKEY_CLASSES_ROOT, (std::string("AppID\\") + kAppId).c_str());
  SHDeleteKeyA(HKEY_CLASSES_ROOT, "AppID\\service_project.EXE");
  SHDeleteKeyA(HKEY_CLASSES_ROOT, (std::string("TypeLib\\") + kLibId).c_str());
}

std::vector<std::map<std::string, std::string>> StubRecords(const std::string& dir) {
  std::vector<std::map<std::string, std::string>> out;
  std::istringstream in(ReadText(dir + "stubagent.log"));
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Fields are split at spaces, so a record's value cannot contain one.
    if (!line.empty()) out.push_back(ParsePairs(line, ' '));
  }
  return out;
}

bool WaitForCalls(const std::string& dir, size_t n, int seconds) {
  DWORD start = GetTickCount();
  for (;;) {
    size_t calls = 0;
    for (auto& r : StubRecords(dir))
      if (r.count("call") && !r.count("seen")) ++calls;
    if (calls >= n) return true;
    // The unsigned difference stays right when the tick count wraps. The records are read before
    // the time is checked, so there is at least one look even with seconds at 0.
    if (GetTickCount() - start > (DWORD)seconds * 1000) return false;
    Sleep(100);
  }
}

bool ClassesValue(const std::string& key, const std::string& name, std::string* out) {
  HKEY k;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
  char buf[512];
  // One byte is kept free because a registry string may come without its terminator. Text of more
  // than 511 bytes fails with ERROR_MORE_DATA and reads as missing.
  DWORD size = sizeof buf - 1;
  DWORD type = 0;
  LONG rc = RegQueryValueExA(k, name.empty() ? NULL : name.c_str(), NULL, &type, (BYTE*)buf, &size);
  RegCloseKey(k);
  if (rc != ERROR_SUCCESS || type != REG_SZ) return false;
  buf[size] = '\0';
  if (out) *out = buf;
  return true;
}

bool ClassesKeyExists(const std::string& key) {
  HKEY k;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
  RegCloseKey(k);
  return true;
}

bool ProcessEnds(DWORD pid, DWORD ms) {
  HANDLE p = OpenProcess(SYNCHRONIZE, FALSE, pid);
  // A process that cannot be opened is taken as ended. With ms at 0 the wait below just tests the
  // state.
  if (!p) return true;
  bool ended = WaitForSingleObject(p, ms) == WAIT_OBJECT_0;
  CloseHandle(p);
  return ended;
}

void UseOwnWindowStation() {
  HWINSTA station = OwnStation();
  if (station) SetProcessWindowStation(station);
}

}  // namespace svckit
