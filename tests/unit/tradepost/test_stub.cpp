// The stand-in tradepost.dll the front end's tests load: its script, its call count and the
// record file it leaves, which must be what the real upload leaves for the same answers.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "testkit.h"

namespace {

// Runs UpTrade from a copy of the stub DLL in a scratch folder against a three-line record file
// and compares the return value, the rewritten file and the list of calls. The DLL stays loaded
// across the cases while its ini is replaced, so the script has to be read at call time. The call
// list is not reset either, so the expected text grows by one path per case.
typedef int(__stdcall* UpTradeFn)(const char*);

const char kLine1[] = "0123456789012345|12345678|000001|000001|[]\r\n";
const char kLine2[] = "1123456789012345|12345678|000001|000002|[]\r\n";
const char kLine3[] = "0123456789012345|12345678|000001|000003|[]\r\n";

class StubTradepost : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testkit::ScratchDir();
    ASSERT_TRUE(CopyFileA((testkit::WinDir(KIVO_STUB_DIR) + "tradepost.dll").c_str(), (dir_ + "tradepost.dll").c_str(),
                          FALSE));
    record_ = dir_ + "traderecord.txt";
    ASSERT_TRUE(testkit::WriteFile(record_, std::string(kLine1) + kLine2 + kLine3));
  }
  void TearDown() override {
    if (lib_) FreeLibrary(lib_);
  }
  int Call() {
    if (!lib_) lib_ = LoadLibraryA((dir_ + "tradepost.dll").c_str());
    UpTradeFn fn = lib_ ? (UpTradeFn)(void*)GetProcAddress(lib_, "UpTrade") : nullptr;
    // -99 is none of the expected results, so a DLL or export that cannot be loaded shows as a
    // wrong result and not as a crash.
    return fn ? fn(record_.c_str()) : -99;
  }
  std::string dir_, record_;
  HMODULE lib_ = nullptr;
};

TEST_F(StubTradepost, AcceptsWhatTheScriptNamesAndCountsCalls) {
  // script, result, record file afterwards
  const struct {
    const char* ini;
    int result;
    std::string after;
  } cases[] = {
      {nullptr, 0, std::string("1") + (kLine1 + 1) + "1" + (kLine3 + 1)},
      {"[UPTRADE]\r\nACCEPT=123456789012345|12345678|000001|000003\r\n", 0, std::string(kLine1) + "1" + (kLine3 + 1)},
      {"[UPTRADE]\r\nRESULT=-3\r\n", -3, std::string(kLine1) + kLine2 + kLine3},
  };
  int calls = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ini ? c.ini : "no script");
    DeleteFileA((dir_ + "stubtradepost.ini").c_str());
    if (c.ini) {
      ASSERT_TRUE(testkit::WriteFile(dir_ + "stubtradepost.ini", c.ini));
    }
    ASSERT_TRUE(testkit::WriteFile(record_, std::string(kLine1) + kLine2 + kLine3));
    EXPECT_EQ(Call(), c.result);
    EXPECT_EQ(testkit::ReadFile(record_), c.after);
    ++calls;
    std::string expected;
    for (int i = 0; i < calls; ++i) expected += record_ + "\n";
    EXPECT_EQ(testkit::ReadFile(dir_ + "stubtradepost.calls"), expected);
  }
}

}  // namespace
