// The front end's test fixture: a program folder in the prefix with cashdesk.exe, the real
// dispatcher and parameter update, the scripted engine stand-in and the shipped pictures; its
// settings (setbench.ini's TERMINF and the fifteen function sections), runs of the front end on
// the display or on a window station of its own (where message boxes are logged), and what
// the runs leave in the files and the log.
#pragma once
#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "rgkit.h"

namespace deskkit {

const DWORD kAppear = 30000;  // a front end's start: the parameter update and the service check
const DWORD kSettle = 5000;

// The front end's settings. TERMINF starts with values under which the front end starts; the
// fifteen function sections with codes and positions 1 to 15 in their order, all shown, enabled.
class Settings {
 public:
  Settings();
  Settings& Set(const std::string& key, const std::string& value);  // TERMINF
  Settings& Drop(const std::string& key);
  Settings& Section(const std::string& section, const std::string& key, const std::string& value);
  Settings& DropFromSection(const std::string& section, const std::string& key);
  // Only VISIABLE=0 stays in the section.
  Settings& Hide(const std::string& section);
  std::string Text() const;  // GBK, CR LF

 private:
  std::vector<std::pair<std::string, std::string>> terminf_;
  std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> sections_;
};

// The fifteen sections in their order, and the button of each.
extern const char* const kSections[15];
extern const int kSectionButton[15];
// The button whose template place is grid position p (1 to 15): kPlaceButton[p - 1].
extern const int kPlaceButton[15];

// A box of the front end: its title and text.
struct Box {
  std::string title;
  std::string text;
};

class Desk : public rgkit::Program {
 public:
  explicit Desk(const std::string& name, const Settings& settings = Settings());
  void Save(const Settings& settings);
  // A [TERMINF] value of setbench.ini; "<missing>" when it is not there.
  std::string Terminf(const std::string& key) const;
  // Today's log of the folder (the front end, the dispatcher and the parameter update).
  std::string Log() const;
  // The boxes a run on a window station of its own logged instead of showing.
  std::vector<Box> LoggedBoxes() const;
  std::string Exe() const { return Dir() + "cashdesk.exe"; }
};

// One run on a window station of its own, waited for (a run that starts ends only by a refusal).
struct Hidden {
  bool ended = false;
  DWORD exitCode = 0;
};
Hidden RunHidden(const Desk& desk, DWORD timeoutMs = 60000);

// A run on the display.
class Shown {
 public:
  explicit Shown(const Desk& desk);
  ~Shown();  // a failed test leaves a screenshot; the front end is ended if it still runs
  Shown(const Shown&) = delete;
  Shown& operator=(const Shown&) = delete;
  // The main window once it shows its title with the terminal number (the grid is then built);
  // null when none came.
  HWND Main(DWORD timeoutMs = kAppear);
  bool WaitExit(DWORD* exitCode, DWORD timeoutMs = kAppear);
  HANDLE Process() const { return process_; }

 private:
  HANDLE process_ = nullptr;
  HWND main_ = nullptr;
};

// Every shown function button of the main window shows its picture (the window is a moment on
// the screen before its controls are painted).
bool WaitGridPainted(HWND main, DWORD timeoutMs = kSettle);
// A screenshot of the display once the grid is painted.
void Shot(HWND main, const char* name);

// A message box on the display with this title: its text, then OK. false when none came.
bool CloseBox(const char* title, std::string* text, DWORD timeoutMs = 20000);

}  // namespace deskkit
