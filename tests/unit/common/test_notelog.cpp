// The levelled logger and the dumps: record format, thresholds, the cached level, the daily
// restart, the record cut, failures, appends from two processes, and the routines nothing calls.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "CfgFile.h"
#include "LogDormant.h"
#include "NoteLog.h"
#include "Paths.h"
#include "testkit.h"

namespace {

// The plain form goes into file names and the dashed form into record stamps. Local time is used,
// as the stamps are compared with the local date.
std::string Today(bool dashed = false) {
  SYSTEMTIME t;
  GetLocalTime(&t);
  char buf[16];
  snprintf(buf, sizeof buf, dashed ? "%04u-%02u-%02u" : "%04u%02u%02u", t.wYear, t.wMonth, t.wDay);
  return buf;
}

const char kStamp[] = R"(\[\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\])";

// Escapes the regex signs in a literal text. Without it "[SALE]" would be a character class
// matching a single letter. In the replacement, $& stands for the matched sign and the backslash
// before it is literal.
std::string Re(const std::string& literal) {
  static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
  return std::regex_replace(literal, special, R"(\$&)");
}

// The folder must end with a backslash, since the "*" is appended directly. A folder that cannot
// be searched gives an empty list, the same as one without files. The order of the names is
// whatever the system returns.
std::vector<std::string> FilesIn(const std::string& dir) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((dir + "*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return names;
  do {
    std::string n = fd.cFileName;
    if (n != "." && n != "..") names.push_back(n);
  } while (FindNextFileA(h, &fd));
  FindClose(h);
  return names;
}

// The log path may hold 100 characters and the scratch folder is named after the test: keep
// the names short.
class LogTest : public ::testing::Test {
 protected:
  // The log folder has to be made here because the logger does not create it. The settings path is
  // set before any test writes settings, and the cache is cleared so that the first log call reads
  // this test's level.
  void SetUp() override {
    dir_ = testkit::ScratchDir();
    CreateDirectoryA((dir_ + "log").c_str(), nullptr);
    UsePosIni(Ini());
    ResetLogLevelCache();
  }
  // The cached level outlives a test, so it is cleared again for whatever runs next in this
  // process.
  void TearDown() override { ResetLogLevelCache(); }

  std::string Ini() const { return dir_ + "setbench.ini"; }
  // The logger finds both its settings and its log folder through this global path, so changing it
  // redirects the settings and the output together.
  static void UsePosIni(const std::string& p) { snprintf(gsPOSINI, sizeof gsPOSINI, "%s", p.c_str()); }
  // A null argument leaves its key out.
  void Settings(const char* level, const char* logName = "app", const char* dumpName = "dump",
                const char* header = "[TERMINF]") {
    std::string s = "[COMM]\r\nHOST_IP=1\r\n" + std::string(header) + "\r\n; log settings\r\n";
    if (level) s += "LOG_LEVEL=" + std::string(level) + "\r\n";
    if (logName) s += "LOG_FILE_NAME=" + std::string(logName) + "\r\n";
    if (dumpName) s += "DUMP_FILE_NAME=" + std::string(dumpName) + "\r\n";
    // A second LOG_FILE_NAME in a later section: a reader that ran past the end of its own section
    // could pick up this one.
    s += "[OTHER]\r\nLOG_FILE_NAME=wrong\r\n";
    ASSERT_TRUE(testkit::WriteFile(Ini(), s));
  }
  // The date in the name is the day of this call, in the same form the logger uses: app becomes
  // app_YYYYMMDD.txt in the log folder.
  std::string LogFile(const std::string& stem = "app") const { return dir_ + "log\\" + stem + "_" + Today() + ".txt"; }
  std::string Log() const { return testkit::ReadFile(LogFile()); }
  std::string Dump() const { return testkit::ReadFile(LogFile("dump")); }

  // Ends with a backslash; file names are appended to it directly.
  std::string dir_;
};

TEST_F(LogTest, RecordFormat) {
  Settings("DEBUG");
  struct {
    const char* src;
    const char* base;
  } sources[] = {
      {"C:\\kivo\\src\\dealcore\\TransHealth.cpp", "TransHealth.cpp"},
      {"/work/main/src/common/Tools.cpp", "Tools.cpp"},
      {"C:\\mixed/dir\\Input.cpp", "Input.cpp"},
      {"plain.cpp", "plain.cpp"},
  };
  // Grows into one regex for the whole file: the stamp stays a pattern, while the rest goes
  // through Re and must match literally.
  std::string expect;
  for (auto& s : sources) {
    // The record carries just the file name, whichever kind of slash comes last in the path, and
    // the line number is padded to four digits: 42 becomes L0042.
    EXPECT_EQ(LogDebug(s.src, 42, "SALE", "hello %d", 7), 0);
    expect += kStamp + Re(std::string("[SALE][") + s.base + "][L0042][DEBUG]hello 7\r\n");
  }
  EXPECT_EQ(LogInfo("x.cpp", 1, "View", "%s", "info"), 0);
  EXPECT_EQ(LogWarn("x.cpp", 2, "View", "warn"), 0);
  EXPECT_EQ(LogError("x.cpp", 3, "View", "error"), 0);
  // Four digits is a minimum width, so a five-digit line number is written in full.
  EXPECT_EQ(LogFatal("x.cpp", 12345, "View", "fatal"), 0);
  // A line feed inside the message reaches the file as CR LF, like the one that ends the record.
  EXPECT_EQ(LogDebug("x.cpp", 5, "View", "two\nlines"), 0);
  expect += kStamp + Re("[View][x.cpp][L0001][INFO]info\r\n");
  expect += kStamp + Re("[View][x.cpp][L0002][WARN]warn\r\n");
  expect += kStamp + Re("[View][x.cpp][L0003][ERROR]error\r\n");
  expect += kStamp + Re("[View][x.cpp][L12345][FATAL]fatal\r\n");
  expect += kStamp + Re("[View][x.cpp][L0005][DEBUG]two\r\nlines\r\n");
  std::string all = Log();
  // regex_match has to cover the whole text, so an extra, missing or reordered record fails here
  // as well as a wrong one.
  EXPECT_TRUE(std::regex_match(all, std::regex(expect))) << all;
  EXPECT_EQ(all.compare(1, 10, Today(true)), 0) << "the stamp is today's local date";
}

// One character of the written text stands for one of the six calls, in the order in which
// Threshold makes them.
struct LevelCase {
  const char* level;
  const char* written;  // LogDebug, LogInfo, LogWarn, LogError, LogFatal, LogHexDump: 1 written
};

// Dumps are written at the DEBUG and INFO settings but not at WARN, although LogWarn still is. An
// empty level acts like FATAL. A text that names no level, such as "debug" or "DEBUG2", lets
// everything through, while "E" counts as ERROR.
const LevelCase kLevels[] = {
    {"DEBUG", "111111"}, {"INFO", "011111"}, {"WARN", "001110"},  {"ERROR", "000110"},  {"FATAL", "000010"},
    {"", "000010"},      {"debug", "111111"}, {"E", "000110"},    {"DEBUG2", "111111"},
};

class LogLevel : public LogTest, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(LogLevel, Threshold) {
  const LevelCase& c = GetParam();
  Settings(c.level);
  const unsigned char data[2] = {0x12, 0xAB};
  // A braced list is evaluated from left to right, so the calls run in this order and rc[i]
  // belongs to the i-th character of the case.
  int rc[6] = {
      LogDebug("a.cpp", 1, "T", "m0"), LogInfo("a.cpp", 1, "T", "m1"),  LogWarn("a.cpp", 1, "T", "m2"),
      LogError("a.cpp", 1, "T", "m3"), LogFatal("a.cpp", 1, "T", "m4"), LogHexDump("a.cpp", 1, "T", "m5", data, 2),
  };
  static const char* const kWords[] = {"DEBUG", "INFO", "WARN", "ERROR", "FATAL"};
  std::string log = Log();
  std::string dump = Dump();
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    // A record held back by the threshold is still a success: the result is 0 whether or not
    // anything was written.
    EXPECT_EQ(rc[i], 0);
    bool want = c.written[i] == '1';
    if (i < 5) {
      std::string rec = std::string("[") + kWords[i] + "]m" + std::to_string(i) + "\r\n";
      EXPECT_EQ(log.find(rec) != std::string::npos, want) << log;
    } else {
      // The dump header shows the level text as configured, not a fixed word: the setting "debug"
      // gives "[debug]m5". Its lines end in a bare line feed, unlike those of the log file.
      EXPECT_EQ(dump.find(std::string("[") + c.level + "]m5****length=[2]\n12 AB \n") != std::string::npos, want)
          << dump;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Levels, LogLevel, ::testing::ValuesIn(kLevels));

// A text names a level when it is the beginning of that level's word, so "IN" is INFO, but
// "DEBUG2" is longer than the word and gives 0. Case and a leading space count. The empty text
// gives 5, the same as FATAL.
TEST(ParseLogLevel, PrefixesAndCase) {
  struct {
    const char* text;
    int level;
  } cases[] = {{"DEBUG", 1}, {"D", 1}, {"INFO", 2}, {"IN", 2}, {"WARN", 3}, {"ERROR", 4}, {"E", 4},
               {"FATAL", 5}, {"F", 5}, {"", 5},    {"debug", 0}, {"DEBUG2", 0}, {"X", 0}, {" INFO", 0}};
  for (auto& c : cases) EXPECT_EQ(ParseLogLevel(c.text), c.level) << "[" << c.text << "]";
}

// An empty level is not kept in the cache: once the settings say DEBUG, the next LogDebug is
// written without a reset. CacheKept shows the opposite for a level that has text.
TEST_F(LogTest, EmptyLevel) {
  Settings("");
  const unsigned char b = 1;
  EXPECT_EQ(LogDebug("a.cpp", 1, "T", "d1"), 0);
  EXPECT_EQ(LogHexDump("a.cpp", 1, "T", "x", &b, 1), 0);
  // A record below the threshold does not even create the file.
  EXPECT_FALSE(testkit::Exists(LogFile()));
  EXPECT_EQ(LogFatal("a.cpp", 1, "T", "f1"), 0);
  Settings("DEBUG");
  EXPECT_EQ(LogDebug("a.cpp", 1, "T", "d2"), 0);
  std::string log = Log();
  EXPECT_EQ(log.find("]d1"), std::string::npos);
  EXPECT_NE(log.find("[FATAL]f1\r\n"), std::string::npos);
  EXPECT_NE(log.find("[DEBUG]d2\r\n"), std::string::npos);
}

TEST_F(LogTest, CacheKept) {
  Settings("ERROR");
  EXPECT_EQ(LogError("a.cpp", 1, "T", "e1"), 0);
  Settings("DEBUG");
  const unsigned char b = 1;
  // The settings now say DEBUG, but ERROR was cached by the first call, so this record and the
  // dump after it are dropped, with result 0.
  EXPECT_EQ(LogDebug("a.cpp", 1, "T", "d1"), 0);
  EXPECT_EQ(LogHexDump("a.cpp", 1, "T", "x", &b, 1), 0);
  EXPECT_EQ(Log().find("]d1"), std::string::npos);
  EXPECT_FALSE(testkit::Exists(LogFile("dump")));
  ResetLogLevelCache();  // as a reload of the module
  EXPECT_EQ(LogDebug("a.cpp", 1, "T", "d2"), 0);
  Settings(nullptr);  // the cached text no longer needs the key
  EXPECT_EQ(LogDebug("a.cpp", 1, "T", "d3"), 0);
  std::string log = Log();
  EXPECT_NE(log.find("[DEBUG]d2\r\n"), std::string::npos);
  EXPECT_NE(log.find("[DEBUG]d3\r\n"), std::string::npos);
  ResetLogLevelCache();
  // With the cache cleared and the key gone there is no level to read, and then even a fatal
  // record fails.
  EXPECT_EQ(LogFatal("a.cpp", 1, "T", "f"), -1);
}

TEST_F(LogTest, DailyRestart) {
  Settings("DEBUG");
  // The second line has no stamp. It must vanish with the first one, because the date of the first
  // line decides for the whole file.
  const std::string old = "[2000-01-01 10:00:00][SALE][x.cpp][L0001][DEBUG]old\r\nsecond line\r\n";
  const std::string today = "[" + Today(true) + " 00:00:01][SALE][x.cpp][L0001][DEBUG]early\r\n";
  const std::string rec = Re("[T][a.cpp][L0001][DEBUG]new\r\n");
  struct {
    const char* what;
    std::string before;
    std::string kept;
  } cases[] = {
      {"another day's first line: emptied", old, ""},
      {"today's first line: kept", today, today},
      {"an empty file: appended", "", ""},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(testkit::WriteFile(LogFile(), c.before));
    EXPECT_EQ(LogDebug("a.cpp", 1, "T", "new"), 0);
    std::string after = Log();
    // The pattern is the kept text followed by exactly one new record, so it catches both old text
    // left behind and text lost by mistake.
    EXPECT_TRUE(std::regex_match(after, std::regex(Re(c.kept) + kStamp + rec))) << after;
  }
  // The dump file is appended to whatever its first line says.
  ASSERT_TRUE(testkit::WriteFile(LogFile("dump"), old));
  const unsigned char b = 0x5A;
  EXPECT_EQ(LogHexDump("a.cpp", 1, "T", "x", &b, 1), 0);
  std::string dump = Dump();
  EXPECT_EQ(dump.compare(0, old.size(), old), 0);
  EXPECT_GT(dump.size(), old.size());
  // OpenDailyFile applies the same rule for its caller.
  ASSERT_TRUE(testkit::WriteFile(LogFile(), old));
  FILE* f = OpenDailyFile(LogFile().c_str());
  ASSERT_NE(f, nullptr);
  fputs("x\n", f);
  fclose(f);
  // The old text is gone, and the line feed became CR LF because the returned stream is in text
  // mode.
  EXPECT_EQ(Log(), "x\r\n");
}

TEST_F(LogTest, CutAt5120) {
  Settings("DEBUG");
  // The length of the record header: stamp 21, [SALE] 6, then three fields of 7, together 48. The
  // date is a placeholder of the right width. The first four message lengths are therefore 5070 to
  // 5073, on both sides of the cut.
  const size_t h = std::string("[2000-01-01 00:00:00][SALE][x.cpp][L0001][DEBUG]").size();
  for (size_t len : {5118 - h, 5119 - h, 5120 - h, 5121 - h, size_t(6000)}) {
    SCOPED_TRACE(len);
    // The previous length's record is removed, so the file size checked below is that of a single
    // record.
    DeleteFileA(LogFile().c_str());
    std::string msg;
    // The running alphabet makes a shifted or missing piece visible, which a message of one
    // repeated letter would hide.
    for (size_t i = 0; i < len; ++i) msg += char('a' + i % 26);
    EXPECT_EQ(LogDebug("x.cpp", 1, "SALE", "%s", msg.c_str()), 0);
    std::string rec = Log();
    // Header and message share 5119 characters, and the line end comes on top. A message of 5071
    // just fits; 5072 loses its last character, and the file stays at 5119 + 2 bytes.
    size_t text = std::min(h + len, size_t(5119));
    ASSERT_EQ(rec.size(), text + 2);
    EXPECT_EQ(rec.substr(h, text - h), msg.substr(0, text - h));
    EXPECT_EQ(rec.substr(text), "\r\n");
  }
}

TEST_F(LogTest, DumpLayout) {
  Settings("INFO");
  unsigned char sixteen[16];
  for (int i = 0; i < 16; ++i) sixteen[i] = (unsigned char)(0xA0 + i);
  const unsigned char three[3] = {0x00, 0x7F, 0xFF};
  EXPECT_EQ(LogHexDump("C:\\kivo\\src\\Iso8583.cpp", 7, "SALE", "send", sixteen, 16), 0);
  EXPECT_EQ(LogHexDump("C:\\kivo\\src\\Iso8583.cpp", 8, "SALE", "recv", three, 3), 0);
  // A row holds eight bytes and ends with a line feed, and one more is written after the last byte
  // when its row is not full or the data ends on a full row. Sixteen bytes therefore leave an
  // empty line before the asterisks, while three bytes do not.
  const std::string expect = kStamp + Re(
                                          "[SALE][Iso8583.cpp][L0007][INFO]send****length=[16]\n"
                                          "A0 A1 A2 A3 A4 A5 A6 A7 \n"
                                          "A8 A9 AA AB AC AD AE AF \n"
                                          "\n"
                                          "************************\n") +
                             kStamp + Re(
                                          "[SALE][Iso8583.cpp][L0008][INFO]recv****length=[3]\n"
                                          "00 7F FF \n"
                                          "************************\n");
  std::string dump = Dump();
  EXPECT_TRUE(std::regex_match(dump, std::regex(expect))) << dump;
  EXPECT_FALSE(testkit::Exists(LogFile())) << "dumps go to the dump file only";
}

TEST_F(LogTest, Failures) {
  const std::string longStem(80, 'n');
  const std::string tooLong(81, 'n');
  // DEBUG plus 75 letters makes 80 characters, the longest setting that can be read, and one more
  // letter makes 81. The first still logs because an unknown level lets everything through.
  const std::string level80 = "DEBUG" + std::string(75, 'x'), level81 = level80 + "x";
  struct {
    const char* what;
    const char* level;
    const char* logName;
    const char* dumpName;
    int writerRc;
    int dumpRc;
  } cases[] = {
      {"no LOG_FILE_NAME", "DEBUG", nullptr, "dump", -1, 0},
      {"no DUMP_FILE_NAME", "DEBUG", "app", nullptr, 0, -1},
      {"no LOG_LEVEL", nullptr, "app", "dump", -1, -1},
      {"a path over 100 characters", "DEBUG", longStem.c_str(), longStem.c_str(), -1, -1},
      {"a setting over 80 characters", "DEBUG", tooLong.c_str(), tooLong.c_str(), -1, -1},
      // A level text of 80 characters is read (and names no level); one of 81 is unreadable.
      {"a LOG_LEVEL of 80 characters", level80.c_str(), "app", "dump", 0, 0},
      {"a LOG_LEVEL over 80 characters", level81.c_str(), "app", "dump", -1, -1},
  };
  const unsigned char b = 1;
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this, the level cached by an earlier case would hide a missing or unreadable
    // LOG_LEVEL.
    ResetLogLevelCache();
    Settings(c.level, c.logName, c.dumpName);
    EXPECT_EQ(LogDebug("a.cpp", 1, "T", "d"), c.writerRc);
    EXPECT_EQ(LogFatal("a.cpp", 1, "T", "f"), c.writerRc);
    EXPECT_EQ(LogHexDump("a.cpp", 1, "T", "x", &b, 1), c.dumpRc);
    // One file for each of the two outputs that succeeded. A failed call must leave no file
    // behind, not even an empty one.
    size_t expectFiles = (c.writerRc == 0) + (c.dumpRc == 0);
    EXPECT_EQ(FilesIn(dir_ + "log\\").size(), expectFiles);
    // The next case counts files again and needs an empty folder.
    for (const std::string& n : FilesIn(dir_ + "log\\")) DeleteFileA((dir_ + "log\\" + n).c_str());
  }
}

TEST_F(LogTest, PathOfAtMost100Characters) {
  // The folder plus the 13 characters of date and extension; the stem fills the rest. The check
  // below also keeps the unsigned subtraction len - fixed from wrapping around.
  const size_t fixed = (dir_ + "log\\").size() + std::string("_YYYYMMDD.txt").size();
  ASSERT_LT(fixed, 99u) << "the scratch folder leaves no room for a stem";
  const unsigned char b = 1;
  for (size_t len : {size_t(100), size_t(101)}) {
    SCOPED_TRACE(len);
    const std::string stem(len - fixed, 's');
    // Both outputs get the same stem and so the same path, which lets one length test the limit
    // for the log and for the dump.
    Settings("DEBUG", stem.c_str(), stem.c_str());
    int want = len <= 100 ? 0 : -1;
    EXPECT_EQ(LogDebug("a.cpp", 1, "T", "d"), want);
    EXPECT_EQ(LogHexDump("a.cpp", 1, "T", "x", &b, 1), want);
    ASSERT_EQ(LogFile(stem).size(), len);
    EXPECT_EQ(testkit::Exists(LogFile(stem)), want == 0);
  }
}

TEST_F(LogTest, BadPosIni) {
  Settings("DEBUG");
  const unsigned char b = 1;
  // Readable, but without a backslash there is no folder to put log\ in.
  std::string slashed = Ini();
  // Windows opens a path with forward slashes as well, so the settings are still found and the
  // calls get as far as looking for the folder. That failure has its own result, -3, where the
  // others here give -1.
  for (char& ch : slashed)
    if (ch == '\\') ch = '/';
  UsePosIni(slashed);
  EXPECT_EQ(LogDebug("a.cpp", 1, "T", "d"), -3);
  EXPECT_EQ(LogHexDump("a.cpp", 1, "T", "x", &b, 1), -3);
  // The logger never creates its folder.
  UsePosIni(Ini());
  // A folder can be removed only while it is empty, so this also shows that the two calls above
  // wrote nothing into it.
  ASSERT_TRUE(RemoveDirectoryA((dir_ + "log").c_str()));
  EXPECT_EQ(LogDebug("a.cpp", 1, "T", "d"), -1);
  EXPECT_EQ(LogHexDump("a.cpp", 1, "T", "x", &b, 1), -1);
  EXPECT_FALSE(testkit::Exists(dir_ + "log"));
  // No settings file at all.
  ResetLogLevelCache();
  // The cache was cleared first; with a level still cached, this call would not depend on reading
  // it from the missing file.
  UsePosIni(dir_ + "missing.ini");
  EXPECT_EQ(LogFatal("a.cpp", 1, "T", "f"), -1);
}

TEST_F(LogTest, HeaderWithNote) {
  Settings("DEBUG", "app", "dump", "[TERMINF] ;note");
  EXPECT_EQ(LogDebug("a.cpp", 1, "T", "found"), 0);
  EXPECT_NE(Log().find("[DEBUG]found\r\n"), std::string::npos);
  char out[256] = "";
  // The two readers differ: the logger accepts a note after the section name, while GetCfgItem
  // reports -2 for the same file.
  EXPECT_EQ(GetCfgItem(Ini().c_str(), "TERMINF", "LOG_LEVEL", out), -2);
}

TEST_F(LogTest, TwoProcesses) {
  Settings("INFO");
  char self[MAX_PATH];
  ASSERT_GT(GetModuleFileNameA(nullptr, self, sizeof self), 0u);
  std::string exe = self;
  // The helper program is expected in the same folder as this test program.
  exe = exe.substr(0, exe.rfind('\\') + 1) + "common_notelog_appender.exe";
  ASSERT_TRUE(testkit::Exists(exe)) << exe;
  const int kCount = 2000;
  // The process id keeps two test runs at the same time from sharing one event.
  std::string eventName = "KivoNoteLogGo" + std::to_string(GetCurrentProcessId());
  // Manual reset, not yet signalled: a single SetEvent releases both helpers, and one that starts
  // waiting late still passes. An automatic event would let just one through.
  HANDLE go = CreateEventA(nullptr, TRUE, FALSE, eventName.c_str());
  ASSERT_NE(go, nullptr);
  HANDLE procs[2];
  const char* tags[2] = {"A", "B"};
  for (int i = 0; i < 2; ++i) {
    std::string cmd = "\"" + exe + "\" \"" + Ini() + "\" " + tags[i] + " " + std::to_string(kCount) + " " + eventName;
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    // CreateProcessA takes the command line as a writable buffer, so the text is copied and given
    // its own terminating zero.
    std::vector<char> line(cmd.begin(), cmd.end());
    line.push_back('\0');
    ASSERT_TRUE(CreateProcessA(exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    CloseHandle(pi.hThread);
    procs[i] = pi.hProcess;
  }
  SetEvent(go);
  // Waits until both helpers have ended, for at most 240 seconds, because the log is complete only
  // then.
  ASSERT_EQ(WaitForMultipleObjects(2, procs, TRUE, 240000), WAIT_OBJECT_0);
  for (HANDLE p : procs) {
    // Starts at a value other than 0, so a failed query cannot look like success.
    DWORD code = 99;
    GetExitCodeProcess(p, &code);
    EXPECT_EQ(code, 0u) << "a record was not written";
    CloseHandle(p);
  }
  CloseHandle(go);

  const std::string all = Log();
  // Matches a whole record: the sender's tag, its five-digit count and 300 filler letters. Records
  // mixed into each other by the two writers would break this pattern.
  const std::regex line(std::string(kStamp) + R"(\[APP\]\[appender\.cpp\]\[L0007\]\[INFO\]([AB]) (\d{5}) x{300})");
  std::map<std::string, std::vector<int>> seen;
  size_t pos = 0;
  int lines = 0;
  while (pos < all.size()) {
    size_t end = all.find("\r\n", pos);
    ASSERT_NE(end, std::string::npos) << "a record without its line end at byte " << pos;
    std::string text = all.substr(pos, end - pos);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(text, m, line)) << "line " << lines << " at byte " << pos << ": " << text.substr(0, 120);
    // Sorted by sender: the two processes may interleave freely, but the counts of one sender must
    // stay in order.
    seen[m[1].str()].push_back(std::stoi(m[2].str()));
    pos = end + 2;
    ++lines;
  }
  EXPECT_EQ(lines, 2 * kCount);
  for (const char* tag : tags) {
    const std::vector<int>& got = seen[tag];
    size_t i = 0;
    while (i < got.size() && got[i] == (int)i) ++i;
    // The loop above stops at the first place where the count is not its own index, so i reaches
    // 2000 only for 0 to 1999 without gap, repeat or swap. Extra records after that are caught by
    // the total of 4000 lines.
    EXPECT_EQ(i, (size_t)kCount) << "process " << tag << ": every record once and in order";
  }
}

TEST(ReadJoinedLine, BackslashContinuesTheLine) {
  std::string path = testkit::ScratchPath("joined.txt");
  ASSERT_TRUE(testkit::WriteFile(path, "ab\\\ncd\nef\n"));
  FILE* f = fopen(path.c_str(), "r");
  ASSERT_NE(f, nullptr);
  char out[16];
  EXPECT_EQ(ReadJoinedLine(out, sizeof out, f), 1);
  // The backslash and the line feed after it are both dropped, and the line feed of the last piece
  // is kept.
  EXPECT_STREQ(out, "abcd\n");
  EXPECT_EQ(ReadJoinedLine(out, 4, f), 1);  // at most 3 characters a read
  EXPECT_STREQ(out, "ef\n");
  // At the end of the file the result is 0 and the buffer is emptied, so the previous line does
  // not linger.
  EXPECT_EQ(ReadJoinedLine(out, sizeof out, f), 0);
  EXPECT_STREQ(out, "");
  fclose(f);
}

// The routines nothing calls: their bounds and formats.
TEST(LogDormant, FormatHexDumpRowsAndBound) {
  unsigned char data[20];
  for (int i = 0; i < 20; ++i) data[i] = (unsigned char)(0x3E + i);
  // A line feed in the data must show as a dot in the text column, or it would break the row.
  data[1] = 0x0A;
  char out[256];
  int n = FormatHexDump(out, sizeof out, data, 20);
  // Twenty bytes make one row of 16 and one of 4. Three spaces stand in for each of the 12 missing
  // bytes, so the text column stays aligned.
  const std::string expect =
      "0000h: 3E 0A 40 41 42 43 44 45 46 47 48 49 4A 4B 4C 4D ; >.@ABCDEFGHIJKLM\n"
      "0010h: 4E 4F 50 51" +
      std::string(12 * 3, ' ') + " ; NOPQ\n";
  EXPECT_EQ(std::string(out), expect);
  EXPECT_EQ(n, (int)expect.size());
  char small[16];
  memset(small, '#', sizeof small);
  n = FormatHexDump(small, 10, data, 20);
  // A size of 10 leaves room for 9 characters and the terminating zero, and the result counts what
  // was written, not what the full text would need. The array is larger than the size passed, so
  // byte 10 can show an overrun.
  EXPECT_EQ(n, 9);
  EXPECT_EQ(std::string(small), expect.substr(0, 9));
  EXPECT_EQ(small[10], '#');
}

TEST(LogDormant, SplitKeyValue) {
  struct {
    const char* line;
    int rc;
    const char* key;
    const char* value;
  } cases[] = {
      {"PORT = 5000\n", 1, "PORT", "5000"}, {"A=b=c", 1, "A", "b"},  {"K\t=\tv", 1, "K\t", "v"},
      {" K=v", 0, "", ""},                  {"K=", 0, "", ""},       {"K v", 0, "", ""},
  };
  for (auto& c : cases) {
    char key[41] = "", value[129] = "";
    EXPECT_EQ(SplitKeyValue(c.line, key, sizeof key, value, sizeof value), c.rc) << c.line;
    if (c.rc) {
      EXPECT_STREQ(key, c.key);
      EXPECT_STREQ(value, c.value);
    }
  }
  std::string longLine = std::string(60, 'k') + "=" + std::string(200, 'v');
  char key[64], value[256], tiny[8];
  EXPECT_EQ(SplitKeyValue(longLine.c_str(), key, sizeof key, value, sizeof value), 1);
  // A key is cut at 40 characters and a value at 128 even when the buffers have more room; a
  // smaller buffer lowers that limit, as the 7 characters in tiny show.
  EXPECT_EQ(strlen(key), 40u);
  EXPECT_EQ(strlen(value), 128u);
  EXPECT_EQ(SplitKeyValue(longLine.c_str(), tiny, sizeof tiny, value, sizeof value), 1);
  EXPECT_EQ(strlen(tiny), 7u);
}

TEST_F(LogTest, DormantRaw) {
  Settings("DEBUG");
  struct {
    const char* spec;
    const char* name;
  } cases[] = {{"x|1234", "dump.1234"}, {"x| 123456 ", "dump.3456"}, {"x|  ", "dump"}, {"none", "dump"}};
  // The part after the bar is trimmed and its last four characters become the extension, so "
  // 123456 " gives 3456. If it is blank, or there is no bar, the name is plain "dump".
  for (auto& c : cases) {
    char out[64] = "";
    EXPECT_EQ(BuildDumpFileName(c.spec, out, sizeof out), 0);
    EXPECT_STREQ(out, c.name);
  }
  char tiny[4];
  EXPECT_EQ(BuildDumpFileName("x|1234", tiny, sizeof tiny), -3);

  std::string raw(6000, 'r');
  // One line feed inside the data; it grows to CR LF in the file and so accounts for one of the
  // two extra bytes in the size check below.
  raw[10] = '\n';
  EXPECT_EQ(LogRawBytes("a.cpp", 3, "T", raw.data(), (int)raw.size()), 0);
  std::string dump = Dump();
  // 5,120 characters with the line end, written through the text-mode daily file.
  EXPECT_EQ(dump.size(), 5120u + 2);
  // The data is cut, not the frame: the closing bracket and the line end still fit within the
  // limit.
  EXPECT_EQ(dump.substr(dump.size() - 3), "]\r\n");
  EXPECT_NE(dump.find("[T][a.cpp][L0003][DEBUG][rrrrrrrrrr\r\nr"), std::string::npos);
}

TEST_F(LogTest, DormantStream) {
  const std::string stream = dir_ + "stream.txt";
  // The debug stream takes LOG_FILE_NAME as the whole path, without the log folder or the date
  // that the normal logger adds.
  Settings("DEBUG", stream.c_str());
  FILE* f = OpenDebugStream();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(StreamLogLine("a", "b", f), 0);
  EXPECT_EQ(CloseDebugStream(f), 0);
  EXPECT_TRUE(std::regex_match(testkit::ReadFile(stream),
                               std::regex(R"(【\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}】\[a\]\[b\]\r\n)")));
  EXPECT_EQ(StreamLogLine("a", "b", nullptr), -1);

  const unsigned char data[2] = {0x41, 0x00};
  // Called after the stream was closed, so it opens the file itself. Success is 1 here, not 0 as
  // for the other loggers.
  EXPECT_EQ(LogDebugHex("C:\\src\\x.cpp", 9, "SALE", data, 2, "msg %d", 1), 1);
  std::string text = testkit::ReadFile(stream);
  // This format keeps the full source path and pads the line number to five digits, unlike the
  // records of LogDebug.
  EXPECT_NE(text.find(" [SALE][C:\\src\\x.cpp][L00009] \r\nmsg 1\r\n0000h: 41 00 "), std::string::npos) << text;
  EXPECT_EQ(text.substr(text.size() - 8), "; A.\r\n\r\n");

  Settings("ERROR", stream.c_str());
  // The new level takes effect without a cache reset, and at ERROR no stream is opened.
  EXPECT_EQ(OpenDebugStream(), nullptr);
}

TEST(LogDormant, FixedDumpFile) {
  // The result is ignored, because the folder may already exist. The old dump is deleted next,
  // since the pattern below must match the whole file.
  CreateDirectoryA("C:\\velmora", nullptr);
  DeleteFileA("C:\\velmora\\dump.txt");
  // Nine bytes fill one row of eight and start a second, which shows the row break.
  const unsigned char data[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  ASSERT_EQ(DumpToFixedFile("t", data, 9), 0);
  std::string got = testkit::ReadFile("C:\\velmora\\dump.txt");
  EXPECT_TRUE(std::regex_match(got, std::regex(std::string(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})") +
                                               Re("t****\n01 02 03 04 05 06 07 08 \n09 \n****"))))
      << got;
  DeleteFileA("C:\\velmora\\dump.txt");
  // Removes the folder only if it is empty, so other files that were there before the test
  // survive.
  RemoveDirectoryA("C:\\velmora");
}

}  // namespace
