// Fixtures of the configuration tool's tests: settings files built and read key by key, one run
// of setbench.exe in a scratch program folder (with the stub front end when a test wants it),
// its pages and controls, and its message boxes. Every wait is bounded.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include <string>
#include <utility>
#include <vector>

#include "uidriver.h"

namespace toolkit {

const DWORD kAppear = 20000;  // a Wine process start on a loaded machine
const DWORD kSettle = 5000;   // posted input shows up well within this
const DWORD kBox = 8000;      // a message box under Xvfb takes about 2 s

extern const char kMainCaption[];  // "KIVO终端管理工具V1.0（用方向键切换目标）"
extern const char kLoginCaption[];  // "登陆界面"

enum Page { kComm, kMerchant, kSystem, kFunction };

// A settings file as ordered sections of ordered key lines (GBK, CR LF).
class Ini {
 public:
  // A complete setbench.ini: every key the tool and its checks read, the 19 function sections
  // (the 15 front-end ones shown on positions 1 to 15, the four others hidden), TERMINF first.
  static Ini Default();
  // Sets a key (added at the end of its section, the section made when missing); null removes it.
  Ini& Set(const std::string& section, const std::string& key, const char* value);
  Ini& RemoveSection(const std::string& section);
  Ini& MoveSectionToEnd(const std::string& section);
  std::string Bytes() const;

 private:
  struct Section {
    std::string name;
    std::vector<std::pair<std::string, std::string>> keys;
  };
  Section* Find(const std::string& name);
  std::vector<Section> sections_;
};

// The value of a key as the system reads it (first header, first line of the key, blanks at
// the end dropped); found false when there is none.
std::string Value(const std::string& file, const std::string& section, const std::string& key, bool* found = nullptr);

// Compares a file before and after a save line by line: every line is byte-equal, except key
// lines the save may rewrite (any key of `written`), whose values must then equal the expected
// ones. Empty when that holds, else what differs.
struct Written {
  std::string section, key, value;
};
std::string DiffExceptWritten(const std::string& before, const std::string& after, const std::vector<Written>& written);

struct Box {
  HWND hwnd = nullptr;
  std::string text;
};

// One run of setbench.exe in a folder of its own (copied under another name when asked, so that
// Wine's per-program settings can differ).
class ToolRun {
 public:
  explicit ToolRun(const char* exeName = "setbench.exe");
  ~ToolRun();  // ends setbench.exe and every front end of the folder that still runs
  ToolRun(const ToolRun&) = delete;
  ToolRun& operator=(const ToolRun&) = delete;

  const std::string& Dir() const { return dir_; }
  void WriteFile(const char* name, const std::string& bytes);
  std::string ReadFile(const char* name) const;
  std::string Settings() const { return ReadFile("setbench.ini"); }
  // All lines of the folder's log files.
  std::string Log() const;

  // The stub front end as cashdesk.exe of the folder; close: "now", a number of seconds or "never".
  void InstallFrontEnd(const char* close = "now");
  // Starts the stub directly and waits for its window.
  bool StartFrontEnd();
  // Lines of the stub's log (start, close posted ...).
  std::vector<std::string> FrontEndLog() const;

  // Writes setbench.ini from ini (unless the test wrote its own) and starts the tool.
  bool Start(const Ini& ini);
  bool StartWithFile();
  // The main dialog once shown (null and the test failed when not).
  HWND WaitMain();
  HWND Main() const { return main_; }
  HWND PageWindow(Page page);
  HWND Field(Page page, int id);
  // Clicks a tab (real input is not needed: the press goes to the tab control).
  bool SelectTab(Page page);
  // The next box with that caption; its text, and it is closed again (OK).
  bool TakeBox(const char* caption, Box* out, DWORD timeoutMs = kBox);
  // Presses "确认" and takes the box with the caption.
  bool Save(const char* caption, std::string* text);
  // A visible dialog of this run's process with the caption, or null after the time.
  HWND WaitDialog(const char* caption, DWORD timeoutMs) const;
  // True once setbench.exe has ended.
  bool WaitEnd(DWORD timeoutMs = kSettle);
  void Shot(const char* name, HWND window = nullptr);
  // Waits for the dialog with the caption and, once it has painted, saves its picture.
  void ShotDialog(const char* name, const char* caption);

 private:
  static std::string base_;
  std::string exe_;
  std::string dir_;
  HANDLE process_ = nullptr;
  DWORD pid_ = 0;
  HWND main_ = nullptr;
};

// The test's own display artefacts under <KIVO_TEST_DATA>\shots: setbench_<name>.png.
std::string ShotName(const char* name);

}  // namespace toolkit
