// The front end's test fixture (see deskkit.h).
#include "deskkit.h"

#include <gtest/gtest.h>

#include <sstream>

#include "svckit.h"
#include "testkit.h"
#include "twkit.h"
#include "uidriver.h"

namespace deskkit {

// Index i means the same function here, in kSectionButton and in kTitles, so an entry added or
// moved in one must be moved in all three.
const char* const kSections[15] = {"IDC_CONSUME",  "IDC_BALANCE",      "IDC_SIGN_IN", "IDC_SIGN_OUT",
                                   "IDC_REPRINT",  "IDC_SETTLE",       "IDC_TRACE",   "IDC_SUM",
                                   "IDC_SETTLE_PRINT", "IDC_UNDO",     "IDC_REFUND",  "IDC_RECHARGE",
                                   "IDC_EXCHANGE", "IDC_SELF_CHECKING", "IDC_MANAGEMENT"};
// Not in rising order: IDC_RECHARGE at index 11 has 1014 and IDC_EXCHANGE at index 12 has 1013.
const int kSectionButton[15] = {1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009,
                                1010, 1011, 1012, 1014, 1013, 1015, 1051};
// Holds the same numbers as kSectionButton but is indexed by grid position. The two lookups part
// as soon as a test gives a section another POSITION_ID.
const int kPlaceButton[15] = {1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009,
                              1010, 1011, 1012, 1014, 1013, 1015, 1051};

namespace {

const char* const kTitles[15] = {"消费", "查余", "签到", "签退", "重打印", "结算", "查流水", "当日合计",
                                 "印结算单", "撤销", "退货", "参数配置", "上传明细", "自检", "管理"};

// Each Settings copies these pairs, so Set and Drop change only the test's own object. KIVO_ISOPEN
// starts at 0, so a 1 read later was written by a run.
const char* const kTerminf[][2] = {
    {"LOG_LEVEL", "DEBUG"},        {"LOG_FILE_NAME", "cashdesk"},   {"DUMP_FILE_NAME", "cddump"},
    {"KIVO_STATE", "0"},           {"KIVO_ISOPEN", "0"},            {"Optimize", "0"},
    {"giRunMode", "1"},            {"MESSAGE_TYPE", "0"},           {"giCloseMode", "0"},
    {"gsaOper", ""},               {"gbIssignon", "2"},             {"VER", "1.4.2"},
    {"TERM_ID", "10000001"},       {"SELF_CHECKING_HOTKEY", "1"},   {"MANAGEMENT_HOTKEY", "1"},
    {"KIVO_ISMODIFYSHORTCUT", "1"}, {"KIVO_ISDELETESYNCWELL", "1"}, {"BALANCEVIEW", "0"},
    {"KIVO_MODEL", "0"},           {"PROGRAM_VER", "0"},
};

// Changes the first match in place, which keeps the order of the lines; an unknown key goes to the
// end. A key therefore never gets a second line.
template <class Pairs>
void Put(Pairs& pairs, const std::string& key, const std::string& value) {
  for (auto& kv : pairs)
    if (kv.first == key) {
      kv.second = value;
      return;
    }
  pairs.emplace_back(key, value);
}

// Returns right after the erase, because erase invalidates the iterator the loop would go on with.
// A key that is not there is no error.
template <class Pairs>
void Remove(Pairs& pairs, const std::string& key) {
  for (auto it = pairs.begin(); it != pairs.end(); ++it)
    if (it->first == key) {
      pairs.erase(it);
      return;
    }
}

}  // namespace

Settings::Settings() {
  for (auto& kv : kTerminf) terminf_.emplace_back(kv[0], kv[1]);
  for (int i = 0; i < 15; ++i) {
    // Code and position both count from 1: for i = 11, IDC_RECHARGE gets BUTTON_ID 1014 and 12 for
    // both FUNCTION_ID and POSITION_ID.
    std::vector<std::pair<std::string, std::string>> keys = {
        {"VISIABLE", "1"},      {"BUTTON_ID", std::to_string(kSectionButton[i])}, {"TITLE", kTitles[i]},
        {"FUNCTION_ID", std::to_string(i + 1)}, {"POSITION_ID", std::to_string(i + 1)}, {"ENABLE", "1"}};
    sections_.emplace_back(kSections[i], keys);
  }
}

Settings& Settings::Set(const std::string& key, const std::string& value) {
  Put(terminf_, key, value);
  return *this;
}

Settings& Settings::Drop(const std::string& key) {
  Remove(terminf_, key);
  return *this;
}

// A section name that matches nothing changes nothing and reports nothing, so a mistyped name
// leaves the defaults in force.
Settings& Settings::Section(const std::string& section, const std::string& key, const std::string& value) {
  for (auto& s : sections_)
    if (s.first == section) Put(s.second, key, value);
  return *this;
}

Settings& Settings::DropFromSection(const std::string& section, const std::string& key) {
  for (auto& s : sections_)
    if (s.first == section) Remove(s.second, key);
  return *this;
}

// Replaces the section's whole key list. A later Section call adds to what is left and does not
// bring the dropped keys back.
Settings& Settings::Hide(const std::string& section) {
  for (auto& s : sections_)
    if (s.first == section) s.second = {{"VISIABLE", "0"}};
  return *this;
}

// Writes keys and values as they are, in stored order with TERMINF first, so a test can also put
// odd values into the file.
std::string Settings::Text() const {
  std::string t = "[TERMINF]\r\n";
  for (auto& kv : terminf_) t += kv.first + "=" + kv.second + "\r\n";
  for (auto& s : sections_) {
    t += "[" + s.first + "]\r\n";
    for (auto& kv : s.second) t += kv.first + "=" + kv.second + "\r\n";
  }
  return t;
}

// The base class comes first because the installs and writes need its folder. The operator
// sections of oper.ini start empty, so a test that needs operators has to add them.
Desk::Desk(const std::string& name, const Settings& settings) : rgkit::Program(name) {
  Install("program:cashdesk.exe", "cashdesk.exe");
  Install("program:velmora.bmp", "velmora.bmp");
  Save(settings);
  Write("oper.ini", "[APP]\r\ngiRunMode=1\r\n[OPER]\r\n[MANAGEOPER]\r\n");
}

void Desk::Save(const Settings& settings) { Write("setbench.ini", settings.Text()); }

// Reads the file anew at each call, so a test sees what the front end has written since Save.
std::string Desk::Terminf(const std::string& key) const { return twkit::Ini(Dir() + "setbench.ini", "TERMINF", key); }

std::string Desk::Log() const { return svckit::ReadLog(Dir(), "cashdesk"); }

// Picks the boxes out of the log by a fixed phrase, which must match the logged wording exactly or
// the list stays empty. A line ending in "[T]: some text" gives the title T and the text "some
// text". Only the rest of that one line is taken as the text.
std::vector<Box> Desk::LoggedBoxes() const {
  std::vector<Box> out;
  const std::string mark = "message box not shown (no interactive desktop) [";
  std::istringstream in(Log());
  std::string line;
  while (std::getline(in, line)) {
    // The stream splits at LF only, so the CR of a CR LF line would otherwise end up in the box's
    // text.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t at = line.find(mark);
    if (at == std::string::npos) continue;
    size_t title = at + mark.size();
    // The title ends at the first "]: ", so a bracket inside it does no harm unless a colon and a
    // blank follow.
    size_t close = line.find("]: ", title);
    if (close == std::string::npos) continue;
    out.push_back(Box{line.substr(title, close - title), line.substr(close + 3)});
  }
  return out;
}

Hidden RunHidden(const Desk& desk, DWORD timeoutMs) {
  svckit::RunResult r = svckit::RunCmd("\"" + desk.Exe() + "\"", timeoutMs);
  Hidden h;
  h.ended = r.ended;
  h.exitCode = r.exitCode;
  return h;
}

Shown::Shown(const Desk& desk) {
  // The real cursor waits in a corner: a click of an earlier test may have left it where this
  // window's caption buttons appear, which would then show their look under the mouse.
  uidriver::MoveTo(nullptr, GetSystemMetrics(SM_CXSCREEN) - 4, GetSystemMetrics(SM_CYSCREEN) - 4,
                   uidriver::Origin::kScreen, uidriver::Via::kInput);
  process_ = uidriver::Start(("\"" + desk.Exe() + "\"").c_str());
  // A constructor cannot use ASSERT, so the test goes on with a null process; tests notice it when
  // Main returns null.
  EXPECT_NE(process_, nullptr) << "cashdesk.exe did not start";
}

Shown::~Shown() {
  // Runs before Stop, while the window is still on the screen. HasFailure covers the whole test so
  // far, so a later run in a loop also takes a screenshot after an earlier one failed, under the
  // same file name.
  if (process_ && ::testing::Test::HasFailure()) {
    const ::testing::TestInfo* t = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("cashdesk_failed_") + (t ? t->name() : "test");
    uidriver::SaveScreenshot(uidriver::ShotPath(name.c_str()).c_str());
  }
  uidriver::Stop(process_);
}

// Once found, the window is kept and returned without another look, so after the front end has
// ended the handle is stale.
HWND Shown::Main(DWORD timeoutMs) {
  if (main_) return main_;
  uidriver::WaitUntil(
      [&] {
        // Asks with no wait of its own, so the outer WaitUntil alone keeps the deadline. The
        // window can exist before its title is complete, hence the second condition.
        main_ = uidriver::WaitWindowOf(process_, "CRudIriDlg", nullptr, 0);
        return main_ && uidriver::Text(main_).find(" [") != std::string::npos;
      },
      timeoutMs);
  // After a timeout main_ may hold a window whose title is not complete. Clearing it makes this
  // call return null and the next one search again.
  if (main_ && uidriver::Text(main_).find(" [") == std::string::npos) main_ = nullptr;
  return main_;
}

bool Shown::WaitExit(DWORD* exitCode, DWORD timeoutMs) {
  DWORD code = 0;
  bool ended = uidriver::WaitExit(process_, timeoutMs, &code);
  // The caller may pass null. Code starts at 0, so a 0 means a normal exit only when the return
  // value is true.
  if (exitCode) *exitCode = code;
  return ended;
}

bool WaitGridPainted(HWND main, DWORD timeoutMs) {
  const COLORREF kButtonFace = RGB(236, 238, 242);  // the shipped normal picture (skinbtn_normal.bmp)
  return uidriver::WaitUntil(
      [&] {
        for (int id : kSectionButton) {
          HWND b = uidriver::Control(main, id);
          // Tests one pixel near each button's corner against the picture's colour. Missing and
          // hidden buttons are passed over, so a window showing none of them counts as painted at
          // once.
          if (b && IsWindowVisible(b) && uidriver::Pixel(b, 3, 3, uidriver::Origin::kWindow) != kButtonFace)
            return false;
        }
        return true;
      },
      timeoutMs);
}

void Shot(HWND main, const char* name) {
  // The result is ignored on purpose of the picture: a grid that is not painted in time is still
  // captured as it stands.
  WaitGridPainted(main);
  uidriver::SaveScreenshot(uidriver::ShotPath(name).c_str());
}

bool CloseBox(const char* title, std::string* text, DWORD timeoutMs) { return rgkit::CloseBox(title, text, timeoutMs); }

}  // namespace deskkit
