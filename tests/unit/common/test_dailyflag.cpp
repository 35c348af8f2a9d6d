// Daily sign-in and settlement flags: the whole state table (flag file x setting x op x marker,
// both kinds) with the file bytes afterwards and the log records of each call.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "DailyFlag.h"
#include "Paths.h"
#include "testkit.h"

namespace {

// The parts of a log line that can be predicted. Time, source file and line number are left out,
// so that the comparison does not depend on them.
struct Record {
  std::string module, level, message;
  bool operator==(const Record& o) const { return module == o.module && level == o.level && message == o.message; }
};

// Lets a failed comparison of record lists print the records as text instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Record& r) {
  return os << "[" << r.module << "][" << r.level << "]" << r.message;
}

// "[time][module][file][Lnnnn][LEVEL]message" lines.
std::vector<Record> ParseLog(const std::string& text) {
  std::vector<Record> out;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find("\r\n", pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 2;
    if (line.empty()) continue;
    // Positions of the first five closing brackets, which end the time, module, file, line number
    // and level. The message is whatever follows the fifth, so it may contain brackets itself.
    size_t b[5];
    size_t from = 0;
    bool ok = true;
    for (size_t& x : b) {
      x = line.find(']', from);
      if (x == std::string::npos) ok = false;
      from = x + 1;
      if (!ok) break;
    }
    if (!ok) {
      // A line of another shape is kept under "?" and not dropped, so that unexpected output in
      // the log fails the comparison.
      out.push_back({"?", "?", line});
      continue;
    }
    // A field starts two characters past the previous closing bracket, to step over "][". In
    // "[t][EMV]" the brackets close at 2 and 7, so the module starts at 4 and has 7 - 2 - 2 = 3
    // characters.
    out.push_back({line.substr(b[0] + 2, b[1] - b[0] - 2), line.substr(b[3] + 2, b[4] - b[3] - 2),
                   line.substr(b[4] + 1)});
  }
  return out;
}

// A setting's line, or none.
struct Setting {
  const char* label;
  const char* value;  // null: the key is missing
};
const Setting kSettings[] = {{"1", "1"}, {"0", "0"}, {"missing", nullptr}, {"abc", "abc"}, {"100", "100"}};

// The expected rule for a switch: at most two characters and a nonzero number. "100" is therefore
// off although it is not zero, and "abc" is off for its length already.
bool On(const Setting& s) { return s.value && strlen(s.value) <= 2 && atoi(s.value) != 0; }

// One starting content of the flag file. The check results are 0 for a flag of today, 1 for no
// file and 2 for any other content, an empty file included. Text after today's date makes no
// difference.
struct FlagState {
  const char* label;
  const char* bytes;  // null: absent; "@" stands for today's date
  int check;          // op 1 result when the action is on
};
const FlagState kStates[] = {
    {"absent", nullptr, 1},          {"today", "@", 0},        {"today with more", "@\r\nextra", 0},
    {"other day", "20000101", 2},    {"marker", "A0A0A0A0", 2}, {"empty", "", 2},
};

std::string Expand(const char* bytes, const std::string& today) {
  std::string s = bytes;
  size_t at = s.find('@');
  if (at != std::string::npos) s.replace(at, 1, today);
  return s;
}

// The records that reading one switch should leave. A value over two characters is logged just
// like a missing key: first the error, then the information line with 0 in place of the text, so
// "100" is reported as "=0".
std::vector<Record> Expected(const char* key, const Setting& s) {
  std::vector<Record> r;
  std::string prefix = "auto_settle_login(): ";
  bool missing = !s.value || strlen(s.value) > 2;
  if (missing) r.push_back({"EMV", "ERROR", prefix + "No Found " + key});
  r.push_back({"EMV", "INFO", prefix + key + "=" + (missing ? "0" : s.value)});
  return r;
}

class DailyFlag : public ::testing::Test {
 protected:
  void SetUp() override {
    // The log path must stay within the logger's 100 characters; the flag paths pass 79.
    dir_ = testkit::ScratchDir();
    CreateDirectoryA((dir_ + "log").c_str(), nullptr);
    // The function under test takes no paths. It finds the settings and both flags through these
    // global buffers, so they must be filled before each call and are emptied again in TearDown.
    snprintf(gsPOSINI, sizeof gsPOSINI, "%s", (dir_ + "setbench.ini").c_str());
    flagDir_ = dir_ + "a_folder_name_long_enough_for_flag_paths_over_seventy_nine\\";
    CreateDirectoryA(flagDir_.c_str(), nullptr);
    snprintf(gsLoginFlg, sizeof gsLoginFlg, "%s", (flagDir_ + "loginflg.dat").c_str());
    snprintf(gsSettleFlg, sizeof gsSettleFlg, "%s", (flagDir_ + "settleflg.dat").c_str());
    ASSERT_GT(strlen(gsLoginFlg), 79u);
  }
  void TearDown() override {
    gsPOSINI[0] = gsLoginFlg[0] = gsSettleFlg[0] = '\0';
  }
  // The other switch is written as 0, so whatever happens in the test comes from the switch being
  // tested. A null value leaves the line out altogether.
  void WriteSettings(const char* key, const Setting& s, const char* otherKey) {
    std::string ini = "[TERMINF]\r\nLOG_LEVEL=DEBUG\r\nLOG_FILE_NAME=flag\r\nDUMP_FILE_NAME=dump\r\n";
    ini += std::string(otherKey) + "=0\r\n";
    if (s.value) ini += std::string(key) + "=" + s.value + "\r\n";
    ASSERT_TRUE(testkit::WriteFile(gsPOSINI, ini));
  }
  std::string LogPath(const std::string& today) { return dir_ + "log\\flag_" + today + ".txt"; }
  void SetFlag(const char* path, const char* bytes, const std::string& today) {
    // Deleted first, so that null bytes really leave no file behind from the previous round.
    DeleteFileA(path);
    if (bytes) {
      ASSERT_TRUE(testkit::WriteFile(path, Expand(bytes, today)));
    }
  }
  // An absent file and an empty one would both read as "", but they give different check results
  // (1 and 2), so absence gets a text of its own.
  std::string State(const char* path) { return testkit::Exists(path) ? testkit::ReadFile(path) : "<absent>"; }

  std::string dir_, flagDir_;
};

// Two kinds, five settings, six flag states, three operations and two markers make 360 calls. The
// expected result, flag bytes and log are worked out beside each call from the same inputs.
TEST_F(DailyFlag, StateTable) {
  // Read once, since flag contents, log name and expectations must all agree on the date. The
  // check after the loops covers a run that passes midnight.
  const std::string today = testkit::Today();
  struct Kind {
    int kind;
    const char* key;
    const char* otherKey;
    const char* flag;
    const char* otherFlag;
  };
  const Kind kinds[] = {{1, "NEEDAUTOLOGIN", "NEEDAUTOSETTLE", gsLoginFlg, gsSettleFlg},
                        {2, "NEEDAUTOSETTLE", "NEEDAUTOLOGIN", gsSettleFlg, gsLoginFlg}};
  for (const Kind& k : kinds)
    for (const Setting& s : kSettings)
      for (const FlagState& st : kStates)
        for (int op : {1, 2, 3})
          for (char marker : {'!', 'x'}) {
            SCOPED_TRACE(::testing::Message() << "kind " << k.kind << ", " << k.key << " " << s.label << ", flag "
                                              << st.label << ", op " << op << ", marker " << marker);
            WriteSettings(k.key, s, k.otherKey);
            SetFlag(k.flag, st.bytes, today);
            SetFlag(k.otherFlag, "20000101", today);
            // The log is removed before each call, so what is read afterwards belongs to this call
            // alone.
            DeleteFileA(LogPath(today).c_str());
            const std::string before = State(k.flag);

            int rc = auto_settle_login(k.kind, op, marker);

            // Without both the switch and the '!' marker, a call must return 0 and leave the flag
            // alone, whatever the operation. When it acts, op 1 only looks, op 2 writes today's
            // date and op 3 writes the A0 marker.
            bool acts = On(s) && marker == '!';
            std::string after = before;
            int want = 0;
            if (acts && op == 1) want = st.check;
            if (acts && op == 2) after = today;
            if (acts && op == 3) after = "A0A0A0A0";
            EXPECT_EQ(rc, want);
            EXPECT_EQ(State(k.flag), after);
            EXPECT_EQ(State(k.otherFlag), "20000101");

            // Settlement's switch is read first; a settlement that is off stops there.
            std::vector<Record> records;
            // Both switches can be logged in one call, in a fixed order. A sign-in always logs
            // both, settlement first; a settlement goes on to the sign-in switch only when its own
            // is on.
            if (k.kind == 1) {
              records = Expected("NEEDAUTOSETTLE", {"0", "0"});
              for (const Record& r : Expected("NEEDAUTOLOGIN", s)) records.push_back(r);
            } else {
              records = Expected("NEEDAUTOSETTLE", s);
              if (On(s))
                for (const Record& r : Expected("NEEDAUTOLOGIN", {"0", "0"})) records.push_back(r);
            }
            EXPECT_EQ(ParseLog(testkit::ReadFile(LogPath(today))), records);
          }
  if (testkit::Today() != today) GTEST_SKIP() << "the date changed during the test";
}

// The calls build on each other through the flag file and cannot be reordered: absent gives 1, op
// 2 writes today so the check gives 0, and op 3 writes the marker so the next check gives 2.
TEST_F(DailyFlag, SignInRoundOfADay) {
  ASSERT_TRUE(testkit::WriteFile(gsPOSINI, testkit::Lines({"[TERMINF]", "NEEDAUTOLOGIN=1", "NEEDAUTOSETTLE=1"})));
  EXPECT_EQ(auto_settle_login(1, 1, '!'), 1);
  EXPECT_EQ(auto_settle_login(1, 2, '!'), 0);
  EXPECT_EQ(auto_settle_login(1, 1, '!'), 0);
  EXPECT_EQ(testkit::ReadFile(gsLoginFlg), testkit::Today());
  EXPECT_EQ(auto_settle_login(1, 3, '!'), 0);
  EXPECT_EQ(auto_settle_login(1, 1, '!'), 2);
  EXPECT_FALSE(testkit::Exists(gsSettleFlg));
  // Any kind other than 1 is a settlement.
  EXPECT_EQ(auto_settle_login(7, 2, '!'), 0);
  EXPECT_EQ(testkit::ReadFile(gsSettleFlg), testkit::Today());
}

TEST_F(DailyFlag, UnwritableFlagGivesThree) {
  ASSERT_TRUE(testkit::WriteFile(gsPOSINI, testkit::Lines({"[TERMINF]", "NEEDAUTOLOGIN=1", "NEEDAUTOSETTLE=1"})));
  // The folder in this path does not exist, so no file can be created there. Both writing
  // operations give 3, while the check sees an absent file and gives 1.
  snprintf(gsSettleFlg, sizeof gsSettleFlg, "%s", (flagDir_ + "nofolder\\settleflg.dat").c_str());
  EXPECT_EQ(auto_settle_login(2, 2, '!'), 3);
  EXPECT_EQ(auto_settle_login(2, 3, '!'), 3);
  EXPECT_EQ(auto_settle_login(2, 1, '!'), 1);
  // No settings file at all: both switches are off.
  gsPOSINI[0] = '\0';
  // The flag path still cannot be written, so 0 instead of 3 shows that the switch is checked
  // before any write is tried.
  EXPECT_EQ(auto_settle_login(2, 2, '!'), 0);
  EXPECT_EQ(auto_settle_login(1, 1, '!'), 0);
}

}  // namespace
