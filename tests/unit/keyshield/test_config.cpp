// The settings the PIN pad reads at every call: the 29 required keys and their checks (-8),
// the working keys (-1 when not 32 hex digits), NEED_PASSWD_DLG (-9), the PIN length rules,
// and WriteWkey, which follows the last configuration path and fails on a read-only file.
#include <gtest/gtest.h>

#include <cstring>
#include <iostream>
#include <string>

#include "kskit.h"
#include "testkit.h"

using namespace kskit;

namespace {

// Sixteen digits, the only account length that passes the field check; the 15 and 17 digit rows
// further down give -3.
const char kPan[] = "0000123456789012";

using Config = LoadedKeyshield;

// The length is passed explicitly because a cipher block may hold zero bytes, which would cut a
// plain C string short.
std::string Bytes(const unsigned char* p, size_t n) { return std::string((const char*)p, n); }

TEST_F(Config, RequiredKeys) {
  for (const char* key : kRequiredKeys) {
    // A null value drops the key's line, as opposed to a key that is there with an empty or blank
    // value. All three must give the same -8.
    for (const char* value : {(const char*)nullptr, "", " \t "}) {
      SCOPED_TRACE(std::string(key) + (value ? "=[" + std::string(value) + "]" : " missing"));
      Cfg cfg = DefaultCfg();
      cfg.Set(key, value);
      // The same file is rewritten in each round while the library stays loaded, so the result
      // holds only if the settings are read again at every call.
      std::string path = WriteCfg("bad.ini", cfg);
      unsigned char out[8] = {0};
      EXPECT_EQ(getPinDataAuto_(kPan, "123456", out, path.c_str()), -8);
      std::string msg(16, '\0');
      EXPECT_EQ(softCalMac_(16, (unsigned char*)&msg[0], out, 1), -8);  // the path carries over
      // The message starts as 16 zero bytes, so a zero at index 9 shows that the refused call
      // wrote nothing there.
      EXPECT_EQ(msg[9], '\0');
    }
  }
  EXPECT_NE(LogText(dir_).find("ReadIntItem MAC_KEY error"), std::string::npos);
}

// Rows come in pairs around a limit: TERM_ID passes with 8 characters and fails with 9. For PAPER
// the number counts and not its length: the 13 characters of 0000000000012 pass, while 1000000
// fails.
TEST_F(Config, ValueChecks) {
  // 32 hex digits plus one. The expected code is -8, not the -1 of a malformed key, because the
  // value already fails as a setting that is too long.
  const std::string longKey = SealedHex(kPinKey) + "0";
  struct Row {
    const char* key;
    const char* value;
    int expected;  // from GetPinDataAuto
  } rows[] = {
      {"HOST_IP", "123.123.123.1234", 1},    // 16 characters fit the field of 17
      {"HOST_IP", "123.123.123.12345", -8},  // 17 do not
      {"TERM_ID", "12345678", 1},
      {"TERM_ID", "123456789", -8},
      {"PRT_DEV", "COM12", 1},
      {"PRT_DEV", "COM123", -8},
      {"TIME_OUT", "0", 1},
      {"TIME_OUT", "-5", -8},
      {"TIME_OUT", "6O", -8},
      {"PAPER", "999999", 1},
      {"PAPER", "1000000", -8},
      {"PAPER", "0000000000012", 1},
      {"HOST_PORT", "60 00", -8},
      {"MAX_RVS", "\t3\t", 1},
      {"MCHT_NAME", "\t 测试药房 \t", 1},
      {"MCHT_NAME", "", -8},
      {"PIN_KEY", longKey.c_str(), -8},  // 33 characters: over the field
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.key) + "=" + r.value);
    Cfg cfg = DefaultCfg();
    cfg.Set(r.key, r.value);
    std::string path = WriteCfg("row.ini", cfg);
    unsigned char out[8];
    EXPECT_EQ(getPinDataAuto_(kPan, "123456", out, path.c_str()), r.expected);
    std::string msg(16, '\0');
    // Success is 1 for the PIN call but 0 for the MAC call, so the expected value has to be
    // translated; the refusal code is -8 in both.
    EXPECT_EQ(softCalMac_(16, (unsigned char*)&msg[0], out, 1), r.expected == 1 ? 0 : -8);
  }
}

TEST_F(Config, MissingFile) {
  std::string path = dir_ + "absent.ini";
  unsigned char out[8];
  EXPECT_EQ(getPinDataAuto_(kPan, "123456", out, path.c_str()), -8);
  char buf[16] = "123456";
  EXPECT_EQ(getPinData_(1, kPan, "000000000100", buf, path.c_str()), -8);
  // The buffer carries the PIN in and the block out, so its unchanged text proves that no part of
  // a block was written.
  EXPECT_STREQ(buf, "123456");
}

TEST_F(Config, WorkingKeysThatAreNot32HexDigitsAreRefused) {
  const std::string good = SealedHex(kPinKey);
  // Each value fits the field, so the length check behind -8 lets it through. The second keeps 32
  // characters (30 + 2), which leaves the G as its only fault.
  const std::string bad[] = {good.substr(0, 31), good.substr(0, 30) + "G0", good.substr(0, 16)};
  for (const std::string& value : bad) {
    SCOPED_TRACE(value);
    // MAC_KEY is broken as well because a PIN call refuses a bad MAC key too, although the block
    // is made with the PIN key.
    for (const char* key : {"PIN_KEY", "MAC_KEY"}) {
      Cfg cfg = DefaultCfg();
      cfg.Set(key, value.c_str());
      std::string path = WriteCfg("keys.ini", cfg);
      unsigned char out[8] = {0};
      EXPECT_EQ(getPinDataAuto_(kPan, "123456", out, path.c_str()), -1) << key;
      char buf[16] = "123456";
      EXPECT_EQ(getPinData_(1, kPan, "000000000100", buf, path.c_str()), -1) << key;
    }
  }
  // Lower-case digits are hex digits too.
  Cfg cfg = DefaultCfg();
  std::string lower = SealedHex(kPinKey);
  // The cast matters: tolower is undefined for negative char values.
  for (char& c : lower) c = (char)tolower((unsigned char)c);
  cfg.Set("PIN_KEY", lower.c_str());
  std::string path = WriteCfg("lower.ini", cfg);
  unsigned char out[8];
  EXPECT_EQ(getPinDataAuto_(kPan, "123456", out, path.c_str()), 1);
}

TEST_F(Config, NeedPasswdDlgUnreadableGivesMinus9) {
  // A missing entry and a three-character one both count as unreadable, and the code is -9 instead
  // of the -8 of the required keys.
  for (const char* value : {(const char*)nullptr, "100"}) {
    Cfg cfg = DefaultCfg();
    cfg.Set("NEED_PASSWD_DLG", value);
    std::string path = WriteCfg("dlg.ini", cfg);
    char buf[16] = "123456";
    EXPECT_EQ(getPinData_(1, kPan, "000000000100", buf, path.c_str()), -9);
    EXPECT_STREQ(buf, "123456");
  }
}

TEST_F(Config, PinAndAccountFieldRules) {
  // The second row breaks both rules, with 15 account digits and a 2 digit PIN. Its -3 fixes the
  // order of the checks: account first, then PIN.
  struct Row {
    const char* pan;
    const char* pin;
    int expected;
  } rows[] = {
      {"000012345678901", "123456", -3},    // 15: refused before the PIN is looked at
      {"000012345678901", "12", -3},
      {"00001234567890123", "123456", -3},  // 17
      {kPan, "", 0},
      {kPan, "12345", -2},
      {kPan, "1234567", -2},
      {kPan, "12a456", -2},
      {kPan, "123456", 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.pan) + "/" + r.pin);
    unsigned char out[8];
    // A known filler makes any write visible: after a refusal all eight bytes must still be 0x5A.
    memset(out, 0x5A, sizeof out);
    EXPECT_EQ(getPinDataAuto_(r.pan, r.pin, out, cfgPath_.c_str()), r.expected);
    if (r.expected != 1) {
      EXPECT_EQ(Bytes(out, 8), std::string(8, '\x5A'));
    }

    // GetPinData without the dialog: the same answers; the buffer keeps its text unless a block is made.
    char buf[16] = {0};
    strcpy(buf, r.pin);
    EXPECT_EQ(getPinData_(3, r.pan, "000000000100", buf, cfgPath_.c_str()), r.expected);
    if (r.expected != 1) {
      EXPECT_STREQ(buf, r.pin);
    }
  }
  // A null buffer is refused with -1 even though the account and the configuration are good.
  EXPECT_EQ(getPinData_(3, kPan, "000000000100", nullptr, cfgPath_.c_str()), -1);
}

TEST_F(Config, WriteWkeyStoresUpperCaseHexInTheLastNamedFile) {
  std::string other = WriteCfg("other.ini", DefaultCfg());
  // A snapshot of the fixture's own file, compared at the end to prove that the keys went only to
  // other.ini.
  const std::string before = testkit::ReadFile(cfgPath_);
  unsigned char out[8];
  // WriteWkey takes no path, so this call is what makes other.ini the target. It is an ASSERT
  // because everything below would otherwise examine the wrong file.
  ASSERT_EQ(getPinDataAuto_(kPan, "123456", out, other.c_str()), 1);

  // The host's new keys, sealed under the master key; the MAC key with lower-case-prone bytes.
  const std::string newPin = FromHex("ABCDEF0123456789ABCDEF0123456789");
  const std::string newMac = FromHex("FEDCBA98765432100123456789ABCDEF");
  const std::string sealedPin = Tdes(kMasterKey, newPin, true);
  const std::string sealedMac = Tdes(kMasterKey, newMac, true);
  ASSERT_EQ(writeWkey_(1, (const unsigned char*)sealedPin.data(), (const unsigned char*)sealedMac.data()), 0);

  std::string text = testkit::ReadFile(other);
  // The line breaks on both sides pin the whole line: 16 bytes become exactly 32 digits, with
  // nothing left over from the old value.
  EXPECT_NE(text.find("\r\nPIN_KEY=" + testkit::Hex(sealedPin) + "\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\r\nMAC_KEY=" + testkit::Hex(sealedMac) + "\r\n"), std::string::npos) << text;
  EXPECT_EQ(testkit::ReadFile(cfgPath_), before);

  // The MAC now uses the new key (SoftCalMac reads the file WriteWkey wrote).
  std::string msg(32, '\x33');
  unsigned char mac[8];
  ASSERT_EQ(softCalMac_(32, (unsigned char*)&msg[0], mac, 1), 0);
  EXPECT_EQ(Bytes(mac, 8), ExpectedMac(newMac, msg));
  ASSERT_EQ(getPinDataAuto_("0000000000000000", "123456", out, other.c_str()), 1);
  // With an account of all zeros the XOR changes nothing, so the block is the bare PIN field under
  // the new key: length 06, digits 123456, then F padding.
  EXPECT_EQ(Bytes(out, 8), Tdes(newPin, FromHex("06123456FFFFFFFF"), true));
}

// As root Wine does not enforce the read-only attribute; a reader that shares no writing makes
// the file just as unwritable, and the attribute case runs wherever the attribute holds.
TEST_F(Config, ReadOnly) {
  const std::string before = testkit::ReadFile(cfgPath_);
  const std::string key(16, '\x42');
  for (bool attribute : {true, false}) {
    SCOPED_TRACE(attribute ? "read-only attribute" : "held without write sharing");
    HANDLE holder = INVALID_HANDLE_VALUE;
    if (attribute) {
      ASSERT_TRUE(testkit::SetReadOnly(cfgPath_, true));
      // Opening with OPEN_EXISTING changes nothing in the file; it only tells whether the
      // attribute really stops writers. The probe shares nothing, so it must be closed before
      // anyone else can use the file.
      HANDLE probe = CreateFileA(cfgPath_.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
      if (probe != INVALID_HANDLE_VALUE) {
        CloseHandle(probe);
        testkit::SetReadOnly(cfgPath_, false);
        std::cout << "[ NOTE     ] the read-only attribute is not enforced here (root under Wine)\n";
        continue;
      }
    } else {
      // Sharing only reads lets others read the file but makes every attempt to open it for
      // writing fail until this handle is closed.
      holder = CreateFileA(cfgPath_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
      ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    }
    EXPECT_EQ(writeWkey_(1, (const unsigned char*)key.data(), (const unsigned char*)key.data()), -8);
    // The handle and the attribute are released before the comparison, so that the next round and
    // the cleanup find an ordinary file.
    if (holder != INVALID_HANDLE_VALUE) CloseHandle(holder);
    testkit::SetReadOnly(cfgPath_, false);
    EXPECT_EQ(testkit::ReadFile(cfgPath_), before);
  }
  EXPECT_NE(LogText(dir_).find("SetCfgItem PIN_KEY ERROR"), std::string::npos);
}

}  // namespace
