// The advertisement text: Adversitment.txt joined and cut into lines by the TERMINF rows and
// width settings, with the result codes for a missing file and unreadable settings.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "Advert.h"
#include "NoteLog.h"
#include "Paths.h"
#include "TimeUtil.h"
#include "testkit.h"

namespace {

// Checks how an advertisement text is joined, cut and logged, with both input files made afresh in
// a scratch folder. The global paths are the shared state: SetUp points them at that folder and
// TearDown puts the old ones back. A test writes its input with Settings and Text, then calls Run,
// which hands back the result code and the text; Log reads the records the call left.
class Advert : public ::testing::Test {
 protected:
  void SetUp() override {
    savedIni_ = gsPOSINI;
    savedAdvert_ = gsAdvertTxt;
    dir_ = testkit::ScratchDir();
    CreateDirectoryA((dir_ + "log").c_str(), nullptr);
    snprintf(gsPOSINI, sizeof gsPOSINI, "%s", (dir_ + "setbench.ini").c_str());
    snprintf(gsAdvertTxt, sizeof gsAdvertTxt, "%s", (dir_ + "Adversitment.txt").c_str());
    // Comes after the path change, so that a level cached from the earlier settings file is not
    // carried into this test.
    ResetLogLevelCache();
  }
  void TearDown() override {
    snprintf(gsPOSINI, sizeof gsPOSINI, "%s", savedIni_.c_str());
    snprintf(gsAdvertTxt, sizeof gsAdvertTxt, "%s", savedAdvert_.c_str());
    ResetLogLevelCache();
  }

  // A null argument leaves the key out, while "" writes the key with an empty value; the result
  // codes cover both.
  void Settings(const char* rows, const char* width) {
    std::string text = "[TERMINF]\r\nLOG_LEVEL=DEBUG\r\nLOG_FILE_NAME=kivo\r\nDUMP_FILE_NAME=dump\r\n";
    if (rows) text += std::string("giPrintAdversitmentRows=") + rows + "\r\n";
    if (width) text += std::string("giPrintAdversitmentWidths=") + width + "\r\n";
    ASSERT_TRUE(testkit::WriteFile(gsPOSINI, text));
  }
  void Text(const std::string& bytes) { ASSERT_TRUE(testkit::WriteFile(gsAdvertTxt, bytes)); }

  int Run(std::string* result) {
    static char out[ADVERT_OUT_MAX + 16];
    // The filler shows what the callee wrote: without a terminator the result would run on into
    // '#' up to the end of the array, 16 bytes past the permitted size.
    memset(out, '#', sizeof out);
    int rc = getAdversitmentInfo(out);
    *result = std::string(out, strnlen(out, sizeof out));
    return rc;
  }

  std::string Log() {
    char date[9];
    EXPECT_EQ(GetCurDate(date), 0);
    return testkit::ReadFile(dir_ + "log\\kivo_" + date + ".txt");
  }

  std::string savedIni_, savedAdvert_, dir_;
};

}  // namespace

// Width counts bytes, and a two-byte GBK character is not split: at width 5 the third character
// would need bytes 5 and 6, so the line ends after 4.
TEST_F(Advert, CutsTheJoinedTextIntoLines) {
  struct Case {
    const char* rows;
    const char* width;
    std::string file;
    std::string want;
  } cases[] = {
      {"2", "4", "ABCDEFGHIJ", "ABCD\nEFGH\nIJ\n"},
      {"3", "4", "ABC\r\nDEF\r\nGH\r\n", "ABCD\nEFGH\n\n"},  // lines joined; a last empty piece
      {"1", "4", "0123456789ABCDEFGHIJ", "0123\n456\n\n"},   // cut after 1 x 4 x 2 - 1 characters
      {"1", "4", "AB", ""},                                   // no whole line: empty result
      {" 2 ", " 5 ", "\xD6\xD0\xCE\xC4\xD7\xD6" "a", "\xD6\xD0\xCE\xC4\n\xD7\xD6" "a\n"},  // GBK
      {"1", "2", "a\xD6\xD0" "b", "a\n\xD6\xD0\nb\n"},       // width 2 with a straddle
  };
  for (const Case& c : cases) {
    Settings(c.rows, c.width);
    Text(c.file);
    std::string result;
    EXPECT_EQ(Run(&result), 0) << c.file;
    EXPECT_EQ(testkit::Hex(result), testkit::Hex(c.want)) << c.file;
  }
}

TEST_F(Advert, ResultCodes) {
  struct Case {
    const char* rows;
    const char* width;
    const char* file;  // null: no file
    int rc;
  } cases[] = {
      {"2", "4", nullptr, -1}, {"2", "4", "", -1},     {"2", "4", "\r\n\r\n", -1},
      {nullptr, "4", "AB", -2}, {"", "4", "AB", -2},   {"abc", "4", "AB", -2}, {"0", "4", "AB", -2},
      {"2", nullptr, "AB", -3}, {"2", "0", "AB", -3},  {"2", "x", "AB", -3},   {"2", "-4", "AB", -3},
      {"2", "4x", "AB", -3},
  };
  for (const Case& c : cases) {
    Settings(c.rows, c.width);
    // Removes the text of the case before, which would otherwise stand in for the missing file.
    DeleteFileA(gsAdvertTxt);
    if (c.file) Text(c.file);
    std::string result;
    EXPECT_EQ(Run(&result), c.rc) << (c.rows ? c.rows : "-") << "/" << (c.width ? c.width : "-");
  }
  Settings("2", "4");
  Text("AB");
  gsAdvertTxt[0] = '\0';
  std::string result;
  EXPECT_EQ(Run(&result), -1);
}

// The row setting exceeds a 32-bit int. The expected result is 2,047 x 2 + 1 = 4,095 bytes.
TEST_F(Advert, HugeSettingsAndTextsStayInsideTheResultBuffer) {
  Settings("99999999999", "1");
  Text(std::string(3000, 'z'));
  std::string result;
  ASSERT_EQ(Run(&result), 0);
  // 2,047 characters are read; one per line, then a last empty line.
  std::string want;
  for (int i = 0; i < ADVERT_TEXT_MAX - 1; ++i) want += "z\n";
  want += "\n";
  EXPECT_EQ(result, want);
  EXPECT_LT(result.size(), (size_t)ADVERT_OUT_MAX);

  // The 3,000-character text is still in place; no line of this width fills, so the result is
  // empty with code 0, like "AB" at width 4.
  Settings("1", "99999999999");
  EXPECT_EQ(Run(&result), 0);
  EXPECT_EQ(result, "");
}

TEST_F(Advert, LogsTheTextTheLineCountAndThePieces) {
  Settings("2", "4");
  Text("ABCDEFGHIJ");
  std::string result;
  ASSERT_EQ(Run(&result), 0);
  std::string log = Log();
  EXPECT_NE(log.find("[EMV][Advert.cpp]"), std::string::npos);
  EXPECT_NE(log.find("[INFO]getAdversitmentInfo strFile= ABCDEFGHIJ\r\n"), std::string::npos);
  EXPECT_NE(log.find("[INFO]intPrintRows = strFile.GetLength()/intPrintWidths=2\r\n"), std::string::npos);
  EXPECT_NE(log.find("[INFO]split_name sbuf=EFGH\r\n"), std::string::npos);
  // Each '\n' of the result is logged as CR LF; the last CR LF is the record's own end.
  EXPECT_NE(log.find("[INFO]getAdversitmentInfo sOut= ABCD\r\nEFGH\r\nIJ\r\n\r\n"), std::string::npos);
}
