// The dispatcher's test fixture (see rgkit.h).
#include "rgkit.h"

#include <gtest/gtest.h>

#include <stdio.h>

#include <sstream>

#include "svckit.h"
#include "testkit.h"
#include "twkit.h"
#include "uidriver.h"

namespace rgkit {
namespace {

const char* const kPictures[] = {"titlelogo.bmp", "closeUp.bmp", "closeHover.bmp", "bgbg.bmp"};

// The order here is the order of the lines in the file. A test's change replaces a value in place,
// and keys not listed go after these.
const char* const kSetbenchKeys[][2] = {
    {"LOG_LEVEL", "DEBUG"},       {"LOG_FILE_NAME", "routegate"},   {"DUMP_FILE_NAME", "rgdump"},
    {"KIVO_STATE", "0"},          {"BALANCEVIEW", "0"},             {"KIVO_MODEL", "0"},
    {"PROGRAM_VER", "0"},         {"KIVO_ISOPEN", "1"},             {"KIVO_ISMODIFYSHORTCUT", "1"},
    {"KIVO_ISDELETESYNCWELL", "1"},
};

const char kRspCodes[] =
    "[RETCODE]\r\n"
    "00=交易成功\r\n"
    "G5=终端正在自检,请稍后再试\r\n"
    "G6=终端正在升级,请稍后再试\r\n"
    "G7=参数更新失败\r\n"
    "G8=服务不存在\r\n"
    "G9=服务未运行\r\n"
    "X1=交易类型错误\r\n"
    "Y3=读取配置参数失败\r\n";

// Splits at blanks, then at the first equals sign: "call=1 ret=0" gives call -> 1 and ret -> 0.
// Words without an equals sign are skipped, a repeated key keeps its last value, and a value can't
// contain a blank.
Record ParsePairs(const std::string& line) {
  Record out;
  std::istringstream in(line);
  std::string item;
  while (in >> item) {
    size_t eq = item.find('=');
    if (eq != std::string::npos) out[item.substr(0, eq)] = item.substr(eq + 1);
  }
  return out;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    // getline cuts at LF only, so the CR of a Windows line has to go; otherwise a comparison with
    // "end" would fail.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(line);
  }
  return out;
}

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  // The search resumes one character further on, so overlapping matches count too.
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Records are appended to the run. A driver that dies midway still leaves its earlier calls here,
// but without the "end" line finished stays false.
void ReadDriverOutput(const std::string& text, Run* run) {
  for (const std::string& line : Lines(text)) {
    if (line.compare(0, 5, "call=") == 0) run->calls.push_back(ParsePairs(line));
    if (line == "end") run->finished = true;
  }
}

std::string TempOut() {
  char dir[MAX_PATH], file[MAX_PATH];
  GetTempPathA(MAX_PATH, dir);
  // With 0 as the number, Windows picks a free name and creates the empty file, so whoever takes
  // the name must also delete it.
  GetTempFileNameA(dir, "rgd", 0, file);
  return file;
}

}  // namespace

Program::Program(const std::string& name) {
  dir_ = svckit::MakeProgramFolder(name);
  Install("program:routegate.dll", "routegate.dll");
  Install("program:tunewise.dll", "tunewise.dll");
  Install("tests:inerthost\\hostkeep.exe", "hostkeep.exe");
  Install("tests:stubdealcore\\dealcore.dll", "dealcore.dll");
  // The folder has to exist before the pictures are copied into it.
  CreateDirectoryA((dir_ + "image").c_str(), NULL);
  for (const char* pic : kPictures) Install(std::string("program:image\\") + pic, std::string("image\\") + pic);
  Setbench({});
  Write("welocfg.ini", "[TERMINF]\r\nIMMEDIATE_FLG=0\r\n");
  Write("rspcode.ini", kRspCodes);
}

// Builds the text from the table each time, not from the file on disk, so changes of an earlier
// call are lost unless passed again.
void Program::Setbench(const std::map<std::string, std::string>& changes) {
  std::string text = "[TERMINF]\r\n";
  std::map<std::string, std::string> rest = changes;
  for (auto& kv : kSetbenchKeys) {
    std::string value = kv[1];
    auto it = rest.find(kv[0]);
    if (it != rest.end()) {
      value = it->second;
      // Used entries are taken out, so what remains after the loop are the keys the table lacks.
      rest.erase(it);
    }
    if (value != "<missing>") text += std::string(kv[0]) + "=" + value + "\r\n";
  }
  for (auto& kv : rest) text += kv.first + "=" + kv.second + "\r\n";
  Write("setbench.ini", text);
}

void Program::Write(const std::string& name, const std::string& bytes) {
  // ASSERT leaves only this helper: the test is marked as failed, but the caller runs on.
  ASSERT_TRUE(testkit::WriteFile(dir_ + name, bytes)) << name;
}

void Program::Remove(const std::string& name) {
  // DeleteFile refuses a read-only file, so the attribute is cleared first. Both results are
  // ignored, which makes removing an absent file harmless.
  SetFileAttributesA((dir_ + name).c_str(), FILE_ATTRIBUTE_NORMAL);
  DeleteFileA((dir_ + name).c_str());
}

void Program::Install(const std::string& source, const std::string& name) {
  std::string from;
  // The prefix picks the source tree and is cut off by its length, 8 for "program:" and 6 for
  // "tests:".
  if (source.compare(0, 8, "program:") == 0) from = svckit::ProgramFile(source.substr(8));
  else if (source.compare(0, 6, "tests:") == 0) from = svckit::TestFile(source.substr(6));
  ASSERT_TRUE(svckit::Copy(from, dir_ + name)) << from;
}

// Line n answers call n.
void Program::Script(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\r\n";
  Write("stubdealcore.txt", text);
}

void Program::Answer(const std::string& name, const rglayout::Bytes& dyn) { Write(name, dyn.Raw()); }

std::string Program::Request(const std::string& name, const rglayout::Bytes& request) {
  Write(name, request.Raw());
  return dir_ + name;
}

std::vector<Record> Program::EngineCalls() const {
  std::vector<Record> out;
  for (const std::string& line : Lines(testkit::ReadFile(dir_ + "stubdealcore.log")))
    if (line.compare(0, 5, "call=") == 0) out.push_back(ParsePairs(line));
  return out;
}

int Program::EngineLoads() const {
  int n = 0;
  // The blank after "load" is part of the match, so longer words with the same start don't count.
  for (const std::string& line : Lines(testkit::ReadFile(dir_ + "stubdealcore.log")))
    if (line.compare(0, 5, "load ") == 0) ++n;
  return n;
}

rglayout::Bytes Program::EngineInput(int n) const {
  return rglayout::Bytes(testkit::ReadFile(dir_ + "indata_" + std::to_string(n) + ".bin"));
}

std::string Program::Log() const { return svckit::ReadLog(dir_, "routegate"); }

int Program::UpdateParamRuns() const { return Count(Log(), "UpdateParam begin"); }

std::string Program::Ini(const std::string& file, const std::string& key) const {
  return twkit::Ini(dir_ + file, "TERMINF", key);
}

std::string DriverCmd(const Program& p, const std::string& args, const std::string& outFile) {
  // The paths are quoted here, but args goes in as it is; an argument with blanks needs its own
  // quotes.
  return "\"" + svckit::TestFile("rgdriver.exe") + "\" --out=\"" + outFile + "\" \"" + p.Dir() + "routegate.dll\" " +
         args;
}

Run RunHidden(const Program& p, const std::string& args, DWORD timeoutMs) {
  std::string out = TempOut();
  svckit::RunResult r = svckit::RunCmd(DriverCmd(p, args, out), timeoutMs);
  Run run;
  run.started = r.started;
  run.ended = r.ended;
  run.exitCode = r.exitCode;
  // Read whether or not the driver ended in time, so a run that hung still shows the calls it had
  // recorded.
  ReadDriverOutput(testkit::ReadFile(out), &run);
  DeleteFileA(out.c_str());
  return run;
}

Shown::Shown(const Program& p, const std::string& args) : out_(TempOut()) {
  process_ = uidriver::Start(DriverCmd(p, args, out_).c_str());
  // EXPECT and not ASSERT, because ASSERT returns from the function and can't be used in a
  // constructor.
  EXPECT_TRUE(process_ != NULL) << "the driver did not start";
}

Shown::~Shown() {
  // The driver goes first: Windows may refuse to delete a file that a running process holds open.
  uidriver::Stop(process_);
  DeleteFileA(out_.c_str());
}

bool Shown::Finish(Run* run, DWORD timeoutMs) {
  run->started = process_ != NULL;
  run->ended = uidriver::WaitExit(process_, timeoutMs, &run->exitCode);
  // Adds to run->calls, so each call needs a fresh Run or the records would appear twice.
  ReadDriverOutput(testkit::ReadFile(out_), run);
  return run->ended;
}

bool CloseBox(const char* caption, std::string* text, DWORD timeoutMs) {
  HWND box = uidriver::WaitWindow("#32770", caption, timeoutMs);
  if (!box) return false;
  HWND label = uidriver::Control(box, 0xFFFF);
  // The text must be read before OK is pressed, since the label goes with the box. A box without a
  // label gives an empty text, not a failure.
  if (text) *text = label ? uidriver::Text(label) : "";
  uidriver::PressButton(uidriver::Control(box, IDOK));
  // This wait has its own 10 seconds on top of timeoutMs, and false can also mean that the box
  // came but didn't close.
  return uidriver::WaitGone(box, 10000);
}

rglayout::Bytes TradeRequestFor(const std::string& code) {
  using namespace rglayout;
  Bytes r(kRequestSize);
  r.Put(kTratype, code).Put(kCashRegNo, "000012").Put(kCasherNo, "001").Put(kReqAmount, "000000000100");
  r.Put(kBusinessDay, "20240611").Put(kCashTraceNo, "100001");
  return r;
}

// v is a working copy that shrinks as keys are written, so what is left at the end of TERMINF are
// the keys the shipped file lacks.
std::string ShippedSetbench(std::map<std::string, std::string> v, const std::string& weloLines) {
  std::istringstream in(testkit::ReadFile(svckit::ProgramFile("setbench.ini")));
  std::string line, out, section;
  auto flush = [&]() {
    for (auto& kv : v)
      if (kv.second != "<missing>") out += kv.first + "=" + kv.second + "\r\n";
    v.clear();
  };
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    if (line[0] == '[') {
      // The flush comes before the new header is written; after it, the added keys would land in
      // the next section.
      if (section == "[TERMINF]") flush();
      section = line;
      out += line + "\r\n";
      if (section == "[WELO]" && !weloLines.empty()) {
        out += weloLines;
        // The asterisk marks WELO as replaced: its shipped lines are dropped until the next header
        // resets the name.
        section = "[WELO]*";
      }
      continue;
    }
    if (section == "[WELO]*") continue;
    // A line without an equals sign counts as a key in full. Nothing is trimmed, so a blank before
    // the sign would prevent a match.
    std::string key = line.substr(0, line.find('='));
    if (section == "[TERMINF]" && v.count(key)) {
      if (v[key] != "<missing>") out += key + "=" + v[key] + "\r\n";
      // Erased even when the value is "<missing>", or the flush would handle the key a second
      // time.
      v.erase(key);
      continue;
    }
    out += line + "\r\n";
  }
  // Needed when TERMINF is the last section, as no later header triggers the flush.
  if (section == "[TERMINF]") flush();
  return out;
}

void StartHostService() { twkit::StartHostService("rg-host"); }
void RemoveHostService() { twkit::RemoveHostService(); }

}  // namespace rgkit
