// From CreateProcess to the main window visible on the screen: cashdesk.exe in a program folder of
// its own (the shipped settings, no operator signed on) against the floor of min_window.exe, a bare
// Win32 window. Each is started 10 times, closed as a cashier's Escape does (IDCANCEL), and its
// median printed with the ratio and the goal. Needs DISPLAY. Usage: start_bench [scratch folder].
#include <windows.h>

#include <stdio.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

const int kStarts = 10;
const double kGoal = 2.0;

double NowMs() {
  static LARGE_INTEGER freq;
  if (freq.QuadPart == 0) QueryPerformanceFrequency(&freq);
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return (double)t.QuadPart * 1000.0 / (double)freq.QuadPart;
}

std::string WinPath(const char* unixPath) {
  std::string w = "Z:";
  for (const char* p = unixPath; *p; ++p) w += *p == '/' ? '\\' : *p;
  if (w.back() != '\\') w += '\\';
  return w;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Copies the files of one folder (not its subfolders) into another.
bool CopyFolder(const std::string& from, const std::string& to) {
  CreateDirectoryA(to.c_str(), NULL);
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((from + "*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return false;
  bool ok = true;
  do {
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    ok = CopyFileA((from + fd.cFileName).c_str(), (to + fd.cFileName).c_str(), FALSE) && ok;
  } while (FindNextFileA(h, &fd));
  FindClose(h);
  return ok;
}

// One start: the milliseconds until a visible top-level window of the class, or -1.
double StartOnce(const std::string& exe, const std::string& dir, const char* cls, double waitMs = 30000) {
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  std::string cmd = "\"" + exe + "\"";
  double start = NowMs();
  if (!CreateProcessA(NULL, &cmd[0], NULL, NULL, FALSE, 0, NULL, dir.c_str(), &si, &pi)) {
    fprintf(stderr, "start_bench: %s not started (%lu)\n", exe.c_str(), GetLastError());
    return -1;
  }
  double shown = -1;
  HWND hwnd = NULL;
  while (NowMs() - start < waitMs) {
    hwnd = FindWindowA(cls, NULL);
    if (hwnd && IsWindowVisible(hwnd)) {
      shown = NowMs() - start;
      break;
    }
    if (WaitForSingleObject(pi.hProcess, 1) == WAIT_OBJECT_0) break;
  }
  if (hwnd) PostMessageA(hwnd, WM_COMMAND, IDCANCEL, 0);
  if (WaitForSingleObject(pi.hProcess, 15000) != WAIT_OBJECT_0) {
    TerminateProcess(pi.hProcess, 1);
    WaitForSingleObject(pi.hProcess, 5000);
  }
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return shown;
}

bool Measure(const char* name, const std::string& exe, const std::string& dir, const char* cls,
             double* median) {
  std::vector<double> times;
  // One unmeasured start: the first one pays for the caches. A prefix booted without a display gives
  // no window at all.
  if (StartOnce(exe, dir, cls, 60000) < 0) {
    fprintf(stderr, "start_bench: %s showed no window: is DISPLAY set for scripts/bench.sh?\n", name);
    return false;
  }
  for (int i = 0; i < kStarts; ++i) {
    double t = StartOnce(exe, dir, cls);
    if (t < 0) {
      fprintf(stderr, "start_bench: %s showed no window of class %s (start %d)\n", name, cls, i + 1);
      return false;
    }
    times.push_back(t);
  }
  *median = Median(times);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string scratch = argc > 1 ? argv[1] : WinPath("/tmp/kivo-start-bench");
  if (scratch.back() != '\\') scratch += '\\';
  CreateDirectoryA(scratch.c_str(), NULL);
  std::string prog = scratch + "program\\";
  std::string program = WinPath(KIVO_PROGRAM_DIR);
  if (!CopyFolder(program, prog) || !CopyFolder(program + "image\\", prog + "image\\")) {
    fprintf(stderr, "start_bench: %s not copied\n", program.c_str());
    return 1;
  }
  CreateDirectoryA((prog + "log").c_str(), NULL);
  std::string bench = WinPath(KIVO_BENCH_DIR);
  double floor = 0, value = 0;
  if (!Measure("min_window.exe", bench + "min_window.exe", bench, "MinWindow", &floor)) return 1;
  if (!Measure("cashdesk.exe", prog + "cashdesk.exe", prog, "CRudIriDlg", &value)) return 1;
  printf("%-18s %10.2f ms  floor %.2f ms  ratio %.2f  goal %.1fx  (median of %d starts)\n", "start_cashdesk",
         value, floor, floor > 0 ? value / floor : 0.0, kGoal, kStarts);
  return 0;
}
