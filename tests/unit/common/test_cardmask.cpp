// Card-number masking as a table over the TERMINF settings and the number's length, with a
// setbench.ini fixture in a scratch folder; missing settings leave ERROR records in the log.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "CardMask.h"
#include "NoteLog.h"
#include "Paths.h"
#include "TimeUtil.h"
#include "testkit.h"

namespace {

const char kPan[] = "6222021234567890123456789";  // 25 digits, never terminated for the callee

class CardMask : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = gsPOSINI;
    dir_ = testkit::ScratchDir();
    CreateDirectoryA((dir_ + "log").c_str(), nullptr);
    ini_ = dir_ + "setbench.ini";
    snprintf(gsPOSINI, sizeof gsPOSINI, "%s", ini_.c_str());
    ResetLogLevelCache();
  }
  void TearDown() override {
    snprintf(gsPOSINI, sizeof gsPOSINI, "%s", saved_.c_str());
    ResetLogLevelCache();
  }

  // The TERMINF section with the logger's keys and the given masking lines.
  void WriteIni(const std::string& path, const std::vector<std::string>& maskLines) {
    std::string text = "[TERMINF]\r\nLOG_LEVEL=DEBUG\r\nLOG_FILE_NAME=kivo\r\nDUMP_FILE_NAME=dump\r\n";
    for (const std::string& line : maskLines) text += line + "\r\n";
    text += "[OTHER]\r\nSTAR_CARD=1\r\n";
    ASSERT_TRUE(testkit::WriteFile(path, text));
  }

  std::string Mask(int len) {
    char out[40];
    memset(out, '#', sizeof out);
    getstarcard(kPan, len, out);
    return std::string(out, strcspn(out, "#"));
  }

  std::string Log() {
    char date[9];
    EXPECT_EQ(GetCurDate(date), 0);
    return testkit::ReadFile(dir_ + "log\\kivo_" + date + ".txt");
  }

  std::string saved_, dir_, ini_;
};

bool Has(const std::string& log, const std::string& text) { return log.find(text) != std::string::npos; }

}  // namespace

TEST_F(CardMask, TableOverSettingsAndLength) {
  struct Case {
    const char* star;
    const char* left;
    const char* right;
    int len;
    const char* want;
  } cases[] = {
      {"1", "6", "4", 16, "622202******7890"},
      {"1", "6", "4", 10, "6222021234"},           // below 11: unchanged
      {"1", "6", "4", 11, "622202*2345"},
      {"1", "6", "4", 19, "622202*********0123"},
      {"1", "6", "4", 20, "6222021234567890123"},  // above 19: the first 19, unchanged
      {"1", "6", "4", 25, "6222021234567890123"},
      {"1", "6", "4", 0, ""},                      // empty number: nothing written
      {"1", "6", "4", -5, ""},
      {"0", "6", "4", 16, "6222021234567890"},     // only 1 masks
      {"2", "6", "4", 16, "6222021234567890"},
      {"x", "6", "4", 16, "6222021234567890"},
      {"1", "10", "6", 16, "6222021234567890"},    // LEFT + RIGHT reaches len: nothing masked
      {"1", "10", "7", 16, "6222021234567890"},    // len + 1: the mask range is empty
      {"1", "10", "8", 16, "6222021234567890"},    // above len + 1: copied unchanged
      {"1", "0", "0", 12, "************"},
      {"1", "x", "4", 12, "********3456"},         // not a number reads as 0
      {"1", "99", "99", 25, "6222021234567890123"},  // never more than 19 characters
      {"1", "06", "04", 16, "622202******7890"},
  };
  for (const Case& c : cases) {
    WriteIni(ini_, {std::string("STAR_CARD=") + c.star, std::string("LEFT_STAR_CARD=") + c.left,
                    std::string("RIGHT_STAR_CARD=") + c.right});
    EXPECT_EQ(Mask(c.len), c.want) << c.star << "," << c.left << "," << c.right << " len " << c.len;
  }
  std::string log = Log();
  EXPECT_TRUE(Has(log, "[EMV][CardMask.cpp]")) << log.substr(0, 300);
  EXPECT_TRUE(Has(log, "[INFO]getstarcard(): STAR_CARD=1\r\n"));
  EXPECT_TRUE(Has(log, "[INFO]getstarcard(): LEFT_STAR_CARD=6\r\n"));
  EXPECT_TRUE(Has(log, "[INFO]getstarcard(): RIGHT_STAR_CARD=4\r\n"));
  EXPECT_FALSE(Has(log, "[ERROR]"));
}

TEST_F(CardMask, MissingOrOverlongSettingsCountAsZero) {
  WriteIni(ini_, {});
  EXPECT_EQ(Mask(16), "6222021234567890");
  std::string log = Log();
  for (const char* key : {"STAR_CARD", "LEFT_STAR_CARD", "RIGHT_STAR_CARD"}) {
    EXPECT_TRUE(Has(log, std::string("[ERROR]getstarcard(): No Found ") + key + "\r\n")) << key;
    EXPECT_TRUE(Has(log, std::string("[INFO]getstarcard(): ") + key + "=0\r\n")) << key;
  }

  // A value over two characters is unreadable: LEFT falls back to 0 and masks from the start.
  WriteIni(ini_, {"STAR_CARD=1", "LEFT_STAR_CARD=123", "RIGHT_STAR_CARD=4"});
  EXPECT_EQ(Mask(16), "************7890");
  EXPECT_TRUE(Has(Log(), "[ERROR]getstarcard(): No Found LEFT_STAR_CARD\r\n"));

  // Only 1 masks, so a missing STAR_CARD leaves the number whole.
  WriteIni(ini_, {"LEFT_STAR_CARD=6", "RIGHT_STAR_CARD=4"});
  EXPECT_EQ(Mask(16), "6222021234567890");
}

TEST_F(CardMask, MissingFileMasksNothing) {
  snprintf(gsPOSINI, sizeof gsPOSINI, "%s", (dir_ + "absent.ini").c_str());
  EXPECT_EQ(Mask(16), "6222021234567890");
}

TEST_F(CardMask, SecondFormReadsTheGivenFile) {
  WriteIni(ini_, {"STAR_CARD=0", "LEFT_STAR_CARD=6", "RIGHT_STAR_CARD=4"});
  std::string other = dir_ + "other.ini";
  WriteIni(other, {"STAR_CARD=1", "LEFT_STAR_CARD=4", "RIGHT_STAR_CARD=2"});
  char out[20];
  memset(out, '#', sizeof out);
  getstarcard(other.c_str(), kPan, 12, out);
  EXPECT_EQ(std::string(out, 13), "6222******56#");
  memset(out, '#', sizeof out);
  getstarcard(kPan, 12, out);
  EXPECT_EQ(std::string(out, 13), "622202123456#");
  memset(out, '#', sizeof out);
  getstarcard(nullptr, kPan, 12, out);  // no file: nothing masked
  EXPECT_EQ(std::string(out, 13), "622202123456#");
}
