// Fixed-record files: reads and the result-code table of pfwrite on records holding CR, LF and
// Ctrl-Z bytes (so any text-mode I/O shows), and an in-place replacement in a full-size journal.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "EngineRecords.h"  // the cross-module records compile with their layout checks
#include "RecordFile.h"
#include "TradeRecords.h"
#include "testkit.h"

namespace {

// Record i of the given size; every record starts with CR, LF, Ctrl-Z and NUL.
std::string Rec(int i, int size) {
  std::string r(size, '\0');
  // Byte j is (31i + 7j + 1) mod 256, so byte 4 of record 1 is 31 + 28 + 1 = 60. Neighbouring
  // records differ in every byte outside the fixed ones, so a read or write one record off shows.
  for (int j = 0; j < size; ++j) r[j] = (char)((i * 31 + j * 7 + 1) & 0xFF);
  const char special[] = {0x0D, 0x0A, 0x1A, 0x00};
  for (int j = 0; j < 4 && j < size; ++j) r[j] = special[j];
  // A second Ctrl-Z in the middle, at offset 8 of 16, where a text-mode read would take it for the
  // end of the file. The size test keeps it clear of the first four bytes.
  if (size > 8) r[size / 2] = 0x1A;
  return r;
}

// Both ends are included and numbering starts at 1, like the index of pfread and pfwrite: Recs(1,
// 3, 16) is 48 bytes with record 2 at offset 16.
std::string Recs(int from, int to, int size) {
  std::string s;
  for (int i = from; i <= to; ++i) s += Rec(i, size);
  return s;
}

const int kSize = 16;

class RecordFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testkit::ScratchDir();
    path_ = dir_ + "tradelog";
    // A replacement must not leave anything in the current directory.
    GetCurrentDirectoryA(sizeof oldCwd_, oldCwd_);
    // A file created under a relative name would now land in the scratch folder, where TearDown
    // looks for testtmp.dat after each test. The current directory belongs to the whole process,
    // so it is put back afterwards.
    SetCurrentDirectoryA(dir_.c_str());
  }
  void TearDown() override {
    EXPECT_FALSE(testkit::Exists(dir_ + "testtmp.dat"));
    SetCurrentDirectoryA(oldCwd_);
  }
  // The buffer starts as '#' so that a test can tell an untouched buffer from one that was filled
  // or zeroed.
  std::string Read(int index, int* rc, int size = kSize) {
    std::string out(size, '#');
    *rc = pfread(path_.c_str(), index, &out[0], size);
    return out;
  }

  std::string dir_, path_;
  char oldCwd_[MAX_PATH] = {0};
};

TEST_F(RecordFile, ReadTable) {
  // Three whole records and five bytes: record 4 would start at offset 48, but the file ends at
  // 53. Such a read gives -4 and leaves the buffer alone, while index 0 or below succeeds with a
  // zeroed record.
  ASSERT_TRUE(testkit::WriteFile(path_, Recs(1, 3, kSize) + std::string(5, 0x1A)));
  struct Case {
    int index;
    int rc;
    std::string out;
  };
  const Case cases[] = {
      {1, 0, Rec(1, kSize)},
      {2, 0, Rec(2, kSize)},
      {3, 0, Rec(3, kSize)},
      {4, -4, std::string(kSize, '#')},  // only a partial record there
      {5, -4, std::string(kSize, '#')},
      {1000000, -4, std::string(kSize, '#')},
      {0, 0, std::string(kSize, '\0')},
      {-3, 0, std::string(kSize, '\0')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    int rc = 99;
    std::string out = Read(c.index, &rc);
    EXPECT_EQ(rc, c.rc);
    EXPECT_EQ(testkit::Hex(out), testkit::Hex(c.out));
  }
}

TEST_F(RecordFile, ReadRefusesSizesOutsideTheWorkBuffer) {
  ASSERT_TRUE(testkit::WriteFile(path_, Recs(1, 2, REC_MAX_SIZE)));
  int rc = 99;
  EXPECT_EQ(Read(2, &rc, REC_MAX_SIZE), Rec(2, REC_MAX_SIZE));
  EXPECT_EQ(rc, 0);
  for (int size : {REC_MAX_SIZE + 1, 0, -1}) {
    SCOPED_TRACE(size);
    // Eight bytes more than the largest size, so that reading one byte too many would show in the
    // '#' fill and not overrun the string.
    std::string out(REC_MAX_SIZE + 8, '#');
    EXPECT_EQ(pfread(path_.c_str(), 1, &out[0], size), -3);
    EXPECT_EQ(out, std::string(REC_MAX_SIZE + 8, '#'));
  }
  std::string out(kSize, '#');
  EXPECT_EQ(pfread((dir_ + "missing").c_str(), 1, &out[0], kSize), -1);
  // Index 0 needs no record, but the file must still open: the missing file is reported before the
  // zeroed record is given.
  EXPECT_EQ(pfread((dir_ + "missing").c_str(), 0, &out[0], kSize), -1);
}

TEST_F(RecordFile, AppendCreatesTheFileAndAddsWholeRecords) {
  // Index 0 means append, and this is the only index that creates the file or makes it longer. A
  // missing folder is not created and gives 2.
  EXPECT_EQ(pfwrite(path_.c_str(), 0, Rec(1, kSize).data(), kSize), 0);
  EXPECT_EQ(testkit::ReadFile(path_), Rec(1, kSize));
  EXPECT_EQ(pfwrite(path_.c_str(), 0, Rec(2, kSize).data(), kSize), 0);
  EXPECT_EQ(testkit::ReadFile(path_), Recs(1, 2, kSize));
  EXPECT_EQ(pfwrite((dir_ + "nofolder\\tradelog").c_str(), 0, Rec(1, kSize).data(), kSize), 2);
}

TEST_F(RecordFile, ReplaceResultTable) {
  const std::string fixture = Recs(1, 3, kSize);
  const std::string fresh = Rec(77, kSize);
  struct Case {
    int index;
    int size;
    int rc;
    std::string after;
  };
  // A positive index only replaces. With three records, index 4 gives 4 and is not taken as an
  // append; 5 and above give 5. A negative index gives 1 and a bad size gives 2, all with the file
  // unchanged.
  const Case cases[] = {
      {1, kSize, 0, fresh + Recs(2, 3, kSize)},
      {2, kSize, 0, Rec(1, kSize) + fresh + Rec(3, kSize)},
      {3, kSize, 0, Recs(1, 2, kSize) + fresh},
      {4, kSize, 4, fixture},  // exactly index - 1 records
      {5, kSize, 5, fixture},  // two or more beyond the end
      {9, kSize, 5, fixture},
      {-1, kSize, 1, fixture},
      {2, -1, 2, fixture},
      {2, 0, 2, fixture},
      {2, REC_MAX_SIZE + 1, 2, fixture},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "index " << c.index << " size " << c.size);
    // Written afresh for each case, because the successful ones change it.
    ASSERT_TRUE(testkit::WriteFile(path_, fixture));
    // fresh holds only sixteen bytes, so the REC_MAX_SIZE + 1 case depends on the size being
    // refused before the data is read.
    EXPECT_EQ(pfwrite(path_.c_str(), c.index, fresh.data(), c.size), c.rc);
    EXPECT_EQ(testkit::Hex(testkit::ReadFile(path_)), testkit::Hex(c.after));
  }
}

TEST_F(RecordFile, ReplaceOnMissingOrShortFiles) {
  const std::string fresh = Rec(5, kSize);
  // A missing file has no records: record 1 is the next one (4), later ones are beyond (5).
  EXPECT_EQ(pfwrite(path_.c_str(), 1, fresh.data(), kSize), 4);
  EXPECT_EQ(pfwrite(path_.c_str(), 2, fresh.data(), kSize), 5);
  EXPECT_FALSE(testkit::Exists(path_));

  ASSERT_TRUE(testkit::WriteFile(path_, ""));
  // An empty file counts like a missing one, and the refused write must not make it longer.
  EXPECT_EQ(pfwrite(path_.c_str(), 1, fresh.data(), kSize), 4);
  EXPECT_EQ(testkit::FileSize(path_), 0);

  // A partial trailing record is not a record, and it is kept by a replacement.
  const std::string tail("\x0D\x0A\x1A\x00\x7F", 5);
  ASSERT_TRUE(testkit::WriteFile(path_, Recs(1, 3, kSize) + tail));
  EXPECT_EQ(pfwrite(path_.c_str(), 4, fresh.data(), kSize), 4);
  EXPECT_EQ(pfwrite(path_.c_str(), 2, fresh.data(), kSize), 0);
  EXPECT_EQ(testkit::Hex(testkit::ReadFile(path_)), testkit::Hex(Rec(1, kSize) + fresh + Rec(3, kSize) + tail));
}

TEST_F(RecordFile, ReplaceInAFileThatCannotBeWrittenIsSix) {
  const std::string fixture = Recs(1, 3, kSize);
  ASSERT_TRUE(testkit::WriteFile(path_, fixture));
  // Held open without write sharing, as another program holding the journal would.
  HANDLE h = CreateFileA(path_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // The holder shares reading but not writing, so the records can be counted but not replaced.
  // That is why index 4 on the next line still gets its usual 4 and not 6.
  EXPECT_EQ(pfwrite(path_.c_str(), 2, Rec(9, kSize).data(), kSize), 6);
  EXPECT_EQ(pfwrite(path_.c_str(), 4, Rec(9, kSize).data(), kSize), 4);
  CloseHandle(h);
  EXPECT_EQ(testkit::ReadFile(path_), fixture);
}

TEST_F(RecordFile, ClearFileEmptiesOrCreates) {
  ASSERT_TRUE(testkit::WriteFile(path_, Recs(1, 3, kSize)));
  // An existing file stays in place with length 0 and a missing one is created; only a path that
  // cannot be opened gives 1.
  EXPECT_EQ(ClearFile(path_.c_str()), 0);
  EXPECT_EQ(testkit::FileSize(path_), 0);
  EXPECT_EQ(ClearFile((dir_ + "new").c_str()), 0);
  EXPECT_TRUE(testkit::Exists(dir_ + "new"));
  EXPECT_EQ(ClearFile((dir_ + "nofolder\\x").c_str()), 1);
}

// Fetches the file index, which stays the same while a file is rewritten in place but would
// normally change if a new file took its name. Returns false if the file cannot be opened or
// queried.
bool FileId(const std::string& path, BY_HANDLE_FILE_INFORMATION* info) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  bool ok = GetFileInformationByHandle(h, info) != 0;
  CloseHandle(h);
  return ok;
}

TEST_F(RecordFile, ReplacingOneRecordOfABusyDaysJournalChangesOnlyThatRecord) {
  // 9092 * 10000 is 90,920,000 bytes, which fits in the low half of the file size, so the high
  // half is not compared. Record 5000 starts at 4999 * 9092 = 45,450,908.
  const int size = 9092, count = 10000, target = 5000;
  {
    // Binary mode, or each LF in the records would gain a CR and shift everything after it.
    FILE* f = fopen(path_.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    for (int i = 1; i <= count; ++i) ASSERT_EQ(fwrite(Rec(i, size).data(), 1, size, f), (size_t)size);
    ASSERT_EQ(fclose(f), 0);
  }
  BY_HANDLE_FILE_INFORMATION before, after;
  ASSERT_TRUE(FileId(path_, &before));

  // Index -1 is used by no record in the file, and its pattern differs from that of record 5000,
  // so a write that did nothing would show.
  const std::string voided = Rec(-1, size);
  ASSERT_EQ(pfwrite(path_.c_str(), target, voided.data(), size), 0);

  ASSERT_TRUE(FileId(path_, &after));
  EXPECT_EQ(after.nFileIndexHigh, before.nFileIndexHigh);
  EXPECT_EQ(after.nFileIndexLow, before.nFileIndexLow);
  EXPECT_EQ(after.nFileSizeLow, (DWORD)size * count);

  FILE* f = fopen(path_.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::string buf(size, '\0');
  // Mismatches are counted, so a shifted file gives one failure with a total and not thousands of
  // messages.
  int wrong = 0;
  for (int i = 1; i <= count; ++i) {
    ASSERT_EQ(fread(&buf[0], 1, size, f), (size_t)size) << i;
    if (buf != (i == target ? voided : Rec(i, size))) ++wrong;
  }
  // Nothing may follow the last record.
  EXPECT_EQ(fgetc(f), EOF);
  fclose(f);
  EXPECT_EQ(wrong, 0);

  int rc = 99;
  EXPECT_EQ(Read(target, &rc, size), voided);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(Read(count, &rc, size), Rec(count, size));
  EXPECT_EQ(pfwrite(path_.c_str(), count + 1, voided.data(), size), 4);
  // Some 90 MB, so it is not left in the scratch folder.
  DeleteFileA(path_.c_str());
}

}  // namespace
