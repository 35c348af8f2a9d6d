// The zip layer: the entry-path rule, extraction of stored, deflated, UTF-8-named and folder
// entries, and the archives it refuses (unsafe paths, damage, error pages).
#include <gtest/gtest.h>
#include <windows.h>

#include "ZipArchive.h"
#include "ZipPath.h"
#include "testkit.h"
#include "zipmaker.h"

using testkit::MakeZip;
using testkit::ZipItem;

namespace {

// Parts are resolved one by one: in "a/../b" the ".." drops "a" and leaves "b", while in
// "a/../../x" the second ".." has nothing left to drop and the path escapes. Both slashes separate
// parts, even when mixed. Device names match without regard to case or extension, so "sub/Nul.txt"
// is refused, but "console.txt" is a different name and passes. A trailing dot is refused because
// Windows drops it, which would turn "syncwell.dll." into "syncwell.dll".
TEST(ZipPath, KeepsPathsInsideTheFolder) {
  // A null path marks a refused name, for which the outputs are not compared; dir is 1 for a name
  // that ends in a separator.
  struct {
    const char* name;
    int result;
    const char* path;
    int dir;
  } cases[] = {
      {"a.txt", ZIP_PATH_OK, "a.txt", 0},
      {"sub/b.txt", ZIP_PATH_OK, "sub\\b.txt", 0},
      {"sub\\b.txt", ZIP_PATH_OK, "sub\\b.txt", 0},
      {"a/./b//c", ZIP_PATH_OK, "a\\b\\c", 0},
      {"a/../b", ZIP_PATH_OK, "b", 0},
      {"folder/", ZIP_PATH_OK, "folder", 1},
      {"\x95\x5c.txt", ZIP_PATH_OK, "\x95\x5c.txt", 0},  // a GBK trail byte that looks like "\"
      {"\xed:x", ZIP_PATH_COLON, nullptr, 0},              // no trail byte: the colon stands
      {"a\xed/../../x", ZIP_PATH_ESCAPES, nullptr, 0},
      {"", ZIP_PATH_EMPTY, nullptr, 0},
      {"./", ZIP_PATH_EMPTY, nullptr, 0},
      {"/x", ZIP_PATH_ABSOLUTE, nullptr, 0},
      {"\\x", ZIP_PATH_ABSOLUTE, nullptr, 0},
      {"\\\\server\\share\\x", ZIP_PATH_ABSOLUTE, nullptr, 0},
      {"C:\\x", ZIP_PATH_COLON, nullptr, 0},
      {"x:y", ZIP_PATH_COLON, nullptr, 0},
      {"../x", ZIP_PATH_ESCAPES, nullptr, 0},
      {"a/../../x", ZIP_PATH_ESCAPES, nullptr, 0},
      {"a/..\\..\\x", ZIP_PATH_ESCAPES, nullptr, 0},
      {"con", ZIP_PATH_DEVICE, nullptr, 0},
      {"sub/Nul.txt", ZIP_PATH_DEVICE, nullptr, 0},
      {"COM1", ZIP_PATH_DEVICE, nullptr, 0},
      {"console.txt", ZIP_PATH_OK, "console.txt", 0},
      {"syncwell.dll.", ZIP_PATH_BAD_CHAR, nullptr, 0},
      {"a/.../b", ZIP_PATH_BAD_CHAR, nullptr, 0},
      {"a?b", ZIP_PATH_BAD_CHAR, nullptr, 0},
      {"a\tb", ZIP_PATH_BAD_CHAR, nullptr, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both outputs start with values no row expects, so a success that fails to write them is
    // caught.
    char out[64] = "unchanged";
    int dir = -1;
    EXPECT_EQ(ZipSafePath(c.name, out, sizeof out, &dir), c.result);
    if (c.path) {
      EXPECT_STREQ(out, c.path);
      EXPECT_EQ(dir, c.dir);
    }
  }
  // "abcd" needs five bytes with its terminator, one more than the buffer has. The directory
  // output is optional and may be null.
  char small[4];
  EXPECT_EQ(ZipSafePath("abcd", small, sizeof small, nullptr), ZIP_PATH_TOO_LONG);
}

class ZipFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testkit::ScratchDir();
    out_ = dir_ + "out\\";
    CreateDirectoryA(out_.c_str(), NULL);
  }
  // A file of the same name is replaced, which lets the loops reuse one archive name for each
  // case.
  std::string Zip(const std::string& name, const std::string& bytes) {
    std::string path = dir_ + name;
    testkit::WriteFile(path, bytes);
    return path;
  }
  // Every file below out\, "rel=content" lines, sorted.
  std::string Tree() { return testkit::ReadTree(out_); }
  std::string dir_, out_;
};

TEST_F(ZipFiles, ExtractsEveryKindOfEntryInIndexOrder) {
  std::string big(300000, 'z');
  std::vector<ZipItem> items = {
      {"a.txt", "alpha\r\n", true},
      {"sub/b.txt", "beta", false},
      {"empty/", "", false},
      {"\xe4\xb8\xad\xe6\x96\x87.txt", "utf8 name", true, true},  // "中文.txt" as UTF-8
      {"sub/deep/big.bin", big, true},
  };
  std::string path = Zip("p.zip", MakeZip(items, "package 2.0"));
  CZipArchive zip;
  ASSERT_TRUE(zip.Open(path.c_str())) << zip.LastError();
  std::string comment;
  ASSERT_TRUE(zip.GetGlobalComment(comment));
  EXPECT_EQ(comment, "package 2.0");
  ASSERT_EQ(zip.GetNoEntries(), 5);
  // The path comes back in its checked form, with the archive's "/" turned into a backslash.
  EXPECT_EQ(zip.GetEntryPath(1), "sub\\b.txt");
  EXPECT_TRUE(zip.IsDirectory(2));
  // The entry name was given as UTF-8 bytes but must come back equal to the plain literal, which
  // also names the extracted file below.
  EXPECT_EQ(zip.GetEntryPath(3), "中文.txt");
  for (int i = 0; i < zip.GetNoEntries(); ++i) EXPECT_TRUE(zip.ExtractFile(i, out_.c_str())) << zip.LastError();
  EXPECT_EQ(testkit::ReadFile(out_ + "a.txt"), "alpha\r\n");
  EXPECT_EQ(testkit::ReadFile(out_ + "sub\\b.txt"), "beta");
  EXPECT_EQ(GetFileAttributesA((out_ + "empty").c_str()) & FILE_ATTRIBUTE_DIRECTORY, (DWORD)FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(testkit::ReadFile(out_ + "中文.txt"), "utf8 name");
  EXPECT_EQ(testkit::ReadFile(out_ + "sub\\deep\\big.bin"), big);
  // Valid indexes run from 0 to 4, so 5 is the first one past the end and must fail.
  EXPECT_FALSE(zip.ExtractFile(5, out_.c_str()));
}

// The bad entry comes last, behind two good ones, to show that Open checks every name before
// anything can be extracted. After the refusal the object acts as if it had no entries, so even
// index 0 fails.
TEST_F(ZipFiles, AnUnsafeEntryAnywhereRefusesTheWholeArchive) {
  for (const char* bad : {"../x", "a/../../x", "C:\\x", "/x", "x:y", "sub/con"}) {
    SCOPED_TRACE(bad);
    std::string path = Zip("bad.zip", MakeZip({{"a.txt", "a"}, {"b.txt", "b"}, {bad, "evil"}}));
    CZipArchive zip;
    EXPECT_FALSE(zip.Open(path.c_str()));
    // Entries are numbered from 0 in the message, so the third one is "entry 2".
    EXPECT_NE(std::string(zip.LastError()).find("entry 2"), std::string::npos) << zip.LastError();
    EXPECT_EQ(zip.GetNoEntries(), 0);
    EXPECT_FALSE(zip.ExtractFile(0, out_.c_str()));
  }
  // Checked after all the cases: not even the harmless a.txt may have been written.
  EXPECT_EQ(Tree(), "");
}

TEST_F(ZipFiles, ADamagedEntryFailsAndLeavesNoFile) {
  // Only the second entry is damaged, so the ones on either side show that the failure stays with
  // that entry.
  std::string path = Zip("crc.zip", MakeZip({{"one.txt", "1"}, {"two.txt", "second entry", true, false, true},
                                             {"three.txt", "3"}}));
  CZipArchive zip;
  // Opening succeeds because the damage shows only when the entry's data is read and its CRC
  // compared.
  ASSERT_TRUE(zip.Open(path.c_str()));
  EXPECT_TRUE(zip.ExtractFile(0, out_.c_str()));
  EXPECT_FALSE(zip.ExtractFile(1, out_.c_str()));
  EXPECT_NE(std::string(zip.LastError()).find("CRC"), std::string::npos) << zip.LastError();
  // The output file must be gone after the failure, or a caller could take the damaged data for a
  // good file.
  EXPECT_FALSE(testkit::Exists(out_ + "two.txt"));
  EXPECT_TRUE(zip.ExtractFile(2, out_.c_str())) << "the archive stays usable";
}

// Each case must fail in Open and leave an entry count of 0, so a loop over the entries does
// nothing.
TEST_F(ZipFiles, FilesThatAreNoArchive) {
  struct {
    const char* name;
    std::string bytes;
    bool opens;
  } cases[] = {
      {"error page", "<html><body>404 Not Found</body></html>", false},
      {"empty file", "", false},
      {"cut archive", MakeZip({{"a.txt", "aaaa"}}).substr(0, 40), false},
      {"no entries", MakeZip({}), false},  // minizip finds no end record at offset 0
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = Zip("x.zip", c.bytes);
    CZipArchive zip;
    EXPECT_EQ(zip.Open(path.c_str()), c.opens) << zip.LastError();
    EXPECT_EQ(zip.GetNoEntries(), 0);
  }
  CZipArchive zip;
  EXPECT_FALSE(zip.Open((dir_ + "missing.zip").c_str()));
}

TEST_F(ZipFiles, AStoppedExtractionLeavesNoFile) {
  std::string path = Zip("big.zip", MakeZip({{"big.bin", std::string(2000000, 'q')}}));
  CZipArchive zip;
  ASSERT_TRUE(zip.Open(path.c_str()));
  // Zero means stop and 1 means carry on. The flag is already zero when the extraction begins, so
  // the call fails without another thread having to change it.
  volatile int status = 0;
  // The archive keeps the pointer and not the value, so the variable must outlive the extractions
  // that use it.
  zip.SetStopFlag(&status);
  EXPECT_FALSE(zip.ExtractFile(0, out_.c_str()));
  EXPECT_FALSE(testkit::Exists(out_ + "big.bin"));
  // Changing the variable is enough: the next call reads it through the stored pointer, and the
  // same entry now extracts from its start.
  status = 1;
  EXPECT_TRUE(zip.ExtractFile(0, out_.c_str()));
}

}  // namespace
