// CStdioFile in text mode: CR LF on disk, lines without their end in memory, long lines, the
// open modes, and the failures.
#include <gtest/gtest.h>

#include <string>

#include "CStdioFile.h"
#include "testkit.h"

namespace {

// Writes files through CStdioFile in scratch folders and checks the raw bytes on disk, then reads
// lines back and checks what memory holds. The second test reuses one object for several files,
// which works only because each successful open is closed before the next, and ends with the opens
// that must fail.
TEST(CStdioFile, WritesCrLfAndReadsLines) {
  std::string path = testkit::ScratchPath("lines.txt");
  {
    // The inner scope closes the file, so the raw read below sees everything written.
    CStdioFile f;
    ASSERT_TRUE(f.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite | CFile::typeText));
    EXPECT_TRUE(f.WriteString("第一行\n"));
    EXPECT_TRUE(f.WriteString("second\n\nlast"));
  }
  EXPECT_EQ(testkit::ReadFile(path), "第一行\r\nsecond\r\n\r\nlast");

  CStdioFile f;
  ASSERT_TRUE(f.Open(path.c_str(), CFile::modeRead));
  CString line;
  const char* want[] = {"第一行", "second", "", "last"};
  for (const char* w : want) {
    ASSERT_TRUE(f.ReadString(line));
    EXPECT_STREQ(line, w);
  }
  EXPECT_FALSE(f.ReadString(line));
  EXPECT_TRUE(line.IsEmpty());
  // The Chinese characters take two bytes each here: 6 + 2, 6 + 2, 2 for the empty line and 4 for
  // "last" make 22.
  EXPECT_EQ(f.GetLength(), 22) << "bytes on disk, CR LF counted";
  f.SeekToBegin();
  char buf[5];
  ASSERT_NE(f.ReadString(buf, sizeof buf), nullptr);
  EXPECT_STREQ(buf, "第一") << "max - 1 bytes";
  // The first call took four bytes, leaving two for the last character plus the line end: three
  // bytes, which fit beside the terminator.
  ASSERT_NE(f.ReadString(buf, sizeof buf), nullptr);
  EXPECT_STREQ(buf, "行\n") << "the line end is kept when it fits";
  EXPECT_EQ(f.ReadString(buf, 0), nullptr);
}

TEST(CStdioFile, LongLinesAndOpenModes) {
  std::string path = testkit::ScratchPath("long.txt");
  std::string longLine(6000, 'x');
  testkit::WriteFile(path, longLine + "\r\nend\r\n");
  CStdioFile f;
  ASSERT_TRUE(f.Open(path.c_str(), CFile::modeRead | CFile::typeText));
  EXPECT_FALSE(f.Open(path.c_str(), CFile::modeRead)) << "one file per object";
  CString line;
  ASSERT_TRUE(f.ReadString(line));
  EXPECT_EQ(line.GetLength(), 6000);
  ASSERT_TRUE(f.ReadString(line));
  EXPECT_STREQ(line, "end");
  f.Close();

  // Keeping the content and appending at its end.
  ASSERT_TRUE(f.Open(path.c_str(), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite));
  // modeNoTruncate keeps the content but the text must land after it, hence the seek before
  // writing.
  f.SeekToEnd();
  f.WriteString("more\n");
  f.Close();
  EXPECT_EQ(testkit::ReadFile(path), longLine + "\r\nend\r\nmore\r\n");

  std::string fresh = testkit::ScratchPath("fresh.bin");
  ASSERT_TRUE(f.Open(fresh.c_str(), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeReadWrite |
                                        CFile::typeBinary));
  // With typeBinary the line end stays a single byte, so the file holds exactly three.
  f.WriteString("a\nb");
  f.Close();
  EXPECT_EQ(testkit::ReadFile(fresh), "a\nb");

  EXPECT_FALSE(f.Open(testkit::ScratchPath("missing.txt").c_str(), CFile::modeRead));
  EXPECT_FALSE(f.Open(testkit::ScratchPath("missing.txt").c_str(), CFile::modeWrite)) << "no modeCreate";
  EXPECT_FALSE(f.Open(nullptr, CFile::modeRead));
  EXPECT_FALSE(f.ReadString(line));
  EXPECT_FALSE(f.WriteString("x"));
  // The failed opens leave the object without a file, so reading and writing return false and the
  // length is -1.
  EXPECT_EQ(f.GetLength(), -1);
}

}  // namespace
