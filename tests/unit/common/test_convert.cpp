// Hex, BCD, two-byte length, packed decimal and digit-text converters: byte-exact tables with
// the limits and the bad inputs (non-hex digits, odd counts, over-long counts, values too big).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Convert.h"
#include "testkit.h"

namespace {

// Appends byte by byte, so 0x00 is kept and counted in size(); building the string from a literal
// would stop at the first zero byte.
std::string Bytes(std::initializer_list<int> b) {
  std::string s;
  for (int v : b) s += (char)v;
  return s;
}

// The pointer is good only as long as the string lives. A temporary may be passed straight into a
// call, as in U(Bytes({0x80, 0x01})), but the result must not be kept after that statement.
const unsigned char* U(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

}  // namespace

// nDigits counts hex digits and not input bytes, so 3 digits of 0A FF take the whole first byte
// and the high half of the second.
TEST(BytesToHex, WritesUpperCaseDigitsWithoutTerminator) {
  struct Case {
    std::string in;
    uint16_t nDigits;
    const char* want;
  } cases[] = {
      {Bytes({0x0A, 0xFF}), 4, "0AFF"},
      {Bytes({0x0A, 0xFF}), 3, "0AF"},  // odd count ends with the high nibble of the last byte
      {Bytes({0x12, 0xAB, 0xCD}), 1, "1"},
      {Bytes({0x00, 0x9F, 0xE0}), 6, "009FE0"},
      {Bytes({0x55}), 0, ""},
  };
  for (const Case& c : cases) {
    char out[16];
    // The filler makes both a terminator and an overrun visible: the character right after the
    // last digit must still be '#'.
    memset(out, '#', sizeof out);
    EXPECT_TRUE(BytesToHex(U(c.in), out, c.nDigits));
    size_t n = strlen(c.want);
    EXPECT_EQ(std::string(out, n), c.want) << c.want;
    EXPECT_EQ(out[n], '#') << "wrote past " << n << " digits";
  }
}

// Writes nChars / 2 bytes. A bad character counts as the digit 0 without failing the call: in
// "G1zZ" the pair G1 gives 0x01 and zZ gives 0x00, and the result is still true.
TEST(HexToBytes, PacksPairsInEitherCase) {
  struct Case {
    const char* in;
    uint16_t nChars;
    std::string want;
  } cases[] = {
      {"0AFF", 4, Bytes({0x0A, 0xFF})},
      {"0aff", 4, Bytes({0x0A, 0xFF})},
      {"aBcD12", 6, Bytes({0xAB, 0xCD, 0x12})},
      {"12345", 5, Bytes({0x12, 0x34})},  // odd count: the last digit is ignored
      {"7", 1, ""},
      {"G1zZ", 4, Bytes({0x01, 0x00})},  // non-hex characters pack as 0
      {"\xB0\xA1" "F0", 4, Bytes({0x00, 0xF0})},  // GBK bytes (negative chars) pack as 0
  };
  for (const Case& c : cases) {
    unsigned char out[8];
    memset(out, 0xEE, sizeof out);
    EXPECT_TRUE(HexToBytes(c.in, out, c.nChars));
    // Compared as hex text so that a mismatch prints readable bytes.
    EXPECT_EQ(testkit::Hex(std::string((char*)out, c.want.size())), testkit::Hex(c.want)) << c.in;
    EXPECT_EQ(out[c.want.size()], 0xEE) << "wrote past " << c.want.size() << " bytes: " << c.in;
  }
}

// Goes through all 256 byte values, so each nibble is met in both the high and the low place.
TEST(HexToBytes, RoundTripsEveryByteValue) {
  unsigned char all[256];
  for (int i = 0; i < 256; ++i) all[i] = (unsigned char)i;
  // Exactly two digits for each of the 256 bytes. There is no room for a terminator, which
  // BytesToHex does not write.
  char hex[512];
  ASSERT_TRUE(BytesToHex(all, hex, 512));
  EXPECT_EQ(std::string(hex, 6), "000102");
  EXPECT_EQ(std::string(hex + 506, 6), "FDFEFF");
  unsigned char back[256];
  ASSERT_TRUE(HexToBytes(hex, back, 512));
  EXPECT_EQ(memcmp(all, back, 256), 0);
}

// The number is zero-filled to two digits a byte; when it has more digits than that, the end is
// lost and not the front: 12345 in two bytes gives 12 34. LongToPacked does the reverse and keeps
// the last digits.
TEST(U16ToBcd, ZeroFillsAndKeepsTheLeadingDigits) {
  struct Case {
    unsigned value;
    int nBytes;
    std::string want;
  } cases[] = {
      {1234, 2, Bytes({0x12, 0x34})},
      {7, 2, Bytes({0x00, 0x07})},
      {0, 1, Bytes({0x00})},
      {65535, 3, Bytes({0x06, 0x55, 0x35})},
      {12345, 2, Bytes({0x12, 0x34})},  // too many digits: the first four are kept
      {999, 1, Bytes({0x99})},
      {42, 10, Bytes({0, 0, 0, 0, 0, 0, 0, 0, 0, 0x42})},
  };
  for (const Case& c : cases) {
    unsigned char out[12];
    memset(out, 0xEE, sizeof out);
    EXPECT_TRUE(U16ToBcd((uint16_t)c.value, out, c.nBytes));
    EXPECT_EQ(testkit::Hex(std::string((char*)out, c.want.size())), testkit::Hex(c.want)) << c.value;
    EXPECT_EQ(out[c.want.size()], 0xEE) << c.value;
  }
}

// Ten bytes is the largest count accepted. A count of zero or below is not an error: it returns
// true and leaves the buffer alone.
TEST(U16ToBcd, RefusesMoreThanTenBytesAndWritesNothing) {
  unsigned char out[12];
  memset(out, 0xEE, sizeof out);
  EXPECT_FALSE(U16ToBcd(1234, out, 11));
  EXPECT_TRUE(U16ToBcd(1234, out, 0));
  EXPECT_TRUE(U16ToBcd(1234, out, -3));
  for (unsigned char b : out) EXPECT_EQ(b, 0xEE);
}

// The digits may amount to more than 16 bits, and the result is then taken modulo 65536 without an
// error: 1234567 gives 54919.
TEST(BcdToU16, ReadsDigitsKeptToSixteenBits) {
  struct Case {
    std::string in;
    int nBytes;
    unsigned want;
  } cases[] = {
      {Bytes({0x12, 0x34}), 2, 1234},
      {Bytes({0x00, 0x07}), 2, 7},
      {Bytes({0x06, 0x55, 0x35}), 3, 65535},
      {Bytes({0x06, 0x55, 0x36}), 3, 0},          // 65536 wraps
      {Bytes({0x01, 0x23, 0x45, 0x67}), 4, 1234567u % 65536u},
      {Bytes({0x99}), 0, 0},
  };
  for (const Case& c : cases) {
    // Starts as a value no row expects, so the row with no bytes proves that the output is set to
    // 0 and not left as it was.
    uint16_t out = 0xBEEF;
    EXPECT_TRUE(BcdToU16(U(c.in), &out, c.nBytes));
    EXPECT_EQ(out, c.want) << testkit::Hex(c.in);
  }
}

// 300 is 1 * 256 + 44, hence 01 2C. The third byte of the buffer is a guard, since exactly two may
// be written.
TEST(BigEndian16, WritesHighByteFirstAndReadsItBack) {
  struct Case {
    int value;
    std::string bytes;
  } cases[] = {
      {300, Bytes({0x01, 0x2C})},
      {0, Bytes({0x00, 0x00})},
      {255, Bytes({0x00, 0xFF})},
      {65535, Bytes({0xFF, 0xFF})},
  };
  for (const Case& c : cases) {
    unsigned char out[3] = {0xEE, 0xEE, 0xEE};
    IntToBE16(c.value, out);
    EXPECT_EQ(testkit::Hex(std::string((char*)out, 2)), testkit::Hex(c.bytes)) << c.value;
    EXPECT_EQ(out[2], 0xEE);
    EXPECT_EQ(BE16ToInt(out), c.value);
  }
  // Bytes above 0x7F are read as unsigned.
  EXPECT_EQ(BE16ToInt(U(Bytes({0x80, 0x01}))), 32769);
}

// The answer is 1 or 0, and only the first n characters count: "ab-1" passes with n 2 and fails
// with n 4. An n of zero or below gives 0, unlike IsAllDigits, which accepts an empty range.
TEST(IsAlnumText, OnlyAsciiLettersAndDigitsOverAtLeastOneCharacter) {
  struct Case {
    const char* s;
    int n;
    int want;
  } cases[] = {
      {"ab12XZ", 6, 1}, {"ab12XZ", 3, 1}, {"ab-1", 4, 0}, {"ab-1", 2, 1}, {"ab", 0, 0},
      {"ab", -1, 0},    {"a b", 3, 0},    {"\xB0\xA1", 2, 0},  // GBK bytes are not letters
      {"ab", 5, 0},     // the terminator is not a letter, and nothing past it is read
  };
  for (const Case& c : cases) EXPECT_EQ(IsAlnumText(c.s, c.n), c.want) << c.s << " n=" << c.n;
}

// n bytes hold 2n - 1 digits and then the sign, C for plus and D for minus: 123 in two bytes is 12
// 3C. The largest 32-bit value has ten digits, so in six bytes, with eleven places, it gets one
// leading zero.
TEST(PackedDecimal, SignInTheLowNibbleOfTheLastByte) {
  struct Case {
    int32_t value;
    int nBytes;
    std::string packed;
  } cases[] = {
      {123, 2, Bytes({0x12, 0x3C})},
      {-123, 2, Bytes({0x12, 0x3D})},
      {0, 1, Bytes({0x0C})},
      {5, 3, Bytes({0x00, 0x00, 0x5C})},
      {2147483647, 6, Bytes({0x02, 0x14, 0x74, 0x83, 0x64, 0x7C})},
  };
  for (const Case& c : cases) {
    unsigned char out[8];
    memset(out, 0xEE, sizeof out);
    LongToPacked(c.value, out, c.nBytes);
    EXPECT_EQ(testkit::Hex(std::string((char*)out, c.packed.size())), testkit::Hex(c.packed)) << c.value;
    EXPECT_EQ(out[c.packed.size()], 0xEE);
    // Neither 0 nor any other expected value, so the row for zero shows that PackedToLong really
    // stores its result.
    int32_t back = 77;
    EXPECT_EQ(PackedToLong(out, &back, c.nBytes), 0);
    EXPECT_EQ(back, c.value);
  }
}

// Digits are lost from the front here and no error is reported, as the function returns nothing to
// check.
TEST(PackedDecimal, DropsDigitsThatDoNotFitAndReadsOtherSignsAsNegative) {
  unsigned char out[2];
  LongToPacked(12345, out, 2);  // three digit places: 345 remains
  EXPECT_EQ(testkit::Hex(std::string((char*)out, 2)), "345C");
  // The lowest int32_t, spelt as a subtraction because 2147483648 does not fit an int. Its
  // positive counterpart does not fit either, yet the digits must come out right: the last three
  // of 2147483648 are 648, followed by D.
  LongToPacked(-2147483647 - 1, out, 2);
  EXPECT_EQ(testkit::Hex(std::string((char*)out, 2)), "648D");

  int32_t v = 0;
  EXPECT_EQ(PackedToLong(U(Bytes({0x12, 0x3F})), &v, 2), 0);
  EXPECT_EQ(v, -123);
  EXPECT_EQ(PackedToLong(U(Bytes({0x12, 0x3A})), &v, 2), 0);
  EXPECT_EQ(v, -123);
}

// A bad character gives -1 but still stores the digits read before it, so "12a4" leaves 12 in the
// output. A caller must look at the result code before using the value.
TEST(DigitsToULong, ResultCodes) {
  struct Case {
    const char* text;
    int n;
    short rc;
    uint32_t want;
  } cases[] = {
      {"12345678", 8, 0, 12345678u}, {"00042", 5, 0, 42u}, {"123", 2, 0, 12u},
      {"12a4", 4, -1, 12u},          {"x1", 2, -1, 0u},    {"", 0, 0, 0u},
      {"12", 3, -1, 12u},            // the terminator is a non-digit
  };
  for (const Case& c : cases) {
    uint32_t out = 999;
    EXPECT_EQ(DigitsToULong(&out, c.text, c.n), c.rc) << c.text;
    EXPECT_EQ(out, c.want) << c.text;
  }
  uint32_t out = 999;
  // Nine digits are refused with -2 by the count alone. Unlike the -1 case, the output is not
  // touched.
  EXPECT_EQ(DigitsToULong(&out, "123456789", 9), -2);
  EXPECT_EQ(out, 999u);
}

// The -1 for a number that is too long does not mean that nothing was written: 12345 in three
// places returns -1 and leaves "345" in the buffer.
TEST(ULongToDigits, RightAlignedZeroFilledWithoutTerminator) {
  struct Case {
    uint32_t value;
    int n;
    short rc;
    const char* want;
  } cases[] = {
      {42, 6, 0, "000042"},       {0, 1, 0, "0"},
      {4294967295u, 10, 0, "4294967295"},
      {4294967295u, 12, 0, "004294967295"},
      {12345, 3, -1, "345"},      // too many digits: the last n are kept
  };
  for (const Case& c : cases) {
    char out[16];
    memset(out, '#', sizeof out);
    EXPECT_EQ(ULongToDigits(c.value, out, c.n), c.rc) << c.value;
    EXPECT_EQ(std::string(out, c.n), c.want);
    EXPECT_EQ(out[c.n], '#');
  }
  // With no places to fill the result is also -1, but here the buffer must stay as it was.
  char out[4] = {'#', '#', '#', '#'};
  EXPECT_EQ(ULongToDigits(5, out, 0), -1);
  EXPECT_EQ(ULongToDigits(5, out, -2), -1);
  EXPECT_EQ(std::string(out, 4), "####");
}
