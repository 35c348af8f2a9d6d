// Logs and dumps of frames: the masked copy hides the data of fields 2, 35, 36, 52 and 62 and
// everything past a point where the frame cannot be walked; no log or dump file of a built and
// parsed frame holds the card number.
#include <windows.h>

#include <string.h>

#include "IsoCodec.h"
#include "Paths.h"
#include "dctest.h"
#include "testkit.h"

using namespace dctest;

namespace {

const char kCard[] = "6222021234567890123";

std::string LogFiles(const std::string& dir) {
  std::string all;
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((dir + "log\\*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return all;
  do {
    if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) all += testkit::ReadFile(dir + "log\\" + fd.cFileName);
  } while (FindNextFileA(h, &fd));
  FindClose(h);
  return all;
}

std::string Unspaced(std::string s) {
  std::string out;
  for (char c : s)
    if (c != ' ' && c != '\n' && c != '\r') out += c;
  return out;
}

class Dump : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallFakes();
    StandardTerminal();
    StartTrade(28);
    SET_TEXT(gsInData.cardno, kCard);
    gsInData.pin_flag = 1;
    memcpy(gsTerm.pinblock, FromHex("1B084C604973D4AE").data(), 8);
  }
  void TearDown() override { gsPOSINI[0] = '\0'; }
};

TEST_F(Dump, MaskedCopyHidesTheSecretFieldsOnly) {
  int rc = 0;
  std::string f = Build(&rc);
  ASSERT_GT(rc, 0);
  std::string m(f.size(), '\0');
  IsoMaskFrame((const unsigned char*)f.data(), (int)f.size(), (unsigned char*)&m[0], 28);
  // Field 2 starts the fields: prefix 0x19, 10 data bytes; field 52 and 62 further on.
  EXPECT_EQ((unsigned char)m[43], 0x19);
  EXPECT_EQ(m.substr(44, 10), std::string(10, '*'));
  EXPECT_EQ(f.find(FromHex("1B084C604973D4AE")) != std::string::npos, true);
  EXPECT_EQ(m.find(FromHex("1B084C604973D4AE")), std::string::npos);
  EXPECT_EQ(m.find(FakeTrackKey()), std::string::npos);
  size_t differ = 0;
  for (size_t i = 0; i < f.size(); ++i) differ += f[i] != m[i];
  EXPECT_EQ(differ, 10u + 8u + 16u);  // fields 2, 52 and 62, nothing else
  // Cut inside field 2: everything from its start on is hidden.
  std::string cut = f.substr(0, 48);
  std::string mc(cut.size(), '\0');
  IsoMaskFrame((const unsigned char*)cut.data(), (int)cut.size(), (unsigned char*)&mc[0], 28);
  EXPECT_EQ(mc.substr(0, 43), cut.substr(0, 43));
  EXPECT_EQ(mc.substr(43), std::string(5, '*'));
}

TEST_F(Dump, LogsAndDumpsNeverHoldTheCardNumber) {
  std::string dir = UseSettings(testkit::Lines(
      {"[TERMINF]", "LOG_LEVEL=DEBUG", "LOG_FILE_NAME=dl", "DUMP_FILE_NAME=dd", "[WELO]", "giSwipePass="}));
  int rc = 0;
  std::string f = Build(&rc);
  ASSERT_GT(rc, 0);
  std::string reply = Compose("6000000300", "0210",
                              {{2, "196222021234567890123" "0"}, {11, "000123"}, {39, HexOf("00")}}, false);
  ASSERT_EQ(Parse(reply), ISO_PARSED);
  // A request buffer with its head, as the trade flow dumps it.
  std::string withHead = std::string(30, '0') + f;
  IsoDumpFrame(" 报文的内容：", (const unsigned char*)withHead.data(), (int)withHead.size(), ISO_HEAD_SIZE);
  std::string logs = LogFiles(dir);
  ASSERT_NE(logs.find("ISO8583_BuildFrame"), std::string::npos) << "no dump written";
  ASSERT_NE(logs.find("报文的内容"), std::string::npos);
  ASSERT_NE(logs.find("622202*********0123"), std::string::npos) << "no masked field line";
  EXPECT_EQ(logs.find(kCard), std::string::npos);
  std::string packed = Unspaced(logs);
  EXPECT_EQ(packed.find("62220212345678901230"), std::string::npos);  // BCD of the card in a dump
  EXPECT_EQ(packed.find("1B084C604973D4AE"), std::string::npos);      // the PIN block
}

TEST_F(Dump, CardsInsideTheAccountFieldsAreStarredInTheirFieldLines) {
  std::string dir = UseSettings(testkit::Lines(
      {"[TERMINF]", "LOG_LEVEL=DEBUG", "LOG_FILE_NAME=dl", "DUMP_FILE_NAME=dd", "[WELO]", "giSwipePass="}));
  // Account details (field 63) with the card in their 20-character account, an account list
  // (field 47) naming it, and a settlement's field 48 whose digits are no card.
  std::string details = "0120HEALTH ACCOUNT      " + std::string(kCard) + " 000000012345";
  std::string list = "[{\"acct\":\"" + std::string(kCard) + "\"}]";
  auto var2 = [](const std::string& text) {
    char prefix[5];
    snprintf(prefix, sizeof prefix, "%04d", (int)text.size());
    return std::string(prefix) + HexOf(text);
  };
  std::string reply = Compose("6000000300", "0210",
                              {{11, "000123"}, {39, HexOf("00")}, {47, var2(list)}, {63, var2(details)}}, false);
  StartTrade(2);
  ASSERT_EQ(Parse(reply), ISO_PARSED);
  std::string logs = LogFiles(dir);
  ASSERT_NE(logs.find("field[63]"), std::string::npos) << logs;
  ASSERT_NE(logs.find("field[47]"), std::string::npos) << logs;
  EXPECT_EQ(logs.find(kCard), std::string::npos);
  EXPECT_NE(logs.find("HEALTH ACCOUNT      622202*********0123 000000012345"), std::string::npos) << logs;
}

}  // namespace
