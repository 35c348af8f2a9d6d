// The agent: syncwellRun, exported by name, runs one life of the agent object CWelo on the
// caller's thread: start steps, then poll cycles that report to the management server and
// carry out its orders, until a staged agent waits (0), a required setting fails (-1) or the
// host sets the status int to 0 (1).
#pragma once

extern "C" int __stdcall syncwellRun(int* status);

class CWelo {
 public:
  CWelo();
  // Ends the life: wakes and joins the library's threads, frees the locks.
  virtual ~CWelo();
  CWelo(const CWelo&) = delete;
  CWelo& operator=(const CWelo&) = delete;

  int Run(volatile int* status);
  int PollLoop(volatile int* status);
  // The report into m_report; its length.
  int BuildStatusReport(const char* merchant, const char* terminal, const char* version, const char* downloadVersion,
                        volatile int* status, int kivoStatus, const char* code, const char* message);

  char m_report[512];
};

// The wait after a good reply: frequency's leading number of minutes, in one-second steps
// (0 for none). 64-bit: eight digits times 60 do not fit an int.
long long WaitSecondsOf(const char* frequency);
// versionInfo compares greater than willVersion over willVersion's length (unsigned bytes).
bool NewerThan(const char* versionInfo, const char* willVersion);
