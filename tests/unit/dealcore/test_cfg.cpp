// InitCfg: every key of section TERMINF with its reading, default, limit and failure code, in
// the documented order.
#include <limits.h>
#include <string.h>

#include <map>

#include "EngineCfg.h"
#include "Paths.h"
#include "dctest.h"
#include "testkit.h"

using namespace dctest;

namespace {

using Settings = std::vector<std::pair<std::string, std::string>>;

// The tests here write a complete [TERMINF] section as text, let InitCfg fill the global gsTerm
// from it and compare the fields one by one. One baseline holds a valid value for each key; the
// two helpers below it take their list by value and return a changed copy, so changes can be
// chained and the baseline stays as it is. Run has to come before any look at gsTerm, because it
// writes the settings, spoils the old contents and only then calls InitCfg. CfgDecimal is tested
// on plain strings, with no settings file.
Settings Full() {
  // Several values differ from what gsTerm is expected to hold: the blanks around HOST_IP, PAPER
  // and TPDU are dropped, and the seventh digit of BATCH_NO, the ninth of CASHER and the XX of VER
  // are cut off.
  return {{"PIN_COM", "3"},          {"HOST_IP", " 127.0.0.1 "},  {"HOST_PORT", "6000"},
          {"TERM_ID", "12345678"},   {"MCHT_ID", "123456789012345"}, {"ENABLEWK", "1"},
          {"BATCH_NO", "0000123"},   {"STANS", "000456"},          {"CASHER", "123456789"},
          {"PAPER", " 1"},           {"CUST_NAME", "健康卡签购单"}, {"TIME_OUT", "45"},
          {"MCHT_NAME", "测试药房"}, {"MCHT_E_NAME", "Test Pharmacy"}, {"PIN_FORMAT_USED", "2"},
          {"ENCRYPTION_METHOD_USED", "6"}, {"TPDU", " 6000000001 "}, {"giPrintFormat", "1"},
          {"giPrintOneRows", "3"},   {"giPrintTwoRows", "4"},      {"giPrintThreeRows", "5"},
          {"giPrintLeft", "6"},      {"PrntEnglishFlag", "1"},     {"VER", "0909XX"},
          {"MAX_RVS", "3"},          {"CUR_RVS", "1"}};
}

// Removes the first entry with this key; a key that is not in the list leaves the copy unchanged,
// so a misspelt key would test the full section.
Settings Without(Settings s, const std::string& key) {
  for (auto it = s.begin(); it != s.end(); ++it)
    if (it->first == key) {
      s.erase(it);
      // The erase invalidates the iterator, so the loop has to end here.
      break;
    }
  return s;
}

// Replaces the value of an entry that exists; an absent key is not added.
Settings With(Settings s, const std::string& key, const std::string& value) {
  for (auto& kv : s)
    if (kv.first == key) kv.second = value;
  return s;
}

class InitCfgTest : public ::testing::Test {
 protected:
  int Run(const Settings& s) {
    std::string text = "[TERMINF]\r\n";
    for (const auto& kv : s) text += kv.first + "=" + kv.second + "\r\n";
    text += "[WELO]\r\ngiSwipePass=\r\n";
    UseSettings(text);
    // With 0x77 in each byte, a field that InitCfg neither clears nor sets shows up in the checks
    // for zero.
    memset(&gsTerm, 0x77, sizeof gsTerm);  // InitCfg zeroes it first
    return InitCfg();
  }
  // InitCfg finds its file through this global path, so it is emptied to keep the next test from
  // reading these settings.
  void TearDown() override { gsPOSINI[0] = '\0'; }
};

TEST_F(InitCfgTest, ReadsEveryKey) {
  ASSERT_EQ(Run(Full()), INITCFG_OK);
  EXPECT_EQ(gsTerm.pin_com, 3);
  EXPECT_STREQ(gsTerm.host_ip, "127.0.0.1");
  EXPECT_EQ(gsTerm.host_port, 6000);
  EXPECT_STREQ(gsTerm.TerminalNumber, "12345678");
  EXPECT_STREQ(gsTerm.mcht_id, "123456789012345");
  EXPECT_EQ(gsTerm.enablewk, '1');
  // The first six of the seven digits in 0000123 are kept, so the last digit is lost and not the
  // leading zero.
  EXPECT_STREQ(gsTerm.sbatchno, "000012");
  EXPECT_STREQ(gsTerm.stan, "000456");
  EXPECT_STREQ(gsTerm.casher_id, "12345678");
  EXPECT_EQ(gsTerm.paper, '1');
  EXPECT_STREQ(gsTerm.cust_name, "健康卡签购单");
  EXPECT_EQ(gsTerm.timeout, 45);
  // The struct held 0x77 before the call, so InitCfg itself must have written this character '0',
  // which is not a zero byte.
  EXPECT_EQ(gsTerm.comm_flag[0], '0');
  EXPECT_STREQ(gsTerm.mcht_name, "测试药房");
  EXPECT_STREQ(gsTerm.mcht_e_name, "Test Pharmacy");
  EXPECT_EQ(gsTerm.pin_format, 2);
  EXPECT_EQ(gsTerm.encrypt_method, 6);
  EXPECT_STREQ(gsTerm.tpdu, "6000000001");
  EXPECT_EQ(gsTerm.print_format, 1);
  EXPECT_EQ(gsTerm.print_one_rows, 3);
  EXPECT_EQ(gsTerm.print_two_rows, 4);
  EXPECT_EQ(gsTerm.print_three_rows, 5);
  EXPECT_EQ(gsTerm.print_left, 6);
  EXPECT_EQ(gsTerm.english_flag, 1);
  EXPECT_STREQ(gsTerm.ver, "0909");
  EXPECT_EQ(gsTerm.maxReversalTime, 3);
  EXPECT_EQ(gsTerm.curReversalTime, 1);
  // Nothing else is touched: the PIN block, reserved bytes and the unused rest stay zero.
  EXPECT_EQ(std::string((char*)gsTerm.pinblock, 9), std::string(9, '\0'));
  // The explicit length makes the comparison cover all eight bytes; without it the string would
  // end at the first zero byte.
  EXPECT_EQ(std::string(gsTerm.reserved_1292, 8), std::string(8, '\0'));
}

TEST_F(InitCfgTest, DefaultsOfTheOptionalKeys) {
  Settings s = Full();
  // Each pass takes one more key out of the same list. The required keys stay in, so InitCfg
  // reaches its end and returns INITCFG_OK.
  for (const char* k : {"ENABLEWK", "CASHER", "PAPER", "CUST_NAME", "TIME_OUT", "MCHT_NAME", "MCHT_E_NAME",
                        "PIN_FORMAT_USED", "ENCRYPTION_METHOD_USED", "TPDU", "giPrintFormat", "giPrintOneRows",
                        "giPrintTwoRows", "giPrintThreeRows", "giPrintLeft", "PrntEnglishFlag", "VER"})
    s = Without(s, k);
  ASSERT_EQ(Run(s), INITCFG_OK);
  EXPECT_EQ(gsTerm.enablewk, '0');
  // The default is eight blanks, not an empty text.
  EXPECT_STREQ(gsTerm.casher_id, "        ");
  EXPECT_EQ(gsTerm.paper, '2');
  EXPECT_STREQ(gsTerm.cust_name, "Velmora特约商户POS签购单");
  EXPECT_EQ(gsTerm.timeout, 60);
  EXPECT_STREQ(gsTerm.mcht_name, "商户名");
  EXPECT_STREQ(gsTerm.mcht_e_name, "英文商户名");
  EXPECT_EQ(gsTerm.pin_format, 1);
  EXPECT_EQ(gsTerm.encrypt_method, 0);
  EXPECT_STREQ(gsTerm.tpdu, "6000030000");
  EXPECT_EQ(gsTerm.print_format, 0);
  EXPECT_EQ(gsTerm.print_one_rows, 9);
  EXPECT_EQ(gsTerm.print_two_rows, 9);
  EXPECT_EQ(gsTerm.print_three_rows, 0);
  EXPECT_EQ(gsTerm.print_left, 0);
  EXPECT_EQ(gsTerm.english_flag, 0);
  EXPECT_STREQ(gsTerm.ver, "0808");
}

TEST_F(InitCfgTest, FirstMissingRequiredKeyEndsIt) {
  struct Case {
    const char* key;
    int rc;
  } cases[] = {{"PIN_COM", INITCFG_NO_PIN_COM}, {"HOST_IP", INITCFG_NO_HOST_IP},
               {"HOST_PORT", INITCFG_NO_HOST_PORT}, {"TERM_ID", INITCFG_NO_TERM_ID},
               {"MCHT_ID", INITCFG_NO_MCHT_ID}, {"BATCH_NO", INITCFG_NO_BATCH_NO},
               {"STANS", INITCFG_NO_STANS}, {"MAX_RVS", INITCFG_NO_MAX_RVS}, {"CUR_RVS", INITCFG_NO_CUR_RVS}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // Each case starts from the full section again, so one key alone is missing and the code can
    // be tied to it.
    EXPECT_EQ(Run(Without(Full(), c.key)), c.rc);
  }
  // What comes after the failing key stays zero.
  ASSERT_EQ(Run(Without(Full(), "TERM_ID")), INITCFG_NO_TERM_ID);
  // HOST_IP is read before TERM_ID, so its value is already in place when InitCfg gives up.
  EXPECT_STREQ(gsTerm.host_ip, "127.0.0.1");
  EXPECT_EQ(gsTerm.mcht_id[0], '\0');
  // TPDU is present in the settings and also has a default; neither is applied after the failure.
  EXPECT_EQ(gsTerm.tpdu[0], '\0');
  EXPECT_EQ(gsTerm.ver[0], '\0');
  // Two missing: the first in the order wins.
  EXPECT_EQ(Run(Without(Without(Full(), "CUR_RVS"), "STANS")), INITCFG_NO_STANS);
  // No file at all.
  snprintf(gsPOSINI, sizeof gsPOSINI, "%s", (testkit::ScratchDir() + "none.ini").c_str());
  // InitCfg is called directly because Run would write a settings file. A missing file gives the
  // same code as a missing first key.
  EXPECT_EQ(InitCfg(), INITCFG_NO_PIN_COM);
}

TEST_F(InitCfgTest, LimitsOfTheTexts) {
  // A text that is too long is refused with the code for a missing key instead of being cut: 24
  // characters fail, 23 pass.
  EXPECT_EQ(Run(With(Full(), "HOST_IP", std::string(24, '1'))), INITCFG_NO_HOST_IP);
  EXPECT_EQ(Run(With(Full(), "HOST_IP", std::string(23, '1'))), INITCFG_OK);
  EXPECT_EQ(Run(With(Full(), "TERM_ID", std::string(20, '1'))), INITCFG_NO_TERM_ID);
  EXPECT_EQ(Run(With(Full(), "MCHT_ID", std::string(20, '1'))), INITCFG_NO_MCHT_ID);
  EXPECT_EQ(Run(With(Full(), "MCHT_ID", std::string(19, '1'))), INITCFG_OK);
  // A long receipt title is cut at 99 bytes without splitting a double-byte character.
  std::string drug = "药";
  // The byte counts below hold only if the compiler stores this character in two bytes; in UTF-8
  // it would take three.
  ASSERT_EQ(drug.size(), 2u);
  std::string title = "AA";
  for (int i = 0; i < 60; ++i) title += drug;
  ASSERT_EQ(Run(With(Full(), "CUST_NAME", title)), INITCFG_OK);
  // Two letters and 48 characters make 2 + 96 = 98 bytes. Byte 99 would be the first half of the
  // next character, so it is left out.
  EXPECT_EQ(strlen(gsTerm.cust_name), 98u);
  EXPECT_EQ(std::string(gsTerm.cust_name), title.substr(0, 98));
  // With one letter in front, 1 + 49 * 2 = 99 bytes end exactly on a character, so the full limit
  // is used.
  ASSERT_EQ(Run(With(Full(), "CUST_NAME", "A" + title.substr(2))), INITCFG_OK);
  EXPECT_EQ(strlen(gsTerm.cust_name), 99u);
}

TEST(CfgDecimal, ReadsLikeTheEngine) {
  EXPECT_EQ(CfgDecimal("  42"), 42);
  EXPECT_EQ(CfgDecimal("-5"), -5);
  // Reading stops at the first character that is no digit and keeps what came before it.
  EXPECT_EQ(CfgDecimal("7x"), 7);
  EXPECT_EQ(CfgDecimal("abc"), 0);
  EXPECT_EQ(CfgDecimal(""), 0);
  // A value beyond the range of int stops at the limit and does not wrap around; the next line
  // checks the same for negatives.
  EXPECT_EQ(CfgDecimal("99999999999999999999"), INT_MAX);
  EXPECT_EQ(CfgDecimal("-99999999999999999999"), INT_MIN);
}

}  // namespace
