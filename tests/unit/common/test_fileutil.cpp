// File checks and pair-line appends, and the old trace log and debug dump, which write into
// the current folder: each test here runs with the current folder set to its scratch folder.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "FileUtil.h"
#include "TimeUtil.h"
#include "TraceLog.h"
#include "testkit.h"

namespace {

// Runs the test inside a fresh scratch folder and returns to the previous folder afterwards.
class InScratchFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must come before the folder is changed, as TearDown returns to this path. The current folder
    // belongs to the whole process, so later tests would otherwise run in this scratch folder.
    GetCurrentDirectoryA(sizeof saved_, saved_);
    dir_ = testkit::ScratchDir();
    // Fatal on purpose: if the change failed, files with relative names would land in whatever
    // folder the program was started from.
    ASSERT_TRUE(SetCurrentDirectoryA(dir_.c_str()));
  }
  void TearDown() override { SetCurrentDirectoryA(saved_); }

  // Works out the name from the date at the moment of the call, and not once for the whole test.
  // The buffer holds eight characters and the terminator.
  std::string DayFile() {
    char date[9];
    EXPECT_EQ(GetCurDate(date), 0);
    return dir_ + "log\\log_" + date + ".txt";
  }
  // A file of exactly size bytes (sparse where the file system allows).
  void MakeFileOfSize(const std::string& path, long size) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // Moving the pointer and setting the end there gives the file its length without writing the
    // contents, which keeps the large day file cheap to make.
    SetFilePointer(h, size, nullptr, FILE_BEGIN);
    SetEndOfFile(h);
    CloseHandle(h);
    ASSERT_EQ(testkit::FileSize(path), size);
  }

  std::string dir_;
  char saved_[MAX_PATH];
};

// "[YYYY-MM-DD][hh:mm:ss]\t[TraceLog.cpp] [nnnn] " followed by the message.
void ExpectTraceRecord(const std::string& record, const std::string& message) {
  // The two stamps take 12 + 10 = 22 characters, then come a tab, 15 for "[TraceLog.cpp] " and 7
  // for "[nnnn] ": 45 in all before the message.
  const size_t head = 22 + 1 + 15 + 7;
  // Fatal, because the checks below index up to position 44 and need a record at least that long.
  ASSERT_EQ(record.size(), head + message.size()) << record;
  EXPECT_EQ(record[0], '[');
  EXPECT_EQ(record.substr(11, 2), "][");
  // The name in the record is the logger's own source file, not the path the caller passes, which
  // is why tests calling with "ignored.c" still match.
  EXPECT_EQ(record.substr(22, 16), "\t[TraceLog.cpp] ");
  EXPECT_EQ(record[38], '[');
  for (int i = 39; i < 43; ++i) EXPECT_TRUE(record[i] >= '0' && record[i] <= '9') << record;
  EXPECT_EQ(record.substr(43, 2), "] ");
  EXPECT_EQ(record.substr(head), message);
}

}  // namespace

using FileUtil = InScratchFolder;
using TraceFile = InScratchFolder;

// Zero means that the file exists, so the result must not be used as a plain yes or no. An empty
// file counts as existing; a folder, an empty name and a null give -1.
TEST_F(FileUtil, FileExistsIsZeroOnlyForAnExistingFile) {
  ASSERT_TRUE(testkit::WriteFile(dir_ + "here.txt", "x"));
  ASSERT_TRUE(testkit::WriteFile(dir_ + "empty.txt", ""));
  CreateDirectoryA((dir_ + "sub").c_str(), nullptr);
  EXPECT_EQ(FileExists((dir_ + "here.txt").c_str()), 0);
  EXPECT_EQ(FileExists((dir_ + "empty.txt").c_str()), 0);
  EXPECT_EQ(FileExists("here.txt"), 0);  // relative to the current folder
  EXPECT_EQ(FileExists((dir_ + "missing.txt").c_str()), -1);
  EXPECT_EQ(FileExists((dir_ + "sub").c_str()), -1);
  EXPECT_EQ(FileExists(""), -1);
  EXPECT_EQ(FileExists(nullptr), -1);
}

TEST_F(FileUtil, AppendPairLineCreatesAndAppendsCrLfLines) {
  std::string path = dir_ + "report.txt";
  EXPECT_EQ(AppendPairLine(path.c_str(), "MERCHANT", "123456"), 0);
  EXPECT_EQ(AppendPairLine(path.c_str(), "商户名称", "药房"), 0);
  // A null value counts as success but adds no line. The second half of the test shows that it
  // does not even create the file.
  EXPECT_EQ(AppendPairLine(path.c_str(), "SKIPPED", nullptr), 0);
  EXPECT_EQ(testkit::ReadFile(path), std::string("MERCHANT 123456\r\n") + "商户名称 药房\r\n");

  std::string none = dir_ + "none.txt";
  EXPECT_EQ(AppendPairLine(none.c_str(), "a", nullptr), 0);
  EXPECT_FALSE(testkit::Exists(none));
  EXPECT_EQ(AppendPairLine((dir_ + "nofolder\\x.txt").c_str(), "a", "b"), -1);
}

TEST_F(FileUtil, ShowStatusTextShowsNothing) {
  EXPECT_EQ(ShowStatusText("正在连接主机..."), 0);
  EXPECT_EQ(ShowStatusText(nullptr), 0);
}

// Records follow each other with nothing in between, so the second one can be found only by
// cutting off the length of the first.
TEST_F(TraceFile, WritesOneRecordWithoutLineEnd) {
  CreateDirectoryA("log", nullptr);
  EXPECT_EQ(TraceLog('1', "ignored.c", 12, "amount=%d card=%s", 100, "X"), 0);
  std::string first = testkit::ReadFile(DayFile());
  ExpectTraceRecord(first, "amount=100 card=X");
  // The text contains % signs but no arguments are passed. It must therefore not be used as a
  // format, which would read arguments that are not there.
  EXPECT_EQ(TraceLogAlways("ignored.c", 13, "50% %s %d"), 0);  // text written as it stands
  ExpectTraceRecord(testkit::ReadFile(DayFile()).substr(first.size()), "50% %s %d");
  EXPECT_FALSE(testkit::Exists(dir_ + "ignored.c"));
}

// Level '0' ends before any file is touched, so it succeeds without the log folder, where level
// '1' fails with -1. Neither call creates the folder.
TEST_F(TraceFile, LevelZeroAndMissingFolder) {
  EXPECT_EQ(TraceLog('0', "x", 1, "nothing"), 0);
  EXPECT_EQ(TraceLog('1', "x", 1, "no folder"), -1);
  CreateDirectoryA("log", nullptr);
  EXPECT_EQ(TraceLog('0', "x", 1, "nothing"), 0);
  EXPECT_FALSE(testkit::Exists(DayFile()));
}

// The size is tested before writing and only a larger one stops the record: at exactly 4096 bytes
// it is still written, and the next is dropped. The dropped one also returns 0, so the result does
// not tell whether anything was logged.
TEST_F(TraceFile, LevelTwoStopsAboveFourKilobytes) {
  CreateDirectoryA("log", nullptr);
  MakeFileOfSize(DayFile(), 4096);
  EXPECT_EQ(TraceLog('2', "x", 1, "at the limit"), 0);
  long grown = testkit::FileSize(DayFile());
  EXPECT_GT(grown, 4096);
  EXPECT_EQ(TraceLog('2', "x", 1, "above it"), 0);
  EXPECT_EQ(testkit::FileSize(DayFile()), grown);
  EXPECT_EQ(TraceLog('3', "x", 1, "other levels go on"), 0);
  EXPECT_GT(testkit::FileSize(DayFile()), grown);
}

TEST_F(TraceFile, AnOvergrownDayFileSendsTheRecordToThePathArgument) {
  CreateDirectoryA("log", nullptr);
  // Exactly at the limit the day file still takes one more record. That record pushes it over, and
  // from then on the path argument is used.
  MakeFileOfSize(DayFile(), TRACE_FILE_MAX);
  EXPECT_EQ(TraceLog('1', "other.txt", 1, "still here"), 0);
  long size = testkit::FileSize(DayFile());
  EXPECT_GT(size, TRACE_FILE_MAX);

  ASSERT_TRUE(testkit::WriteFile(dir_ + "other.txt", "old content that goes"));
  EXPECT_EQ(TraceLog('1', "other.txt", 1, "moved %d", 2), 0);
  EXPECT_EQ(testkit::FileSize(DayFile()), size);
  // The whole file is checked as a single record, which proves that the old content was replaced
  // and not appended to.
  ExpectTraceRecord(testkit::ReadFile(dir_ + "other.txt"), "moved 2");
  EXPECT_EQ(TraceLog('1', "", 1, "nowhere"), -1);
  EXPECT_EQ(testkit::FileSize(DayFile()), size);
  DeleteFileA(DayFile().c_str());  // no 20 MB file left behind
}

// The limit includes the terminator, so at most TRACE_MESSAGE_MAX - 1 characters of the message
// remain. The cut is silent and the call still returns 0.
TEST_F(TraceFile, LongMessagesAreCut) {
  CreateDirectoryA("log", nullptr);
  std::string huge(10000, 'm');
  EXPECT_EQ(TraceLog('1', "x", 1, "%s", huge.c_str()), 0);
  ExpectTraceRecord(testkit::ReadFile(DayFile()), std::string(TRACE_MESSAGE_MAX - 1, 'm'));
}

TEST_F(TraceFile, DumpDebugHexAppendsLowerCaseBytes) {
  const unsigned char data[] = {0x0A, 0xFF, 0x00, 0x5C};
  DumpDebugHex(data, 4);
  // A null pointer must not be read even though the length is 3; the header is still written,
  // followed by an empty line.
  DumpDebugHex(nullptr, 3);
  std::string text = testkit::ReadFile(dir_ + ".debug.hex");
  // Each dump has a header of 1 + 22 + 7 + 3 = 33 characters: '^', the stamps, "[debug]" and the
  // line end with a tab. Four bytes at three characters each add 12 and the two closing line ends
  // add 4, so the total is 82.
  ASSERT_EQ(text.size(), 2u * (1 + 22 + 7 + 3) + 12 + 2 * 2);
  EXPECT_EQ(text[0], '^');
  EXPECT_EQ(text.substr(23, 10), "[debug]\r\n\t");
  EXPECT_EQ(text.substr(33, 14), "0a ff 00 5c \r\n");
  // The second dump starts at 33 + 12 + 2 = 47, and its "[debug]" comes 23 characters later, after
  // '^' and the stamps.
  EXPECT_EQ(text.substr(47 + 23), "[debug]\r\n\t\r\n");
}
