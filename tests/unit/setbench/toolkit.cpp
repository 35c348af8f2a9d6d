// The configuration tool's test fixtures.
#include "toolkit.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "pidcheck.h"
#include "testkit.h"

namespace toolkit {

std::string ToolRun::base_;

const char kMainCaption[] = "KIVO终端管理工具V1.0（用方向键切换目标）";
const char kLoginCaption[] = "登陆界面";

namespace {

std::vector<std::string> SplitLines(const std::string& file) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < file.size()) {
    size_t end = file.find('\n', at);
    if (end == std::string::npos) end = file.size();
    std::string line = file.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    at = end + 1;
  }
  return lines;
}

std::string TrimBlanks(std::string s) {
  size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(' ');
  return s.substr(b, e - b + 1);
}

bool IsHeader(const std::string& t) { return t.size() >= 2 && t.front() == '[' && t.back() == ']'; }

const char* const kFunctionSections[] = {
    "IDC_CONSUME", "IDC_BALANCE",      "IDC_SIGN_IN",       "IDC_SIGN_OUT",   "IDC_REPRINT",
    "IDC_SETTLE",  "IDC_TRACE",        "IDC_SUM",           "IDC_SETTLE_PRINT", "IDC_UNDO",
    "IDC_REFUND",  "IDC_RECHARGE",     "IDC_SELF_CHECKING", "IDC_MANAGEMENT", "IDC_EXCHANGE",
    "IDC_PREAUTH", "IDC_PREAUTH_END_CANCEL", "IDC_PREAUTH_CANCEL", "IDC_PREAUTH_END_NOTICE"};
const char* const kTitles[] = {"消费", "查余", "签到", "签退", "重打印", "结算", "查流水", "当日合计",
                               "印结算单", "撤销", "退货", "参数配置", "自检", "管理", "上传明细",
                               "预授权", "预授权完成撤销", "预授权撤销", "预授权完成通知"};

BOOL CALLBACK CollectChild(HWND w, LPARAM lp) {
  ((std::vector<HWND>*)lp)->push_back(w);
  return TRUE;
}

struct TopLevel {
  DWORD pid;
  const char* caption;
  HWND found;
};

BOOL CALLBACK MatchTopLevel(HWND w, LPARAM lp) {
  TopLevel* t = (TopLevel*)lp;
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  char cls[16] = "", caption[256] = "";
  GetClassNameA(w, cls, sizeof cls);
  GetWindowTextA(w, caption, sizeof caption);
  if (pid == t->pid && IsWindowVisible(w) && strcmp(cls, "#32770") == 0 && strcmp(caption, t->caption) == 0) {
    t->found = w;
    return FALSE;
  }
  return TRUE;
}

// A visible dialog of the process with the caption, within the time.
HWND WaitDialog(DWORD pid, const char* caption, DWORD timeoutMs) {
  TopLevel t = {pid, caption, nullptr};
  uidriver::WaitUntil(
      [&] {
        t.found = nullptr;
        EnumWindows(MatchTopLevel, (LPARAM)&t);
        return t.found != nullptr;
      },
      timeoutMs);
  return t.found;
}

}  // namespace

// ---- Ini

Ini Ini::Default() {
  Ini ini;
  const char* const terminal[][2] = {
      {"PIN_COM", "3"},          {"PIN_TYPE", "0"},        {"MK_INDEX", "1"},          {"PIN_INDEX", "2"},
      {"MAC_INDEX", "3"},        {"PRT_DEV", "LPT1"},      {"HOST_IP", "10.1.2.3"},    {"HOST_PORT", "8080"},
      {"TERM_ID", "12345678"},   {"MCHT_NAME", "测试药房"}, {"MCHT_ID", "123456789012345"},
      {"PRINT_TITLE", "签购单"}, {"BATCH_NO", "000001"},   {"TRANS", "000017"},        {"RPT_TRAN", "000016"},
      {"PAPER", "2"},            {"TPDU", "6000030000"},   {"TRACK2", "6222020200112233445=4912"},
      {"CARD_PWD", "135790"},    {"TIME_OUT", "60"},       {"MAX_RVS", "3"},           {"CUR_RVS", "0"},
      {"RSP_LINE", "1"},         {"APP_TITLE", "收银台"},  {"WORK_DIR", "C:\\kivo\\"},  {"LOGIN_DATE", "20240301"},
      {"SETTLE_DATE", "20240301"}, {"PIN_KEY", "0123456789ABCDEF0123456789ABCDEF"},
      {"MAC_KEY", "FEDCBA9876543210FEDCBA9876543210"},
      {"MESSAGE_TYPE", "2"},     {"giRunMode", "1"},       {"giCloseMode", "2"},       {"giPrintMode", "2"},
      {"giPrintLPT", "1"},       {"giPrintCOM", "2"},      {"giPrintMIS", "1"},        {"gbPing", "0"},
      {"giNeedActiveDlg", "1"},  {"giSetCurrentWindowFocus", "1"}, {"ENCRYPTION_METHOD_USED", "6"},
      {"RefundMaxAmt", "100000"}, {"BALANCEVIEW", "1"},    {"giPrintNameUSB", "NoSuchPrinter"},
      {"NEED_CARD_DLG", "1"},    {"NEED_CONFIRMCARD_DLG", "0"}, {"MCHT_E_NAME", "TEST SHOP"},
      {"NEEDAUTOLOGIN", "1"},    {"LOG_LEVEL", "DEBUG"},   {"LOG_FILE_NAME", "tool"},
  };
  for (const auto& kv : terminal) ini.Set("TERMINF", kv[0], kv[1]);
  ini.Set("IDC_SENDWAY", "SENDWAYFLG", "2");
  for (int i = 0; i < 19; ++i) {
    std::string s = kFunctionSections[i];
    bool frontEnd = i < 15;
    ini.Set(s, "VISIABLE", frontEnd ? "1" : "0");
    ini.Set(s, "BUTTON_ID", std::to_string(1000 + i).c_str());
    ini.Set(s, "TITLE", (std::string(" ") + kTitles[i]).c_str());
    ini.Set(s, "FUNCTION_ID", std::to_string(i + 1).c_str());
    ini.Set(s, "POSITION_ID", std::to_string(i + 1).c_str());
    ini.Set(s, "ENABLE", "1");
  }
  return ini;
}

Ini::Section* Ini::Find(const std::string& name) {
  for (Section& s : sections_)
    if (s.name == name) return &s;
  return nullptr;
}

Ini& Ini::Set(const std::string& section, const std::string& key, const char* value) {
  Section* s = Find(section);
  if (!s) {
    if (!value) return *this;
    sections_.push_back(Section{section, {}});
    s = &sections_.back();
  }
  for (auto it = s->keys.begin(); it != s->keys.end(); ++it) {
    if (it->first != key) continue;
    if (value)
      it->second = value;
    else
      s->keys.erase(it);
    return *this;
  }
  if (value) s->keys.emplace_back(key, value);
  return *this;
}

Ini& Ini::RemoveSection(const std::string& section) {
  for (auto it = sections_.begin(); it != sections_.end(); ++it)
    if (it->name == section) {
      sections_.erase(it);
      break;
    }
  return *this;
}

Ini& Ini::MoveSectionToEnd(const std::string& section) {
  for (auto it = sections_.begin(); it != sections_.end(); ++it)
    if (it->name == section) {
      Section s = *it;
      sections_.erase(it);
      sections_.push_back(s);
      break;
    }
  return *this;
}

std::string Ini::Bytes() const {
  std::string out;
  for (const Section& s : sections_) {
    out += "[" + s.name + "]\r\n";
    for (const auto& kv : s.keys) out += kv.first + "=" + kv.second + "\r\n";
  }
  return out;
}

std::string Value(const std::string& file, const std::string& section, const std::string& key, bool* found) {
  bool inSection = false, seenSection = false;
  if (found) *found = false;
  for (const std::string& raw : SplitLines(file)) {
    std::string t = TrimBlanks(raw);
    if (IsHeader(t)) {
      if (inSection) break;
      if (t == "[" + section + "]" && !seenSection) inSection = seenSection = true;
      continue;
    }
    if (inSection && t.compare(0, key.size() + 1, key + "=") == 0) {
      if (found) *found = true;
      return t.substr(key.size() + 1);
    }
  }
  return "";
}

std::string DiffExceptWritten(const std::string& before, const std::string& after,
                              const std::vector<Written>& written) {
  std::vector<std::string> a = SplitLines(before), b = SplitLines(after);
  std::ostringstream diff;
  if (a.size() != b.size()) diff << "line count " << a.size() << " -> " << b.size() << "\n";
  std::string section;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    std::string t = TrimBlanks(a[i]);
    if (IsHeader(t)) section = t.substr(1, t.size() - 2);
    if (a[i] == b[i]) continue;
    bool allowed = false;
    for (const Written& w : written) {
      if (w.section != section || t.compare(0, w.key.size() + 1, w.key + "=") != 0) continue;
      std::string now = TrimBlanks(b[i]);
      allowed = now == w.key + "=" + w.value;
      if (!allowed) diff << "[" << section << "] " << w.key << ": [" << now << "] expected value [" << w.value << "]\n";
      break;
    }
    if (!allowed) diff << "line " << i + 1 << ": [" << a[i] << "] -> [" << b[i] << "]\n";
  }
  return diff.str();
}

// ---- ToolRun

ToolRun::ToolRun(const char* exeName) : exe_(exeName) {
  // A folder of its own under the test's scratch folder: a test may keep two runs.
  static std::string test;
  static int serial;
  const ::testing::TestInfo* t = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = t ? std::string(t->test_suite_name()) + "." + t->name() : "";
  if (name != test) {
    test = name;
    serial = 0;
    base_ = testkit::ScratchDir();
  }
  dir_ = base_ + "r" + std::to_string(++serial) + "\\";
  CreateDirectoryA(dir_.c_str(), nullptr);
  EXPECT_TRUE(CopyFileA((testkit::ProgramDir() + "setbench.exe").c_str(), (dir_ + exe_).c_str(), FALSE))
      << testkit::ProgramDir() << "setbench.exe";
  CreateDirectoryA((dir_ + "image").c_str(), nullptr);
  CreateDirectoryA((dir_ + "log").c_str(), nullptr);
  for (const char* name : {"titlelogo.bmp", "closeUp.bmp", "closeHover.bmp", "bgbg.bmp"})
    CopyFileA((testkit::ProgramDir() + "image\\" + name).c_str(), (dir_ + "image\\" + name).c_str(), FALSE);
}

ToolRun::~ToolRun() {
  if (::testing::Test::HasFailure()) Shot("failed");
  uidriver::Stop(process_);
  // Front ends the tool started: by the process ids they logged, each only while that id still
  // runs this run's cashdesk.exe (an ended front end's id soon belongs to another process).
  const std::string frontEnd = dir_ + "cashdesk.exe";
  for (const std::string& line : FrontEndLog()) {
    size_t at = line.find("pid=");
    if (line.compare(0, 6, "start ") != 0 || at == std::string::npos) continue;
    EndProcessRunning((DWORD)strtoul(line.c_str() + at + 4, nullptr, 10), frontEnd.c_str(), 5000);
  }
}

void ToolRun::WriteFile(const char* name, const std::string& bytes) {
  EXPECT_TRUE(testkit::WriteFile(dir_ + name, bytes)) << name;
}

std::string ToolRun::ReadFile(const char* name) const { return testkit::ReadFile(dir_ + name); }

std::string ToolRun::Log() const {
  std::string all;
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((dir_ + "log\\*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return all;
  do {
    if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) all += testkit::ReadFile(dir_ + "log\\" + fd.cFileName);
  } while (FindNextFileA(h, &fd));
  FindClose(h);
  return all;
}

void ToolRun::InstallFrontEnd(const char* close) {
  EXPECT_TRUE(CopyFileA((testkit::TestsDir() + "stubcashdesk\\cashdesk.exe").c_str(), (dir_ + "cashdesk.exe").c_str(),
                        FALSE));
  WriteFile("stubcashdesk.ini", std::string("[STUB]\r\nCLOSE=") + close + "\r\n");
}

bool ToolRun::StartFrontEnd() {
  HANDLE p = uidriver::Start(("\"" + dir_ + "cashdesk.exe\"").c_str());
  if (!p) return false;
  CloseHandle(p);  // ended by its logged id like the ones the tool starts
  return uidriver::WaitUntil([&] { return FindWindowA("CRudIriDlg", nullptr) != nullptr; }, kAppear);
}

std::vector<std::string> ToolRun::FrontEndLog() const { return SplitLines(ReadFile("stubcashdesk.log")); }

bool ToolRun::Start(const Ini& ini) {
  WriteFile("setbench.ini", ini.Bytes());
  return StartWithFile();
}

bool ToolRun::StartWithFile() {
  std::string line = "\"" + dir_ + exe_ + "\"";
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return false;
  CloseHandle(pi.hThread);
  process_ = pi.hProcess;
  pid_ = pi.dwProcessId;
  return true;
}

HWND ToolRun::WaitDialog(const char* caption, DWORD timeoutMs) const {
  return toolkit::WaitDialog(pid_, caption, timeoutMs);
}

HWND ToolRun::WaitMain() {
  main_ = WaitDialog(kMainCaption, kAppear);
  EXPECT_NE(main_, nullptr) << "the main dialog did not appear";
  return main_;
}

HWND ToolRun::PageWindow(Page page) {
  static const int kMark[] = {1003, 1011, 1092, 1047};  // a control only that page has
  HWND tab = uidriver::Control(main_, 1000);
  std::vector<HWND> children;
  if (tab) EnumChildWindows(tab, CollectChild, (LPARAM)&children);
  for (HWND w : children)
    if (GetParent(w) == tab && GetDlgItem(w, kMark[page])) return w;
  return nullptr;
}

HWND ToolRun::Field(Page page, int id) {
  HWND p = PageWindow(page);
  return p ? GetDlgItem(p, id) : nullptr;
}

bool ToolRun::SelectTab(Page page) {
  HWND tab = uidriver::Control(main_, 1000);
  auto current = [&] { return (int)SendMessageA(tab, TCM_GETCURSEL, 0, 0); };
  for (int step = 0; step < 8 && current() != page; ++step) {
    int from = current();
    if (!uidriver::Key(tab, from < page ? VK_RIGHT : VK_LEFT)) return false;
    if (!uidriver::WaitUntil([&] { return current() != from; }, kSettle)) return false;
  }
  return current() == page && uidriver::WaitUntil([&] { return uidriver::IsVisible(PageWindow(page)); }, kSettle);
}

bool ToolRun::TakeBox(const char* caption, Box* out, DWORD timeoutMs) {
  HWND box = WaitDialog(caption, timeoutMs);
  if (!box || box == main_) return false;
  out->hwnd = box;
  out->text = uidriver::Text(uidriver::Control(box, 0xFFFF));
  PostMessageA(box, WM_COMMAND, IDOK, 0);
  return uidriver::WaitGone(box, kSettle);
}

bool ToolRun::Save(const char* caption, std::string* text) {
  if (!uidriver::PressButton(uidriver::Control(main_, 1001))) return false;
  Box box;
  if (!TakeBox(caption, &box)) return false;
  if (text) *text = box.text;
  return true;
}

bool ToolRun::WaitEnd(DWORD timeoutMs) { return uidriver::WaitExit(process_, timeoutMs, nullptr); }

void ToolRun::Shot(const char* name, HWND window) {
  uidriver::Image image;
  bool ok = window ? uidriver::CaptureWindow(window, &image) : uidriver::CaptureScreen(&image);
  if (ok) uidriver::SavePng(image, uidriver::ShotPath(ShotName(name).c_str()).c_str());
}

void ToolRun::ShotDialog(const char* name, const char* caption) {
  HWND dialog = WaitDialog(caption, kBox);
  if (!dialog) return;
  Sleep(500);  // a box under Xvfb paints a little after it shows
  Shot(name, dialog);
}

std::string ShotName(const char* name) {
  const ::testing::TestInfo* t = ::testing::UnitTest::GetInstance()->current_test_info();
  return std::string("setbench_") + (t ? t->name() : "") + "_" + name;
}

}  // namespace toolkit
