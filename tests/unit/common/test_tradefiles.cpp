// The detail files on disk: appends in text mode, the list reader, saving a trade's record twice,
// loading it, and the reconciliation after an upload; a failed rewrite leaves the file whole.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "TradeFiles.h"
#include "testkit.h"

namespace {

// Keys of three trades and their list lines as they lie on disk (CR LF).
std::string Key(int n) { return "123456789012345|12345678|000001|00000" + std::to_string(n); }
std::string ListLine(int n, char flag = '0') {
  return Key(n) + "|123   |2024-03-05 09:08:07|00|000000000750|" + flag + "\n";
}
std::string RecordLine(char state, int n, const std::string& json = "[]") {
  return std::string(1, state) + Key(n) + "|" + json + "\n";
}
std::string Disk(const std::string& text) {
  std::string out;
  for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return out;
}

// Holds a file open the way another reader would, without sharing write or delete access: it
// can then be read but neither appended to nor replaced.
class Held {
 public:
  explicit Held(const std::string& path)
      : h_(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr)) {}
  ~Held() {
    if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
  }
  bool ok() const { return h_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE h_;
};

class TradeFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testkit::ScratchDir();
    list_ = dir_ + "tradelist.dat";
    record_ = dir_ + "traderecord.txt";
  }
  void TearDown() override {
    EXPECT_FALSE(testkit::Exists(list_ + ".tmp"));
    EXPECT_FALSE(testkit::Exists(record_ + ".tmp"));
  }
  std::string dir_, list_, record_;
};

TEST_F(TradeFiles, AppendWritesCrLfAndCreates) {
  ASSERT_EQ(AppendTextLine(list_.c_str(), ListLine(1).c_str()), 0);
  ASSERT_EQ(AppendTextLine(list_.c_str(), ListLine(2).c_str()), 0);
  EXPECT_EQ(testkit::ReadFile(list_), Disk(ListLine(1) + ListLine(2)));
  EXPECT_EQ(testkit::FileSize(list_), 2 * 85);
  EXPECT_EQ(AppendTextLine((dir_ + "missing\\tradelist.dat").c_str(), ListLine(1).c_str()), -1);
}

TEST_F(TradeFiles, ListKeepsOnlyLinesWithEightBars) {
  const std::string seven = Key(4) + "|123   |2024-03-05 09:08:07|00|000000000750\n";
  const std::string nine = Key(5) + "|123   |2024-03-05 09:08:07|00|000000000750|0|x\n";
  ASSERT_TRUE(testkit::WriteFile(list_, Disk(ListLine(1) + seven + ListLine(2, '1') + nine + "\n" + ListLine(3))));
  std::vector<std::string> lines;
  ASSERT_EQ(LoadTradeList(list_.c_str(), &lines), 0);
  EXPECT_EQ(lines, (std::vector<std::string>{ListLine(1), ListLine(2, '1'), ListLine(3)}));
  EXPECT_EQ(LoadTradeList((dir_ + "none.dat").c_str(), &lines), -1);
}

TEST_F(TradeFiles, SavingTwiceKeepsOneLinePerKey) {
  const std::string other = RecordLine('1', 2, "[{\"code\":\"D02\"}]");
  const std::string fiveBars = RecordLine('0', 3, "[\"x\"]|");
  // First save of a "to fill" trade appends; the file is created.
  ASSERT_EQ(SaveTradeRecord(record_.c_str(), Key(1).c_str(), "[\"v1\"]", 0), 0);
  ASSERT_TRUE(testkit::WriteFile(record_, testkit::ReadFile(record_) + Disk(other + fiveBars)));
  // The record was uploaded meanwhile: saving again replaces it and it waits again.
  std::string uploaded = testkit::ReadFile(record_);
  uploaded[0] = '1';
  ASSERT_TRUE(testkit::WriteFile(record_, uploaded));
  ASSERT_EQ(SaveTradeRecord(record_.c_str(), Key(1).c_str(), "[\"v2\"]", 1), 0);
  EXPECT_EQ(testkit::ReadFile(record_), Disk(RecordLine('0', 1, "[\"v2\"]") + other));
  ASSERT_EQ(SaveTradeRecord(record_.c_str(), Key(1).c_str(), "[\"v3\"]", 1), 0);
  EXPECT_EQ(testkit::ReadFile(record_), Disk(RecordLine('0', 1, "[\"v3\"]") + other));
  // "Filled" but its line is gone: the replace appends it instead of losing it.
  ASSERT_EQ(SaveTradeRecord(record_.c_str(), Key(4).c_str(), "[\"v4\"]", 1), 0);
  EXPECT_EQ(testkit::ReadFile(record_), Disk(RecordLine('0', 1, "[\"v3\"]") + other + RecordLine('0', 4, "[\"v4\"]")));
  // A duplicate line of a key is merged into one.
  ASSERT_TRUE(testkit::WriteFile(record_, Disk(RecordLine('0', 1) + other + RecordLine('1', 1))));
  ASSERT_EQ(SaveTradeRecord(record_.c_str(), Key(1).c_str(), "[\"v5\"]", 1), 0);
  EXPECT_EQ(testkit::ReadFile(record_), Disk(RecordLine('0', 1, "[\"v5\"]") + other));
}

TEST_F(TradeFiles, FailedSaveChangesNothing) {
  const std::string before = Disk(RecordLine('0', 1) + RecordLine('0', 2));
  ASSERT_TRUE(testkit::WriteFile(record_, before));
  // Bad input writes nothing.
  EXPECT_EQ(SaveTradeRecord(record_.c_str(), Key(1).c_str(), "[\"a|b\"]", 1), -1);
  EXPECT_EQ(SaveTradeRecord(record_.c_str(), "123|45", "[]", 0), -1);
  EXPECT_EQ(testkit::ReadFile(record_), before);
  // A file in use cannot be replaced or appended to: it keeps its old content.
  {
    Held held(record_);
    ASSERT_TRUE(held.ok());
    EXPECT_EQ(SaveTradeRecord(record_.c_str(), Key(1).c_str(), "[\"new\"]", 1), -1);
    EXPECT_EQ(SaveTradeRecord(record_.c_str(), Key(3).c_str(), "[\"new\"]", 0), -1);
  }
  EXPECT_EQ(testkit::ReadFile(record_), before);
}

TEST_F(TradeFiles, LoadAndFilledTest) {
  const std::string json = "[{\"code\":\"D01\",\"name\":\"维C\\\"\",\"price\":\"2.50\",\"number\":\"3\"}]";
  ASSERT_TRUE(testkit::WriteFile(
      record_, Disk("0short|line\n" + RecordLine('0', 1, "[\"bad\"]|") + RecordLine('1', 1, json) + RecordLine('0', 2))));
  std::string got;
  EXPECT_EQ(LoadTradeRecord(record_.c_str(), Key(1).c_str(), &got), 1);  // the 5-bar line is skipped
  EXPECT_EQ(got, json);
  EXPECT_EQ(LoadTradeRecord(record_.c_str(), Key(3).c_str(), &got), 0);
  EXPECT_EQ(HasTradeRecord(record_.c_str(), ListLine(1).c_str()), 1);
  EXPECT_EQ(HasTradeRecord(record_.c_str(), ListLine(2).c_str()), 1);
  EXPECT_EQ(HasTradeRecord(record_.c_str(), ListLine(3).c_str()), 0);
  EXPECT_EQ(HasTradeRecord((dir_ + "none.txt").c_str(), ListLine(1).c_str()), -1);
  EXPECT_EQ(LoadTradeRecord((dir_ + "none.txt").c_str(), Key(1).c_str(), &got), -1);
}

TEST_F(TradeFiles, Reconciliation) {
  struct Case {
    const char* what;
    std::string list;      // on disk before; the kept lines are what the dialog read at opening
    std::string records;   // as the upload left it
    std::string listAfter;  // "" : the file is gone
    std::string recordsAfter;
    int retained;
  };
  const Case cases[] = {
      {"one of two accepted", ListLine(1) + ListLine(2), RecordLine('1', 1) + RecordLine('0', 2), ListLine(2),
       RecordLine('0', 2), 1},
      {"both accepted: both files gone", ListLine(1) + ListLine(2), RecordLine('1', 2) + RecordLine('1', 1), "", "", 0},
      {"a flag-1 line and a line of 7 bars", ListLine(3, '1') + ListLine(1) + "x|y\n", RecordLine('1', 1),
       ListLine(3, '1'), "", 0},
      {"an uploaded record without a list line removes nothing", ListLine(1), RecordLine('1', 4) + "\n", ListLine(1), "",
       0},
      {"only the first list line of a key goes", ListLine(1) + ListLine(1), RecordLine('1', 1), ListLine(1), "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(testkit::WriteFile(list_, Disk(c.list)));
    ASSERT_TRUE(testkit::WriteFile(record_, Disk(c.records)));
    std::vector<std::string> lines;
    ASSERT_EQ(LoadTradeList(list_.c_str(), &lines), 0);
    int retained = -1;
    ASSERT_EQ(ReconcileTradeFiles(list_.c_str(), record_.c_str(), &lines, &retained), 0);
    EXPECT_EQ(retained, c.retained);
    EXPECT_EQ(testkit::Exists(list_), !c.listAfter.empty());
    EXPECT_EQ(testkit::ReadFile(list_), Disk(c.listAfter));
    EXPECT_EQ(testkit::Exists(record_), !c.recordsAfter.empty());
    EXPECT_EQ(testkit::ReadFile(record_), Disk(c.recordsAfter));
  }
}

TEST_F(TradeFiles, FailedReconciliationLosesNothing) {
  const std::string list = Disk(ListLine(1) + ListLine(2));
  const std::string records = Disk(RecordLine('1', 1) + RecordLine('0', 2));
  ASSERT_TRUE(testkit::WriteFile(list_, list));
  std::vector<std::string> lines;
  ASSERT_EQ(LoadTradeList(list_.c_str(), &lines), 0);
  // No record file: nothing changes.
  EXPECT_EQ(ReconcileTradeFiles(list_.c_str(), record_.c_str(), &lines, nullptr), -1);
  EXPECT_EQ(testkit::ReadFile(list_), list);
  // The list cannot be replaced: both files stay as they were, the dialog's lines too.
  ASSERT_TRUE(testkit::WriteFile(record_, records));
  {
    Held held(list_);
    EXPECT_EQ(ReconcileTradeFiles(list_.c_str(), record_.c_str(), &lines, nullptr), -2);
  }
  EXPECT_EQ(testkit::ReadFile(list_), list);
  EXPECT_EQ(testkit::ReadFile(record_), records);
  EXPECT_EQ(lines.size(), 2u);
  // The record file cannot be replaced: the list is done, the waiting record line is still there.
  {
    Held held(record_);
    EXPECT_EQ(ReconcileTradeFiles(list_.c_str(), record_.c_str(), &lines, nullptr), -3);
  }
  EXPECT_EQ(testkit::ReadFile(list_), Disk(ListLine(2)));
  EXPECT_EQ(testkit::ReadFile(record_), records);
  EXPECT_EQ(lines, (std::vector<std::string>{ListLine(2)}));
}

}  // namespace
