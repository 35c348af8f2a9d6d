// Helpers of the printer library's tests: a private copy of tallyroll.dll loaded by path, the
// settings file, the serial peer's control connection, bitmaps and a message-box closer.
#pragma once
#include <windows.h>

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tallyroll.h"

namespace tallytest {

// A Unix path as the Windows path of Wine's Z: drive.
std::string WinPath(const std::string& unixPath);
// The program folder (KIVO_PROGRAM_DIR) and the running test program's folder, with final "\".
std::string ProgramDir();
std::string TestsDir();
// KIVO_TEST_DATA as a Unix path, and a test's scratch folder as a Unix path.
std::string UnixDataRoot();
std::string UnixPath(const std::string& winPath);

// tallyroll.dll copied into dir (and the test Sleep.exe beside it when withSleep), loaded from
// there by path with its exports taken by name, as the engine and the front end do.
class Library {
 public:
  Library(const std::string& dir, bool withSleep);
  ~Library();
  bool Loaded() const { return module_ && print && command && version; }
  PrintReceiptFn print = nullptr;
  ComPrintCmdFn command = nullptr;
  GetVerInfoFn version = nullptr;
  // Lines Sleep.exe wrote: one per pause that ran.
  int PausesRun() const;

 private:
  std::string dir_;
  HMODULE module_ = nullptr;
};

// A fresh, short folder for the running test on the prefix's C: drive: the logger refuses log
// paths over 100 characters, which the scratch folders below the build tree can pass.
std::string ShortDir();

// setbench.ini in dir with section TERMINF holding the pairs and the log settings
// (LOG_LEVEL DEBUG, files "print" and "dump" below dir\log\). Returns its path.
std::string WriteCfg(const std::string& dir, const std::vector<std::pair<std::string, std::string>>& terminf);
// Everything the library logged into dir\log\ today (the text log and the dump).
std::string ReadLogs(const std::string& dir);

// The control connection to tests/support/serialpeer (started by the CTest fixture).
class Peer {
 public:
  Peer();
  ~Peer();
  bool Ok() const { return sock_ != ~(UINT_PTR)0; }
  const std::string& Error() const { return error_; }
  // One command line; the reply without its "ok " / line end ("err ..." stays as it is).
  std::string Command(const std::string& line);
  // "take dev min" as bytes (empty on error).
  std::string Take(const std::string& dev, size_t minimum = 0);
  std::vector<std::string> Frames(const std::string& dev);  // hex texts

 private:
  UINT_PTR sock_;
  std::string error_;
  std::string pending_;
};

// An uncompressed 24-bit BMP of width x height; dark(x, y) gives black, else white.
std::string Bitmap(int width, int height, const std::function<bool(int, int)>& dark);

// Closes every message box this process shows while it lives (OK), recording caption and text.
class BoxCloser {
 public:
  BoxCloser();
  ~BoxCloser();
  std::vector<std::string> Seen();  // "caption|text"

 private:
  void Run();
  std::mutex lock_;
  std::vector<std::string> seen_;
  bool stop_ = false;
  std::thread thread_;
};

// True when Wine has a display (message boxes then appear; without one they fail at once).
bool HaveDisplay();

std::string Bytes(std::initializer_list<int> bytes);

}  // namespace tallytest
