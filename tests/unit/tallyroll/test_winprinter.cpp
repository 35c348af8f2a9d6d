// PrintReceipt on a named Windows printer: the spooler double writes each job to a file, so a
// test sees that a job was made, with its title and one page, and when none was.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "spoolprinter.h"
#include "tallytest.h"
#include "testkit.h"

namespace {

// Adds a printer whose jobs land in a file, prints a receipt through the library and inspects the
// PostScript found there. The fixture remembers the printers it added and removes them after the
// test, while each test picks one through giPrintNameUSB in mode 3. Count gives the number of
// separate matches and is used to count pages and drawing operators; its search text must not be
// empty, or the loop would not advance.
int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t p = 0; (p = text.find(what, p)) != std::string::npos; p += what.size()) ++n;
  return n;
}

class WinPrinterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testkit::ScratchDir();
    cfgDir_ = tallytest::ShortDir();
  }
  void TearDown() override {
    for (const auto& p : added_) spoolprinter::Remove(p);
  }
  // A printer whose jobs land in dir_\<file>.
  std::string AddPrinter(const std::string& name, const std::string& file) {
    std::string error;
    EXPECT_TRUE(spoolprinter::Add(name, tallytest::UnixPath(dir_ + file), tallytest::WinPath(KIVO_SPOOL_PPD), &error))
        << error;
    // Recorded even if adding failed, since EXPECT_TRUE does not leave the function.
    added_.push_back(name);
    return dir_ + file;
  }
  std::string Receipt(const std::string& bytes) {
    testkit::WriteFile(dir_ + "receipt.txt", bytes);
    return dir_ + "receipt.txt";
  }
  std::string dir_;
  std::string cfgDir_;  // setbench.ini and the log\ folder
  std::vector<std::string> added_;
};

TEST_F(WinPrinterTest, NamedPrinterGetsOneJobOfOnePage) {
  std::string job = AddPrinter("kivo-receipt", "job.ps");
  tallytest::Library lib(dir_, true);
  ASSERT_TRUE(lib.Loaded());
  std::string cfg = tallytest::WriteCfg(cfgDir_, {{"giPrintMode", "3"}, {"giPrintNameUSB", "kivo-receipt"}});
  // Rows longer than 32 bytes, GBK text, LF and CR LF ends, a long line, a pause.
  std::string receipt = "交易凭条\r\n" + std::string(40, '1') + "\r\nPAUSE\r\n" + std::string(150, '2') + "\n" +
                        "E02中文字符测试中文字符测试中文字符测试中文字符\r\nlast";
  EXPECT_EQ(lib.print(Receipt(receipt).c_str(), cfg.c_str()), 0);
  std::string ps = testkit::ReadFile(job);
  ASSERT_FALSE(ps.empty()) << "no job in " << job;
  EXPECT_EQ(ps.compare(0, 4, "%!PS"), 0);
  EXPECT_NE(ps.find("%%Title: kivo print"), std::string::npos);
  // The colon and blank keep this from matching the "%%Pages: " line. It is also the stricter
  // check, because "%%Pages: 1" would be found in "%%Pages: 10" too.
  EXPECT_EQ(Count(ps, "%%Page: "), 1);
  EXPECT_NE(ps.find("%%Pages: 1"), std::string::npos);
  // Only shows that glyphs were drawn; the text itself is not compared.
  EXPECT_GT(Count(ps, "glyphshow"), 0) << "no text drawn";
  // The pause ran in the middle of the receipt and still did not split the job or its page.
  EXPECT_EQ(lib.PausesRun(), 1);
}

TEST_F(WinPrinterTest, PrinterNameDefaultsToXp58) {
  std::string job = AddPrinter("xp-58", "xp58.ps");
  tallytest::Library lib(dir_, false);
  ASSERT_TRUE(lib.Loaded());
  // A missing name and an empty one must both lead to xp-58.
  for (auto terminf : {std::vector<std::pair<std::string, std::string>>{{"giPrintMode", "3"}},
                       std::vector<std::pair<std::string, std::string>>{{"giPrintMode", "3"}, {"giPrintNameUSB", ""}}}) {
    // Without this the second round could pass on the file left by the first.
    DeleteFileA(job.c_str());
    std::string cfg = tallytest::WriteCfg(cfgDir_, terminf);
    EXPECT_EQ(lib.print(Receipt("A\r\n").c_str(), cfg.c_str()), 0);
    EXPECT_NE(testkit::ReadFile(job).find("%%Title: kivo print"), std::string::npos);
  }
}

TEST_F(WinPrinterTest, PrinterThatDoesNotExistPrintsNothingAndReturns0) {
  // This printer exists but is not the one configured, so a missing job file shows that there is
  // no fallback to it.
  std::string job = AddPrinter("kivo-receipt", "job.ps");
  tallytest::Library lib(dir_, true);
  ASSERT_TRUE(lib.Loaded());
  std::string cfg = tallytest::WriteCfg(cfgDir_, {{"giPrintMode", "3"}, {"giPrintNameUSB", "no-such-printer"}});
  EXPECT_EQ(lib.print(Receipt("A\r\nPAUSE\r\n").c_str(), cfg.c_str()), 0);
  EXPECT_FALSE(testkit::Exists(job));
  // The PAUSE line is not carried out either when the printer cannot be opened. As the result is
  // 0, the log entry is what tells this apart from a printed receipt.
  EXPECT_EQ(lib.PausesRun(), 0);
  std::string logs = tallytest::ReadLogs(cfgDir_);
  EXPECT_NE(logs.find("[no-such-printer] cannot be opened"), std::string::npos) << logs;
}

TEST_F(WinPrinterTest, PauseWithoutSleepExeIsSkipped) {
  std::string job = AddPrinter("kivo-receipt", "job.ps");
  tallytest::Library lib(dir_, false);
  ASSERT_TRUE(lib.Loaded());
  std::string cfg = tallytest::WriteCfg(cfgDir_, {{"giPrintMode", "3"}, {"giPrintNameUSB", "kivo-receipt"}});
  EXPECT_EQ(lib.print(Receipt("A\r\nPAUSE\r\nB\r\n").c_str(), cfg.c_str()), 0);
  // The skipped pause does not cost the job: it is still finished as one page.
  EXPECT_NE(testkit::ReadFile(job).find("%%Pages: 1"), std::string::npos);
  EXPECT_NE(tallytest::ReadLogs(cfgDir_).find("pause skipped"), std::string::npos);
}

}  // namespace
