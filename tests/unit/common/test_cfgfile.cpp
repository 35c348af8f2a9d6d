// Settings files: GetCfgItem, SetCfgItem and its no-write probe over GBK files with CR LF,
// checked byte for byte, and the round trip with the system's profile calls.
#include <gtest/gtest.h>
#include <windows.h>
#include <aclapi.h>

#include <iostream>
#include <set>
#include <string>

#include "CfgFile.h"
#include "CfgProfile.h"
#include "NoteLog.h"
#include "testkit.h"

using testkit::Lines;

namespace {

// Pins down how settings are read and rewritten, using one file, t.ini, in a scratch folder for
// nearly every test. The two tables feed a file text, a section and a key to the calls and compare
// the result code and the exact bytes; Get and Files serve as the common probes for a value and
// for leftover copies. Later tests add what a table cannot show: files that refuse writing,
// threads that read during a rewrite, the rights on the write lock, and agreement with the Windows
// profile functions.
class CfgFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testkit::ScratchDir();
    path_ = dir_ + "t.ini";
  }
  std::string Get(const char* section, const char* key, int* rc) {
    // The preset text tells a failed call, which must leave the buffer alone, from a key that was
    // found with an empty value.
    char out[256] = "untouched";
    *rc = GetCfgItem(path_.c_str(), section, key, out);
    return out;
  }
  // Names in the folder: a rewrite must leave no copy of its own behind.
  std::set<std::string> Files() {
    std::set<std::string> names;
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((dir_ + "*").c_str(), &fd);
    // An unreadable folder gives an empty set, which fails the comparison with {"t.ini"} instead
    // of passing unnoticed.
    if (h == INVALID_HANDLE_VALUE) return names;
    do {
      std::string n = fd.cFileName;
      if (n != "." && n != "..") names.insert(n);
    } while (FindNextFileA(h, &fd));
    FindClose(h);
    return names;
  }
  std::string dir_;
  std::string path_;
};

// The order of these lines matters: the second [COMM] comes late so that LATER exists under it
// alone, and the two [TERMINF] headers carry different levels so that the value shows which header
// was taken.
const std::string kReadFile = Lines({
    "; settings",
    "[COMM]",
    "; comment",
    "# other comment",
    "",
    "HOST_IP=10.0.0.1",
    "PORT =5000",
    "NOTE=v ;note",
    "SP= lead  ",
    "EMPTY=",
    "TAB=a\tb",
    "\tTABKEY=x",
    "  INDENT=yes",
    "[TERMINF] ;note",
    "LOG_LEVEL=DEBUG",
    "[TERMINF]",
    "LOG_LEVEL=INFO",
    "[COMM]",
    "HOST_IP=10.9.9.9",
    "LATER=1",
    "[Case]",
    "Key=1",
    "[ SPACED ]",
    "A=1",
    "[乕乚]",
    "K=乕乚",
    "[GBK]",
    "NAME=乚",
    "NEXT=2",
});

// One lookup in kReadFile. In rc, 0 is found, -2 means the section is missing and -3 the key; -1,
// for a file that cannot be opened, has its own test.
struct GetCase {
  const char* what;
  const char* section;
  const char* key;
  int rc;
  const char* value;  // expected out; "untouched" when the call fails
};

// A section runs until the next line that is a header and nothing else. "[TERMINF] ;note" is
// therefore ordinary text inside [COMM], which is why COMM yields LOG_LEVEL=DEBUG, while TERMINF
// starts at the bare header and yields INFO.
const GetCase kGetCases[] = {
    {"comments and empty lines before the key are skipped", "COMM", "HOST_IP", 0, "10.0.0.1"},
    {"a blank before = is not that key", "COMM", "PORT", -3, "untouched"},
    {"no inline comments: ; belongs to the value", "COMM", "NOTE", 0, "v ;note"},
    {"a blank after = is kept, trailing blanks are not", "COMM", "SP", 0, " lead"},
    {"key and = alone give an empty value", "COMM", "EMPTY", 0, ""},
    {"a tab inside the value stays", "COMM", "TAB", 0, "a\tb"},
    {"a leading tab is not a blank", "COMM", "TABKEY", -3, "untouched"},
    {"leading blanks are trimmed", "COMM", "INDENT", 0, "yes"},
    {"only the first header of a name counts", "COMM", "LATER", -3, "untouched"},
    {"a header with text after it does not end the section", "COMM", "LOG_LEVEL", 0, "DEBUG"},
    {"a key of a later section is not found", "COMM", "Key", -3, "untouched"},
    {"a header followed by a comment is not the header", "TERMINF", "LOG_LEVEL", 0, "INFO"},
    {"sections compare case-sensitively", "comm", "HOST_IP", -2, "untouched"},
    {"keys compare case-sensitively", "Case", "key", -3, "untouched"},
    {"blanks inside the brackets match no name", "SPACED", "A", -2, "untouched"},
    {"no such section", "MISSING", "A", -2, "untouched"},
    {"GBK section name with trail bytes 0x5B 0x5D", "乕乚", "K", 0, "乕乚"},
    {"a value ending in trail byte 0x5D does not end the section", "GBK", "NEXT", 0, "2"},
    {"GBK value", "GBK", "NAME", 0, "乚"},
};

TEST_F(CfgFileTest, GetCases) {
  ASSERT_TRUE(testkit::WriteFile(path_, kReadFile));
  for (const GetCase& c : kGetCases) {
    SCOPED_TRACE(c.what);
    // 99 is no result code of these calls, so an rc left unset cannot match an expected one.
    int rc = 99;
    std::string v = Get(c.section, c.key, &rc);
    EXPECT_EQ(rc, c.rc);
    EXPECT_EQ(v, c.value);
  }
  // Looking values up must not change a byte of the file.
  EXPECT_EQ(testkit::ReadFile(path_), kReadFile);
}

// The logger's reader is looser about headers than GetCfgItem: on the same file and key it accepts
// the header with a note and answers DEBUG, where GetCfgItem answers INFO. Merging the two readers
// would change one of these answers.
TEST_F(CfgFileTest, LoggerReaderTakesHeaderWithTextAfterIt) {
  ASSERT_TRUE(testkit::WriteFile(path_, kReadFile));
  char out[256] = "";
  EXPECT_EQ(ReadLogCfgItem(path_.c_str(), "TERMINF", "LOG_LEVEL", out), 0);
  EXPECT_STREQ(out, "DEBUG");
  int rc = 0;
  EXPECT_EQ(Get("TERMINF", "LOG_LEVEL", &rc), "INFO");
}

TEST_F(CfgFileTest, MissingFile) {
  int rc = 0;
  EXPECT_EQ(Get("COMM", "HOST_IP", &rc), "untouched");
  EXPECT_EQ(rc, -1);
  // Setting a value does not create a missing file; the caller gets -1 and the folder stays empty.
  EXPECT_EQ(SetCfgItem(path_.c_str(), "COMM", "HOST_IP", "1"), -1);
  EXPECT_FALSE(testkit::Exists(path_));
}

TEST_F(CfgFileTest, LongLinesAreReadInPiecesOf255) {
  const std::string v252(252, 'a'), v253(253, 'b'), a255(255, 'c');
  // The 255 c's fill the first piece exactly, so "P=piece" begins the second one and is found as a
  // key, although in the file it stands in the middle of a line.
  const std::string file = Lines({"[S]", ("K=" + v252).c_str(), ("L=" + v253).c_str(),
                                  (a255 + "P=piece").c_str(), "N=1"});
  ASSERT_TRUE(testkit::WriteFile(path_, file));
  int rc = 1;
  // 254 characters and the line end: read whole.
  EXPECT_EQ(Get("S", "K", &rc), v252);
  EXPECT_EQ(rc, 0);
  // 255 characters: the first piece holds the whole text, the line end comes alone.
  EXPECT_EQ(Get("S", "L", &rc), v253);
  EXPECT_EQ(rc, 0);
  // Each piece of a longer line is judged as a line of its own.
  EXPECT_EQ(Get("S", "P", &rc), "piece");
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(Get("S", "N", &rc), "1");
  EXPECT_EQ(rc, 0);
  // A longer key leaves less of the first piece for the value.
  const std::string keyed = Lines({"[S]", ("KEY=" + v253).c_str()});
  ASSERT_TRUE(testkit::WriteFile(path_, keyed));
  // "KEY=" takes 4 of the 255 characters, which leaves 251 for the value; the last two b's fall
  // into the next piece and are lost to the caller.
  EXPECT_EQ(Get("S", "KEY", &rc), std::string(251, 'b'));
}

TEST_F(CfgFileTest, BoundedFormAndNameLimits) {
  ASSERT_TRUE(testkit::WriteFile(path_, Lines({"[S]", "K=12345"})));
  char out[8] = "keep";
  // The size counts the terminator: "12345" needs 6 bytes, so 5 is refused with -4 and the buffer
  // keeps its old text instead of a shortened value.
  EXPECT_EQ(GetCfgItemN(path_.c_str(), "S", "K", out, 5), -4);
  EXPECT_STREQ(out, "keep");
  EXPECT_EQ(GetCfgItemN(path_.c_str(), "S", "K", out, 6), 0);
  EXPECT_STREQ(out, "12345");

  // 48 characters is the longest name accepted. A longer one gets the code of a name that was not
  // found, -2 for a section and -3 for a key, in reading and writing alike.
  const std::string n48(48, 'N'), n49(49, 'N');
  const std::string file = Lines({("[" + n48 + "]").c_str(), (n48 + "=v").c_str()});
  ASSERT_TRUE(testkit::WriteFile(path_, file));
  int rc = 0;
  EXPECT_EQ(Get(n48.c_str(), n48.c_str(), &rc), "v");
  EXPECT_EQ(rc, 0);
  Get(n49.c_str(), "K", &rc);
  EXPECT_EQ(rc, -2);
  Get(n48.c_str(), n49.c_str(), &rc);
  EXPECT_EQ(rc, -3);
  EXPECT_EQ(SetCfgItem(path_.c_str(), n49.c_str(), "K", "v"), -2);
  EXPECT_EQ(SetCfgItem(path_.c_str(), n48.c_str(), n49.c_str(), "v"), -3);
  EXPECT_EQ(SetCfgItem(path_.c_str(), n48.c_str(), n48.c_str(), "w"), 0);
  EXPECT_EQ(Get(n48.c_str(), n48.c_str(), &rc), "w");
}

// One write: the whole file before and after, both as exact bytes. When rc is not 0, after repeats
// before, since a refused write must leave the file alone.
struct SetCase {
  const char* what;
  std::string before;
  const char* section;
  const char* key;
  std::string value;
  int rc;
  std::string after;
};

// Builds lines of 3 + 97 characters plus the line end, 101 when CR LF counts as one; the digit
// after X runs from 0 to 9 and starts over.
std::string Big(int lines) {
  std::string s;
  for (int i = 0; i < lines; ++i) s += "X" + std::to_string(i % 10) + "=" + std::string(97, 'a') + "\r\n";
  return s;
}

// The part after the changed line: "[T]" and lines up to exactly `chars` characters with CR LF
// counted as one (each Big line is 101 characters).
std::string RestOf(int chars) {
  std::string s = "[T]\r\n";
  // The header takes 4 of the characters. For 8,192 that leaves 8,188: 81 full lines make 8,181,
  // and the last 7 become six y's and a line end.
  int left = chars - 4;
  s += Big(left / 101);
  left %= 101;
  if (left > 0) s += std::string(left - 1, 'y') + "\r\n";
  return s;
}

const std::string kSectionEnd = Lines({"[T]", "X=3"});

// A value that fits into the old line is written over it and padded with blanks, so nothing behind
// it moves: "K=123" set to 1 becomes "K=1" and two blanks. A longer value or a new key shifts the
// rest of the file, and the limit of 8,192 characters applies to that part alone. A new key needs
// a following header to stand before, hence -3 in the last section. Key, '=' and value together
// may reach 254 characters, so after "K=" there is room for 252.
const SetCase kSetCases[] = {
    {"a shorter value pads to the old length", Lines({"[S]", "K=123", "N=1"}), "S", "K", "1", 0,
     Lines({"[S]", "K=1  ", "N=1"})},
    {"the same length is written in place", Lines({"[S]", "K=123", "N=1"}), "S", "K", "456", 0,
     Lines({"[S]", "K=456", "N=1"})},
    {"leading blanks count in the old length", Lines({"[S]", "  K=12", "N=1"}), "S", "K", "1", 0,
     Lines({"[S]", "K=1   ", "N=1"})},
    {"a longer value moves every later byte", Lines({"[S]", "K=1", "; c", "N=2", "", "[T]", "X=3"}), "S", "K",
     "12345", 0, Lines({"[S]", "K=12345", "; c", "N=2", "", "[T]", "X=3"})},
    {"comments and empty lines before the key are skipped", Lines({"[S]", "; K=9", "", "# x", "K=1"}), "S", "K",
     "22", 0, Lines({"[S]", "; K=9", "", "# x", "K=22"})},
    {"a missing key goes just before the next header", Lines({"[S]", "A=1", "", "; c", "[T]", "X=3"}), "S", "K",
     "v", 0, Lines({"[S]", "A=1", "", "; c", "K=v", "[T]", "X=3"})},
    {"a blank before = is another key", Lines({"[S]", "K =1", "[T]"}), "S", "K", "2", 0,
     Lines({"[S]", "K =1", "K=2", "[T]"})},
    {"a key missing from the last section is not added", Lines({"[S]", "A=1", "[T]", "X=3"}), "T", "K", "v", -3,
     Lines({"[S]", "A=1", "[T]", "X=3"})},
    {"only the first of two headers is written", Lines({"[S]", "K=1", "[S]", "K=2"}), "S", "K", "9", 0,
     Lines({"[S]", "K=9", "[S]", "K=2"})},
    {"insertion stops at the second header of the name", Lines({"[S]", "K=1", "[S]", "Z=2"}), "S", "Z", "5", 0,
     Lines({"[S]", "K=1", "Z=5", "[S]", "Z=2"})},
    {"no such section", Lines({"[S]", "K=1"}), "U", "K", "1", -2, Lines({"[S]", "K=1"})},
    {"a header with text after it is not the section", Lines({"[S] ;x", "K=1"}), "S", "K", "2", -2,
     Lines({"[S] ;x", "K=1"})},
    {"a last line without line end grows with CR LF", "[S]\r\nK=1", "S", "K", "22", 0, "[S]\r\nK=22\r\n"},
    {"a last line without line end shrinks in place", "[S]\r\nK=12", "S", "K", "1", 0, "[S]\r\nK=1 "},
    {"key=value of 254 characters", Lines({"[S]", "K=1", "[T]"}), "S", "K", std::string(252, 'v'), 0,
     Lines({"[S]", ("K=" + std::string(252, 'v')).c_str(), "[T]"})},
    {"key=value of 255 characters is refused", Lines({"[S]", "K=1", "[T]"}), "S", "K", std::string(253, 'v'), -3,
     Lines({"[S]", "K=1", "[T]"})},
    {"a line end inside the value is refused", Lines({"[S]", "K=1", "[T]"}), "S", "K", "a\r\n[T]", -3,
     Lines({"[S]", "K=1", "[T]"})},
    {"GBK names and values with trail bytes 0x5B 0x5D", Lines({"[乕乚]", "K=乚", "[T]", "X=1"}), "乕乚", "K",
     "乕乚乕", 0, Lines({"[乕乚]", "K=乕乚乕", "[T]", "X=1"})},
    {"a moved part of 8,192 characters (CR LF as one) fits", "[S]\r\nK=1\r\n" + RestOf(8192), "S", "K", "22", 0,
     "[S]\r\nK=22\r\n" + RestOf(8192)},
    {"a moved part over 8,192 characters is refused", "[S]\r\nK=1\r\n" + RestOf(8193), "S", "K", "22", -3,
     "[S]\r\nK=1\r\n" + RestOf(8193)},
    {"an insertion moving over 8,192 characters is refused", "[S]\r\nA=1\r\n" + RestOf(9000), "S", "K", "v", -3,
     "[S]\r\nA=1\r\n" + RestOf(9000)},
    {"a shorter value needs no move, however long the rest", "[S]\r\nK=12\r\n" + RestOf(9000), "S", "K", "1", 0,
     "[S]\r\nK=1 \r\n" + RestOf(9000)},
};

TEST_F(CfgFileTest, SetCases) {
  for (const SetCase& c : kSetCases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(testkit::WriteFile(path_, c.before));
    // The probe runs first, on the untouched file, so its answer cannot profit from the real write
    // that follows.
    EXPECT_EQ(ProbeCfgItem(path_.c_str(), c.section, c.key, c.value.c_str()), c.rc) << "the probe foretells it";
    EXPECT_TRUE(testkit::ReadFile(path_) == c.before) << "and writes nothing";
    EXPECT_EQ(SetCfgItem(path_.c_str(), c.section, c.key, c.value.c_str()), c.rc);
    std::string after = testkit::ReadFile(path_);
    // The size is compared apart from the content because some cases hold over 8,000 characters
    // and the message below shows just the first 200 bytes.
    EXPECT_EQ(after.size(), c.after.size());
    EXPECT_TRUE(after == c.after) << testkit::Hex(after.substr(0, 200));
    EXPECT_EQ(Files(), std::set<std::string>{"t.ini"});
    if (c.rc == 0) {
      int rc = 1;
      // Reading drops trailing blanks, whether they are padding or part of the value, so the
      // expected text has to lose them too.
      std::string trimmed = c.value;
      while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
      EXPECT_EQ(Get(c.section, c.key, &rc), trimmed);
      EXPECT_EQ(rc, 0);
    }
  }
}

// A file that cannot be opened for writing: read-only, or held by a reader that shares no
// writing. As root, Wine does not enforce the read-only attribute; the held file then shows
// the same refusal, and the attribute case runs wherever the attribute holds.
TEST_F(CfgFileTest, UnwritableFileIsNotWritten) {
  const std::string before = Lines({"[S]", "K=1", "[T]"});
  for (bool readOnly : {true, false}) {
    SCOPED_TRACE(readOnly ? "read-only attribute" : "held without write sharing");
    ASSERT_TRUE(testkit::WriteFile(path_, before));
    HANDLE holder = INVALID_HANDLE_VALUE;
    if (readOnly) {
      ASSERT_TRUE(testkit::SetReadOnly(path_, true));
      // Tries whether the attribute really blocks writing here. OPEN_EXISTING leaves the content
      // alone, and the attribute is taken off again before the round is skipped.
      HANDLE probe = CreateFileA(path_.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
      if (probe != INVALID_HANDLE_VALUE) {
        CloseHandle(probe);
        testkit::SetReadOnly(path_, false);
        std::cout << "[ NOTE     ] the read-only attribute is not enforced here (root under Wine)\n";
        continue;
      }
    } else {
      // Sharing reading alone lets Get still open the file while any open for writing is refused
      // for as long as this handle lives.
      holder = CreateFileA(path_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
      ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    }
    // The three calls take the three ways of writing: in place, growing, and inserting a new key.
    // Each must report -1 for the file, not a code for the section or key.
    EXPECT_EQ(SetCfgItem(path_.c_str(), "S", "K", "2"), -1);
    EXPECT_EQ(SetCfgItem(path_.c_str(), "S", "K", "22222"), -1);
    EXPECT_EQ(SetCfgItem(path_.c_str(), "S", "NEW", "1"), -1);
    EXPECT_EQ(ProbeCfgItem(path_.c_str(), "S", "K", "2"), -1);
    int rc = 1;
    EXPECT_EQ(Get("S", "K", &rc), "1");
    EXPECT_EQ(rc, 0);
    if (holder != INVALID_HANDLE_VALUE) CloseHandle(holder);
    // Runs in both rounds; without it the read-only file would refuse the next round's WriteFile.
    testkit::SetReadOnly(path_, false);
    EXPECT_EQ(testkit::ReadFile(path_), before);
    EXPECT_EQ(Files(), std::set<std::string>{"t.ini"});
  }
}

// Readers (every GetCfgItem of another process) hold the file open for a moment; a growing
// rewrite then has to wait for its replace instead of losing the new value.
struct HeldFile {
  std::string path;
  HANDLE opened;
};

DWORD WINAPI HoldOpen(void* arg) {
  HeldFile* h = (HeldFile*)arg;
  FILE* f = fopen(h->path.c_str(), "rb");
  // Signalled even if the open failed, so the test does not sit out its 10-second wait; the file
  // then stays open for about 100 ms.
  SetEvent(h->opened);
  Sleep(100);
  if (f) fclose(f);
  return 0;
}

TEST_F(CfgFileTest, GrowsWhileAReaderHoldsTheFile) {
  ASSERT_TRUE(testkit::WriteFile(path_, Lines({"[S]", "K=1", "[T]"})));
  // The thread works on this local struct, so the test has to wait for the thread before it
  // returns. The event is a manual-reset one and starts unsignalled.
  HeldFile held = {path_, CreateEventA(nullptr, TRUE, FALSE, nullptr)};
  HANDLE t = CreateThread(nullptr, 0, HoldOpen, &held, 0, nullptr);
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(WaitForSingleObject(held.opened, 10000), WAIT_OBJECT_0);
  // Starts once the reader is known to have the file open, so the growing rewrite meets the held
  // file and must still succeed.
  EXPECT_EQ(SetCfgItem(path_.c_str(), "S", "K", "12345"), 0);
  EXPECT_EQ(SetCfgItem(path_.c_str(), "S", "NEW", "v"), 0);
  ASSERT_EQ(WaitForSingleObject(t, 10000), WAIT_OBJECT_0);
  CloseHandle(t);
  CloseHandle(held.opened);
  EXPECT_EQ(testkit::ReadFile(path_), Lines({"[S]", "K=12345", "NEW=v", "[T]"}));
  EXPECT_EQ(Files(), std::set<std::string>{"t.ini"});
}

// Both families of calls take turns on one file, so a layout that one writes and the other cannot
// read shows up here. The default "" makes a key that the profile call misses come back empty and
// fail the comparison.
TEST_F(CfgFileTest, ProfileCallsReadAndWriteTheSameFiles) {
  ASSERT_TRUE(testkit::WriteFile(path_, Lines({"[COMM]", "HOST_IP=1", "[TERMINF]", "LOG_LEVEL=INFO"})));
  char buf[256] = "";
  // Written by SetCfgItem (growing and inserting), read by the profile call.
  ASSERT_EQ(SetCfgItem(path_.c_str(), "COMM", "HOST_IP", "192.168.10.20"), 0);
  ASSERT_EQ(SetCfgItem(path_.c_str(), "COMM", "MERCHANT", "测试商户乕乚"), 0);
  GetPrivateProfileStringA("COMM", "HOST_IP", "", buf, sizeof buf, path_.c_str());
  EXPECT_STREQ(buf, "192.168.10.20");
  GetPrivateProfileStringA("COMM", "MERCHANT", "", buf, sizeof buf, path_.c_str());
  EXPECT_STREQ(buf, "测试商户乕乚");

  // A key missing from the last section: the profile write adds it, GetCfgItem reads it.
  EXPECT_EQ(SetCfgItem(path_.c_str(), "TERMINF", "FREQUENCY", "60"), -3);
  ASSERT_EQ(WriteCfgProfileString(path_.c_str(), "TERMINF", "FREQUENCY", "60"), 0);
  ASSERT_TRUE(WritePrivateProfileStringA("TERMINF", "TITLE", "收银台", path_.c_str()));
  int rc = 1;
  EXPECT_EQ(Get("TERMINF", "FREQUENCY", &rc), "60");
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(Get("TERMINF", "TITLE", &rc), "收银台");
  EXPECT_EQ(rc, 0);
  // The two profile writes above rewrote the file, and a value in another section has to come
  // through unchanged.
  EXPECT_EQ(Get("COMM", "MERCHANT", &rc), "测试商户乕乚");

  // And SetCfgItem after a profile write is seen by the next profile read.
  ASSERT_EQ(SetCfgItem(path_.c_str(), "TERMINF", "FREQUENCY", "90"), 0);
  GetPrivateProfileStringA("TERMINF", "FREQUENCY", "", buf, sizeof buf, path_.c_str());
  EXPECT_STREQ(buf, "90");
}

// The service (LocalSystem) and the cashier's account rewrite the same files, so the write lock
// must be one that every signed-in account may wait on and release, not its creator's alone.
TEST_F(CfgFileTest, WriteLockAdmitsEveryAccount) {
  ASSERT_TRUE(testkit::WriteFile(path_, Lines({"[S]", "K=1", "[T]"})));
  ASSERT_EQ(SetCfgItem(path_.c_str(), "S", "K", "2"), 0);  // the lock exists from here on
  // READ_CONTROL is enough to read the access list. The name must match the one SetCfgItem uses,
  // and "Global\" makes it one object for all sessions, services included.
  HANDLE m = OpenMutexA(READ_CONTROL, FALSE, "Global\\KivoSettingsWrite");
  ASSERT_NE(m, nullptr);
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR sd = nullptr;
  ASSERT_EQ(GetSecurityInfo(m, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr, &sd),
            (DWORD)ERROR_SUCCESS);
  ASSERT_NE(dacl, nullptr) << "a null DACL would admit anyone with any right";
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID users = nullptr;
  ASSERT_TRUE(AllocateAndInitializeSid(&nt, 1, SECURITY_AUTHENTICATED_USER_RID, 0, 0, 0, 0, 0, 0, 0, &users));
  // Both rights have to stand in the same entry; one that grants just waiting or just modifying
  // does not count as admission.
  const DWORD kUse = SYNCHRONIZE | MUTEX_MODIFY_STATE;
  bool admitted = false;
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    ACCESS_ALLOWED_ACE* ace = nullptr;
    if (!GetAce(dacl, i, (void**)&ace) || ace->Header.AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
    // The entry must name the authenticated users group itself. Access granted through another
    // group, such as everyone, would not satisfy this test.
    if (EqualSid(&ace->SidStart, users) && (ace->Mask & kUse) == kUse) admitted = true;
  }
  EXPECT_TRUE(admitted) << "signed-in accounts may not wait on and release the lock";
  // Each block goes back through its own routine. The access list lies inside the descriptor, so
  // it gets no release of its own and must not be used after LocalFree.
  FreeSid(users);
  LocalFree(sd);
  CloseHandle(m);
}

// Every process reads the settings without the write lock, so a profile write must never show
// them a file cut short: the system call rewrites its file in place, from empty.
struct Watcher {
  std::string path;
  // The length every read must return. It stays valid because the test swaps one digit for another
  // and so never changes the file's size.
  size_t size;
  // Set by the test and polled by the watcher; volatile makes the loop read it afresh each time.
  volatile LONG stop;
  LONG reads;
  LONG shortReads;
};

DWORD WINAPI WatchSize(void* arg) {
  Watcher* w = (Watcher*)arg;
  while (!w->stop) {
    FILE* f = fopen(w->path.c_str(), "rb");
    if (!f) continue;  // the replace itself may refuse an open for a moment
    char buf[512];
    // One call takes in the whole file as long as the text is under 512 bytes; a longer test text
    // would make every read count as wrong.
    size_t n = fread(buf, 1, sizeof buf, f);
    fclose(f);
    InterlockedIncrement(&w->reads);
    // Counts any length that differs, including 0 from a file caught just after it was emptied.
    if (n != w->size) InterlockedIncrement(&w->shortReads);
    Sleep(1);  // a reader holding the file without a break would block every replace
  }
  return 0;
}

TEST_F(CfgFileTest, ProfileWriteNeverShowsAReaderAShortFile) {
  const std::string text = Lines({"[COMM]", "HOST_IP=10.0.0.1", "[TERMINF]", "FREQUENCY=1", "LOG_LEVEL=INFO"});
  ASSERT_TRUE(testkit::WriteFile(path_, text));
  Watcher w = {path_, text.size(), 0, 0, 0};
  HANDLE t = CreateThread(nullptr, 0, WatchSize, &w, 0, nullptr);
  ASSERT_NE(t, nullptr);
  int failed = 0;
  // Goes on until there have been at least 300 writes and 300 reads, so a slow watcher cannot let
  // the test pass on a handful of reads; the break below ends it if the reads never come.
  for (int i = 0; i < 300 || w.reads < 300; ++i) {
    if (WriteCfgProfileString(path_.c_str(), "TERMINF", "FREQUENCY", i % 2 ? "1" : "2") != 0) ++failed;
    if (i > 20000) break;
  }
  // Must precede the wait, since the watcher loops until it sees this; its counters are final once
  // the thread has ended.
  w.stop = 1;
  ASSERT_EQ(WaitForSingleObject(t, 10000), WAIT_OBJECT_0);
  CloseHandle(t);
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(w.shortReads, 0) << "of " << w.reads << " reads";
  EXPECT_EQ(Files(), std::set<std::string>{"t.ini"});
  int rc = 1;
  EXPECT_EQ(Get("TERMINF", "LOG_LEVEL", &rc), "INFO");
}

// The parent folders do not exist, so the write has nowhere to put the file and the failure must
// reach the caller as -1.
TEST_F(CfgFileTest, ProfileWriteFailureIsReported) {
  EXPECT_EQ(WriteCfgProfileString((dir_ + "no\\such\\t.ini").c_str(), "S", "K", "v"), -1);
}

// Blanks are spaces here, and tabs stay, which matches the TABKEY case of the read table. Spaces
// and line ends may alternate at the end of the text: " \r\n \n" is stripped down to nothing.
TEST(TrimLine, StripsBlanksAndLineEndsOnly) {
  struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"  a b  \r\n", "a b"}, {"\ta\t", "\ta\t"}, {"   ", ""}, {"", ""}, {"x\r", "x"}, {" \r\n \n", ""},
  };
  for (auto& c : cases) {
    // TrimLine takes a writable buffer, so the literal is copied first; the check uses the
    // returned pointer, as the text may start further in.
    char buf[32];
    snprintf(buf, sizeof buf, "%s", c.in);
    EXPECT_STREQ(TrimLine(buf), c.out) << "[" << c.in << "]";
  }
}

}  // namespace
