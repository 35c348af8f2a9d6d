// PIN block, MAC, track and session-key encryption through the exports, each compared with
// OpenSSL's DES and TDES from the same keys. No clear PIN, key or block reaches the log.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "kskit.h"
#include "testkit.h"

using namespace kskit;

namespace {

// Calls the library's exports with known keys and either compares the output with OpenSSL's result
// or decrypts it and checks the clear text. The fixture loads the library for each test and
// unloads it afterwards, which matters because the library keeps state between calls: encryptTrk2_
// leaves a session key that encryptTrk2Key_ hands out later, so the two go in that order. On
// success the PIN exports return 1, while the MAC, track and random-code exports return 0.
std::string Bytes(const unsigned char* p, size_t n) { return std::string((const char*)p, n); }

// The ISO 9564 format 0 block from its definition.
std::string ExpectedPinBlock(const std::string& pinKey, const std::string& pan, const std::string& pin) {
  // The leading 06 is the PIN length, so this helper fits six-digit PINs only: 1 + 3 + 4 bytes
  // fill the block. PIN 123456 gives 06123456FFFFFFFF, and XOR with account 0000123456789012 gives
  // 06122662A9876FED before encryption.
  std::string field = FromHex("06" + pin + "FFFFFFFF");
  std::string account = FromHex(pan);
  for (int i = 0; i < 8; ++i) field[i] = (char)(field[i] ^ account[i]);
  return Tdes(pinKey, field, true);
}

using Cipher = LoadedKeyshield;

TEST_F(Cipher, PinBlocksMatchTheReference) {
  struct Row {
    const char* pan;
    const char* pin;
  } rows[] = {{"0000123456789012", "123456"}, {"0000999999999999", "000000"}, {"0000400000000001", "918273"}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.pan);
    unsigned char out[8];
    ASSERT_EQ(getPinDataAuto_(r.pan, r.pin, out, cfgPath_.c_str()), 1);
    EXPECT_EQ(testkit::Hex(Bytes(out, 8)), testkit::Hex(ExpectedPinBlock(kPinKey, r.pan, r.pin)));

    // This export reads the PIN from buf and writes the block over it, so the buffer is filled
    // again for each row. Both exports must produce the same 8 bytes.
    char buf[16] = {0};
    strcpy(buf, r.pin);
    ASSERT_EQ(getPinData_(1, r.pan, "000000001000", buf, cfgPath_.c_str()), 1);
    EXPECT_EQ(Bytes((unsigned char*)buf, 8), Bytes(out, 8));
  }
}

TEST_F(Cipher, ZeroAccountFieldEncryptsThePinFieldItself) {
  unsigned char out[8];
  ASSERT_EQ(getPinDataAuto_("0000000000000000", "123456", out, cfgPath_.c_str()), 1);
  EXPECT_EQ(Tdes(kPinKey, Bytes(out, 8), false), FromHex("06123456FFFFFFFF"));
}

TEST_F(Cipher, EqualKeyHalvesAreSingleDes) {
  // PIN key K1 = K2: the block is single DES under K1; GetRandomCode decrypts as single DES too.
  const std::string k1 = FromHex("133457799BBCDFF1");
  Cfg cfg = DefaultCfg();
  std::string sealed = SealedHex(k1 + k1);
  cfg.Set("PIN_KEY", sealed.c_str());
  // The changed PIN key goes into a second settings file that is passed by path, so the loaded
  // library and its default file stay as they are.
  std::string path = WriteCfg("equal.ini", cfg);
  unsigned char out[8];
  ASSERT_EQ(getPinDataAuto_("0000000000000000", "123456", out, path.c_str()), 1);
  EXPECT_EQ(Bytes(out, 8), Des(k1, FromHex("06123456FFFFFFFF"), true));

  const std::string in = FromHex("0123456789ABCDEF85E813540F0AB405");
  unsigned char plain[16];
  ASSERT_EQ(getRandomCode_((const unsigned char*)(k1 + k1).data(), (const unsigned char*)in.data(), plain,
                           path.c_str()), 0);
  EXPECT_EQ(Bytes(plain, 16), Des(k1, in, false));
}

TEST_F(Cipher, GetRandomCodeDecryptsTwoBlocks) {
  const std::string key = FromHex("A1B2C3D4E5F60718293A4B5C6D7E8F90");
  const std::string in = FromHex("00112233445566778899AABBCCDDEEFF");
  unsigned char out[16];
  ASSERT_EQ(getRandomCode_((const unsigned char*)key.data(), (const unsigned char*)in.data(), out,
                           cfgPath_.c_str()), 0);
  EXPECT_EQ(testkit::Hex(Bytes(out, 16)), testkit::Hex(Tdes(key, in, false)));
}

std::string Message(size_t len) {
  // The bytes run through i * 37 + 11 modulo 256. As 37 is odd, a value repeats only after 256
  // bytes, which keeps neighbouring blocks different.
  std::string m(len, '\0');
  for (size_t i = 0; i < len; ++i) m[i] = (char)(i * 37 + 11);
  return m;
}

TEST_F(Cipher, MacMatchesTheReferenceAndMarksField64) {
  // 13 bytes: the 5-byte tail folds as if followed by three zero bytes.
  for (size_t len : {0u, 7u, 8u, 13u, 16u, 1001u, 6000u}) {
    SCOPED_TRACE(len);
    std::string msg = Message(len);
    // The lowest bit of byte 9 is cleared first, so that the call has something to set: at length
    // 13 the byte is 88 and marked holds 89. Lengths 0, 7 and 8 have no such byte, and their
    // buffers must come back unchanged.
    if (len > 9) msg[9] = (char)(msg[9] & ~1);
    std::string marked = msg;
    if (len > 9) marked[9] = (char)(marked[9] | 1);
    std::string buf = msg;
    unsigned char mac[8];
    ASSERT_EQ(softCalMac_((int)len, (unsigned char*)&buf[0], mac, 1), 0);
    EXPECT_EQ(Bytes(mac, 8), ExpectedMac(kMacKey, marked));
    EXPECT_EQ(buf, marked);  // the bit is set in the caller's buffer, nothing else changes

    unsigned char again[8];
    // The bit is already set this time, so an equal MAC shows that the call sets it and does not
    // toggle it.
    ASSERT_EQ(softCalMac_((int)len, (unsigned char*)&buf[0], again, 1), 0);
    EXPECT_EQ(Bytes(again, 8), Bytes(mac, 8));
  }
}

TEST_F(Cipher, MacRefusesLengthsOutsideTheBuffer) {
  std::string buf = Message(6001);
  // With byte 9 at zero, marking the message before checking its length would show up in the
  // comparison. The buffer really holds 6001 bytes, so the refusal comes from the 6000-byte limit
  // the test above reaches.
  buf[9] = 0;
  const std::string before = buf;
  for (int len : {6001, -1}) {
    SCOPED_TRACE(len);
    unsigned char mac[8] = {0};
    EXPECT_EQ(softCalMac_(len, (unsigned char*)&buf[0], mac, 1), -8);
    EXPECT_EQ(buf, before);
  }
}

// The session key from the key block, checked to be 32 decimal digits.
std::string SessionKeyOf(const unsigned char* keyBlock) {
  std::string packed = Tdes(kTrackKey, Bytes(keyBlock, 16), false);
  std::string digits = testkit::Hex(packed);
  // Each byte packs two decimal digits, so its hex form must not contain A to F. EXPECT is used
  // because ASSERT cannot stand in a function that returns a value.
  for (char c : digits) EXPECT_TRUE(c >= '0' && c <= '9') << digits;
  return packed;
}

TEST_F(Cipher, TrackIsPaddedWithFAndEncryptedUnderTheSessionKey) {
  // The separator "=" becomes the hex digit D, and F fills the text up to 48 digits, the 24 bytes
  // of out. The first track has 20 characters and gets 28 F; the last has exactly 48 and gets
  // none.
  struct Row {
    const char* track;
    const char* paddedHex;
  } rows[] = {
      {"622202123456789=2512", "622202123456789D2512FFFFFFFFFFFFFFFFFFFFFFFFFFFF"},
      {"6222021234567890123=2512107", "6222021234567890123D2512107FFFFFFFFFFFFFFFFFFFFF"},  // 21 F
      {"6222021234567890123=25121010000012345", "6222021234567890123D25121010000012345FFFFFFFFFFF"},
      {"6222021234567890123=2512101000001234567890123456", "6222021234567890123D2512101000001234567890123456"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.track);
    unsigned char out[24], keyBlock[16];
    ASSERT_EQ(encryptTrk2_(r.track, out, (int)strlen(r.track)), 0);
    ASSERT_EQ(encryptTrk2Key_(keyBlock, cfgPath_.c_str()), 0);
    std::string session = SessionKeyOf(keyBlock);
    EXPECT_EQ(testkit::Hex(Tdes(session, Bytes(out, 24), false)), r.paddedHex);
  }
}

TEST_F(Cipher, EachTrackGetsAFreshSessionKey) {
  std::set<std::string> keys;
  for (int i = 0; i < 8; ++i) {
    unsigned char out[24], k1[16], k2[16];
    ASSERT_EQ(encryptTrk2_("6222021234567890123=2512", out, 24), 0);
    ASSERT_EQ(encryptTrk2Key_(k1, nullptr), 0);
    ASSERT_EQ(encryptTrk2Key_(k2, nullptr), 0);
    EXPECT_EQ(Bytes(k1, 16), Bytes(k2, 16));  // the key of the last track, as often as asked
    keys.insert(SessionKeyOf(k1));
  }
  // A set drops duplicates, so eight entries mean that no two tracks shared a session key.
  EXPECT_EQ(keys.size(), 8u);
}

TEST_F(Cipher, SessionKeyBeforeAnyTrackIsZero) {
  unsigned char keyBlock[16];
  ASSERT_EQ(encryptTrk2Key_(keyBlock, nullptr), 0);
  EXPECT_EQ(Bytes(keyBlock, 16), Tdes(kTrackKey, std::string(16, '\0'), true));
}

TEST_F(Cipher, TrackOverFortyEightCharactersIsRefused) {
  std::string track(49, '6');
  unsigned char out[24];
  // The AA filling proves that the zeros checked below were written by the call. The return value
  // is 0 as for an accepted track, so the zeroed output is what shows the refusal.
  memset(out, 0xAA, sizeof out);
  EXPECT_EQ(encryptTrk2_(track.c_str(), out, 49), 0);
  EXPECT_EQ(Bytes(out, 24), std::string(24, '\0'));
  memset(out, 0xAA, sizeof out);
  EXPECT_EQ(encryptTrk2_(track.c_str(), out, -1), 0);
  EXPECT_EQ(Bytes(out, 24), std::string(24, '\0'));
}

TEST_F(Cipher, NoSecretsInLog) {
  const char* pin = "918273";
  unsigned char block[8];
  ASSERT_EQ(getPinDataAuto_("0000400000000001", pin, block, cfgPath_.c_str()), 1);
  char buf[16] = "918273";
  ASSERT_EQ(getPinData_(1, "0000400000000001", "000000001000", buf, cfgPath_.c_str()), 1);
  unsigned char mac[8], out[24], keyBlock[16];
  std::string msg = Message(64);
  ASSERT_EQ(softCalMac_(64, (unsigned char*)&msg[0], mac, 1), 0);
  ASSERT_EQ(encryptTrk2_("6222021234567890123=2512", out, 24), 0);
  ASSERT_EQ(encryptTrk2Key_(keyBlock, nullptr), 0);

  std::string log = LogText(dir_);
  // Has to come first, because every search for an absent text would pass on an empty log.
  ASSERT_NE(log.find("GetPinData"), std::string::npos) << "the debug log was not written";
  EXPECT_EQ(log.find("0000400000000001"), std::string::npos) << "account field unmasked";
  // Keys are searched for in hex, both clear and sealed, since a sealed working key must not be
  // logged either.
  const std::string secrets[] = {pin,
                                 testkit::Hex(Bytes(block, 8)),
                                 testkit::Hex(kPinKey),
                                 testkit::Hex(kMacKey),
                                 testkit::Hex(kMasterKey),
                                 testkit::Hex(kTrackKey),
                                 testkit::Hex(kStoreKey),
                                 SealedHex(kPinKey),
                                 SealedHex(kMacKey)};
  for (const std::string& s : secrets) EXPECT_EQ(log.find(s), std::string::npos) << s;
  // Looks for the PIN as plain digits in the library's writable memory, after both PIN exports
  // have handled it and before the library is unloaded.
  EXPECT_EQ(ModuleGlobals(lib_).find(pin), std::string::npos) << "the PIN stayed in the library's globals";
}

}  // namespace
