// Single DES: published known answers, agreement with libcrypto on a seeded sample, and the
// hex wrappers' text rules (either case in, upper case out, no terminator).
// The low-level DES call is deprecated in OpenSSL 3 but is the simplest independent reference.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <gtest/gtest.h>
#include <openssl/des.h>

#include <cstring>
#include <random>
#include <string>

#include "Des.h"
#include "testkit.h"

namespace {

// Reads two digits at a time. The first is tested before the second, so the loop never looks
// beyond the terminator; a single digit left at the end is dropped.
std::string Bytes(const char* hex) {
  std::string b;
  for (size_t i = 0; hex[i] && hex[i + 1]; i += 2) b += (char)std::stoi(std::string(hex + i, 2), nullptr, 16);
  return b;
}

// Borrows the string's own memory, so the string must outlive the use of the pointer. The tests
// keep keys and blocks in named strings for that reason.
const unsigned char* U(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// One known answer as upper case hex, 16 digits a field. The case matters, because the results are
// compared as text with the output of Hex.
struct Vector {
  const char* key;
  const char* plain;
  const char* cipher;
};

// The standard's worked example, variable-plaintext and variable-key known answers, and
// S-box known answers.
const Vector kVectors[] = {
    {"133457799BBCDFF1", "0123456789ABCDEF", "85E813540F0AB405"},
    {"0101010101010101", "8000000000000000", "95F8A5E5DD31D900"},
    {"0101010101010101", "4000000000000000", "DD7F121CA5015619"},
    {"0101010101010101", "2000000000000000", "2E8653104F3834EA"},
    {"0101010101010101", "1000000000000000", "4BD388FF6CD81D4F"},
    {"0101010101010101", "0800000000000000", "20B9E767B2FB1456"},
    {"0101010101010101", "0400000000000000", "55579380D77138EF"},
    {"0101010101010101", "0200000000000000", "6CC5DEFAAF04512F"},
    {"0101010101010101", "0100000000000000", "0D9F279BA5D87260"},
    {"0101010101010101", "0080000000000000", "D9031B0271BD5A0A"},
    {"0101010101010101", "0000000000000001", "166B40B44ABA4BD6"},
    {"8001010101010101", "0000000000000000", "95A8D72813DAA94D"},
    {"4001010101010101", "0000000000000000", "0EEC1487DD8C26D5"},
    {"2001010101010101", "0000000000000000", "7AD16FFB79C45926"},
    {"1001010101010101", "0000000000000000", "D3746294CA6A6CF3"},
    {"0801010101010101", "0000000000000000", "809F5F873C1FD761"},
    {"0401010101010101", "0000000000000000", "C02FAFFEC989D1FC"},
    {"0201010101010101", "0000000000000000", "4615AA1D33E72F10"},
    {"0180010101010101", "0000000000000000", "2055123350C00858"},
    {"0101010101010180", "0000000000000000", "9CC62DF43B6EED74"},
    {"7CA110454A1A6E57", "01A1D6D039776742", "690F5B0D9A26939B"},
    {"0131D9619DC1376E", "5CD54CA83DEF57DA", "7A389D10354BD271"},
    {"07A1133E4A0B2686", "0248D43806F67172", "868EBB51CAB4599A"},
    {"3849674C2602319E", "51454B582DDF440A", "7178876E01F19B2A"},
    {"04B915BA43FEB5B6", "42FD443059577FA2", "AF37FB421F8C4095"},
};

// Always reads eight bytes, one DES block, so it must not be given anything shorter.
std::string Hex(const unsigned char* b) { return testkit::Hex(std::string((const char*)b, 8)); }

// Each row is used twice: plain must encrypt to cipher, and cipher must decrypt to plain. A fault
// that cancels itself out in a round trip would still be seen.
TEST(DesBlock, KnownAnswersBothDirections) {
  for (const Vector& v : kVectors) {
    SCOPED_TRACE(std::string(v.key) + " / " + v.plain);
    std::string key = Bytes(v.key), plain = Bytes(v.plain), cipher = Bytes(v.cipher);
    unsigned char out[8];
    DesEncryptBlock(U(plain), U(key), out);
    EXPECT_EQ(Hex(out), v.cipher);
    DesDecryptBlock(U(cipher), U(key), out);
    EXPECT_EQ(Hex(out), v.plain);
  }
}

// DES uses 56 of the 64 key bits; the lowest bit of each byte is parity. Flipping it in all eight
// bytes, 13 to 12 and 34 to 35 for example, must leave the result unchanged.
TEST(DesBlock, ParityBitsAreIgnored) {
  std::string key = Bytes("133457799BBCDFF1"), plain = Bytes("0123456789ABCDEF");
  std::string flipped = key;
  for (char& c : flipped) c ^= 0x01;
  unsigned char a[8], b[8];
  DesEncryptBlock(U(plain), U(key), a);
  DesEncryptBlock(U(plain), U(flipped), b);
  EXPECT_EQ(Hex(a), Hex(b));
}

// Holds only if the whole block is read before the first output byte is stored. Callers that pass
// one buffer for both depend on this.
TEST(DesBlock, OutputMayOverwriteInput) {
  std::string key = Bytes("133457799BBCDFF1");
  unsigned char block[8];
  memcpy(block, Bytes("0123456789ABCDEF").data(), 8);
  DesEncryptBlock(block, U(key), block);
  EXPECT_EQ(Hex(block), "85E813540F0AB405");
  DesDecryptBlock(block, U(key), block);
  EXPECT_EQ(Hex(block), "0123456789ABCDEF");
}

// The cores take the key first and the block forms take the data first. All these pointers have
// the same type, so a swapped pair compiles without complaint and simply gives another result.
TEST(DesBlock, KeyFirstCoresMatchDataFirstForms) {
  std::string key = Bytes("0131D9619DC1376E"), plain = Bytes("5CD54CA83DEF57DA");
  unsigned char a[8], b[8];
  DesCoreEncrypt(U(key), U(plain), a);
  DesEncryptBlock(U(plain), U(key), b);
  EXPECT_EQ(Hex(a), Hex(b));
  DesCoreDecrypt(U(key), a, b);
  EXPECT_EQ(Hex(b), "5CD54CA83DEF57DA");
}

TEST(DesHex, AgreesWithLibcryptoOnSeededSample) {
  // A fixed seed makes each run use the same 500 pairs, and the standard defines this generator's
  // output exactly, so a failure can be repeated on another machine.
  std::mt19937 rng(20240611u);
  for (int n = 0; n < 500; ++n) {
    unsigned char key[8], data[8], expEnc[8], expDec[8];
    for (int i = 0; i < 8; ++i) {
      key[i] = (unsigned char)rng();
      data[i] = (unsigned char)rng();
    }
    DES_key_schedule ks;
    // Random keys seldom have correct parity, and this call accepts them as they are; the checked
    // form would refuse them.
    DES_set_key_unchecked((const_DES_cblock*)key, &ks);
    DES_ecb_encrypt((const_DES_cblock*)data, (DES_cblock*)expEnc, &ks, DES_ENCRYPT);
    // The same random block is also treated as ciphertext, so decryption is compared with the
    // reference independently of our own encryption.
    DES_ecb_encrypt((const_DES_cblock*)data, (DES_cblock*)expDec, &ks, DES_DECRYPT);

    std::string keyHex = Hex(key), dataHex = Hex(data);
    // The wrappers write 16 digits and no terminator. The zeroed 17th character ends the text,
    // both for the comparisons and where enc is passed on as input.
    char enc[17] = {0}, dec[17] = {0}, back[17] = {0};
    ASSERT_TRUE(DesEncryptHex(dataHex.c_str(), keyHex.c_str(), enc));
    ASSERT_TRUE(DesDecryptHex(dataHex.c_str(), keyHex.c_str(), dec));
    ASSERT_EQ(std::string(enc), Hex(expEnc)) << keyHex << " " << dataHex;
    ASSERT_EQ(std::string(dec), Hex(expDec)) << keyHex << " " << dataHex;
    ASSERT_TRUE(DesDecryptHex(enc, keyHex.c_str(), back));
    ASSERT_EQ(std::string(back), dataHex);
  }
}

// The buffer is larger than the 16 digits and filled with '#', so an added terminator would be
// noticed at position 16.
TEST(DesHex, ReadsEitherCaseWritesUpperCaseWithoutTerminator) {
  char out[18];
  memset(out, '#', sizeof out);
  EXPECT_TRUE(DesEncryptHex("0123456789abcdef", "133457799bbcdff1", out));
  EXPECT_EQ(std::string(out, 16), "85E813540F0AB405");
  EXPECT_EQ(out[16], '#');
}

// The second text is the first with four more digits, so equal results mean that the extra ones
// were never used.
TEST(DesHex, UsesOnlyTheFirstSixteenCharacters) {
  char a[17] = {0}, b[17] = {0};
  DesEncryptHex("0123456789ABCDEF", "133457799BBCDFF1", a);
  DesEncryptHex("0123456789ABCDEF77FF", "133457799BBCDFF1", b);
  EXPECT_STREQ(a, b);
}

// A short text is not refused: "0123" is encrypted as 0123000000000000. Callers get no warning
// about missing digits; of the cases here, only the null text returns false.
TEST(DesHex, ShortTextPacksTheMissingDigitsAsZero) {
  char a[17] = {0}, b[17] = {0};
  DesEncryptHex("0123", "133457799BBCDFF1", a);
  DesEncryptHex("0123000000000000", "133457799BBCDFF1", b);
  EXPECT_STREQ(a, b);
  EXPECT_FALSE(DesEncryptHex(nullptr, "133457799BBCDFF1", a));
}

TEST(DesPieces, InitialAndFinalPermutationsAreInverse) {
  uint64_t x = 0x0123456789ABCDEFull;
  // The last argument is the number of bits produced. The initial permutation runs first and the
  // final one must put all 64 bits back in place.
  EXPECT_EQ(DesPermute(DesPermute(x, DES_IP, 64), DES_FP, 64), x);
  // Expansion copies the neighbouring bits: bit 32 leads, bit 1 closes.
  EXPECT_EQ(DesPermute(0x80000001u, DES_E, 48), 0xC00000000003ull);
}

}  // namespace
