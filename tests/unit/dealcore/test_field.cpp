// The field descriptors: each kind packs, unpacks and round-trips; the encoder and decoder
// refuse what the table does not allow; the cursor's first failure sticks.
#include <string.h>

#include "IsoField.h"
#include "dctest.h"

using dctest::FromHex;
using dctest::Hex;

namespace {

std::string Encode(int no, const std::string& data, int length, int room = 8000) {
  unsigned char out[8000];
  int n = IsoEncodeField(no, data.data(), length, out, room);
  return n < 0 ? "rc" + std::to_string(n) : Hex(std::string((const char*)out, (size_t)n));
}

struct KindCase {
  int field;
  std::string data;  // prepared data (digit text, bytes, or raw binary)
  int length;
  std::string wire;  // expected bytes, hex
  std::string stored;  // what the decoder gives back: digits (BCD), bytes or hex (binary)
};

TEST(IsoField, EachKindPacksUnpacksAndRoundTrips) {
  const KindCase cases[] = {
      {22, "021", 3, "0210", "021"},                      // BCD fixed, odd: trailing 0 half
      {3, "310000", 6, "310000", "310000"},               // BCD fixed, even
      {2, "6222021234567890123", 19, "196222021234567890123" "0"},  // BCD var, 1-byte prefix, odd
      {36, "1234567890", 10, "00101234567890", "1234567890"},       // BCD var, 2-byte prefix
      {48, std::string(62, '0'), 62, "0062" + std::string(62, '0'), std::string(62, '0')},
      {35, std::string(48, 'A'), 48, "48" + std::string(48, 'A'), std::string(48, 'A')},  // hex digits
      {41, "12345678", 8, "3132333435363738", "12345678"},          // ASCII fixed
      {44, "ABC", 3, "03414243", "ABC"},                            // ASCII var, 1-byte prefix
      {63, "001", 3, "0003303031", "001"},                          // ASCII var, 2-byte prefix
      {52, FromHex("0011223344556677"), 64, "0011223344556677", "0011223344556677"},  // binary
  };
  for (const KindCase& c : cases) {
    SCOPED_TRACE("field " + std::to_string(c.field));
    std::string stored = c.stored.empty() ? c.data : c.stored;
    ASSERT_EQ(Encode(c.field, c.data, c.length), c.wire);
    std::string wire = FromHex(c.wire);
    IsoFieldView v;
    int used = IsoDecodeField((const unsigned char*)wire.data(), (int)wire.size(), c.field, &v);
    ASSERT_EQ(used, (int)wire.size());
    EXPECT_EQ(v.length, c.length);
    std::string back;
    const IsoFieldDef* def = IsoFieldInfo(c.field);
    if (def->format == ISO_ASC) {
      back.assign((const char*)v.data, (size_t)v.dataBytes);
    } else {
      int digits = def->format == ISO_BIN ? v.dataBytes * 2 : v.length;
      back.resize((size_t)digits);
      IsoUnpackBcd(v.data, digits, &back[0]);
    }
    EXPECT_EQ(back, stored);
  }
}

TEST(IsoField, PrefixIsDecimalBcd) {
  unsigned char p[2];
  ASSERT_EQ(IsoPutPrefix(48, 1, p), 1);
  EXPECT_EQ(p[0], 0x48);
  ASSERT_EQ(IsoPutPrefix(999, 2, p), 2);
  EXPECT_EQ(Hex(std::string((const char*)p, 2)), "0999");
  ASSERT_EQ(IsoPutPrefix(4000, 2, p), 2);
  EXPECT_EQ(Hex(std::string((const char*)p, 2)), "4000");
  EXPECT_EQ(IsoPutPrefix(100, 1, p), ISO_ERR_LENGTH);
  const unsigned char bad1[] = {0x1A}, bad2[] = {0x0A, 0x00}, bad3[] = {0x00, 0xF1};
  EXPECT_EQ(IsoGetPrefix(bad1, 1), ISO_ERR_PREFIX);
  EXPECT_EQ(IsoGetPrefix(bad2, 2), ISO_ERR_PREFIX);
  EXPECT_EQ(IsoGetPrefix(bad3, 2), ISO_ERR_PREFIX);
}

TEST(IsoField, PackingOfCharacters) {
  // '=' (the track separator) packs as D, hex letters as their value, anything below '0' as 0.
  unsigned char out[4];
  IsoPackBcd("9=aF", 4, out);
  EXPECT_EQ(Hex(std::string((const char*)out, 2)), "9DAF");
  IsoPackBcd(" \0/1", 4, out);
  EXPECT_EQ(Hex(std::string((const char*)out, 2)), "0001");
  IsoPackBcd("xz", 2, out);
  EXPECT_EQ(out[0], 0x00);
}

TEST(IsoField, EncoderRefusesWhatTheTableForbids) {
  EXPECT_EQ(Encode(2, std::string(21, '1'), 21), "rc" + std::to_string(ISO_ERR_TOO_LONG));
  EXPECT_EQ(Encode(46, std::string(1000, 'x'), 1000), "rc" + std::to_string(ISO_ERR_TOO_LONG));
  EXPECT_EQ(Encode(4, "123", 3), "rc" + std::to_string(ISO_ERR_LENGTH));     // fixed field, wrong size
  EXPECT_EQ(Encode(41, "12345678", 8, 7), "rc" + std::to_string(ISO_ERR_SHORT));  // no room
  EXPECT_EQ(Encode(65, "1", 1), "rc" + std::to_string(ISO_ERR_FIELD));
  EXPECT_EQ(Encode(0, "1", 1), "rc" + std::to_string(ISO_ERR_FIELD));
  // A zero-length variable field is allowed in a request: the prefix alone.
  EXPECT_EQ(Encode(63, "", 0), "0000");
  EXPECT_EQ(Encode(47, std::string(4000, 'j'), 4000).substr(0, 4), "4000");
}

struct BadCase {
  const char* what;
  int field;
  std::string wire;
  int error;
};

TEST(IsoField, DecoderNeverReadsPastItsRoom) {
  const BadCase cases[] = {
      {"prefix with A-F", 2, FromHex("1A") + std::string(10, '\x11'), ISO_ERR_PREFIX},
      {"two-byte prefix with A-F", 63, FromHex("00A1") + std::string(200, 'x'), ISO_ERR_PREFIX},
      {"over the maximum", 2, FromHex("21") + std::string(11, '\x11'), ISO_ERR_TOO_LONG},
      {"over the maximum, 2-byte", 46, FromHex("1000") + std::string(1000, 'x'), ISO_ERR_TOO_LONG},
      {"data cut", 35, FromHex("48") + std::string(23, '\x11'), ISO_ERR_SHORT},
      {"prefix cut", 47, FromHex("40"), ISO_ERR_SHORT},
      {"fixed field cut", 42, "12345678901234", ISO_ERR_SHORT},
      {"empty room", 3, "", ISO_ERR_SHORT},
      {"zero-maximum field with data", 55, FromHex("01") + "x", ISO_ERR_TOO_LONG},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The bytes sit at the very end of a heap block, so a read past them would be caught.
    std::vector<unsigned char> buf(c.wire.begin(), c.wire.end());
    IsoFieldView v;
    EXPECT_EQ(IsoDecodeField(buf.data(), (int)buf.size(), c.field, &v), c.error);
  }
}

TEST(IsoField, CursorErrorSticks) {
  std::string bytes = FromHex("0210") + FromHex("19") + "short";
  IsoCursor cur;
  IsoCursorInit(&cur, (const unsigned char*)bytes.data(), (int)bytes.size());
  IsoFieldView v;
  EXPECT_TRUE(IsoCursorField(&cur, 22, &v));
  EXPECT_FALSE(IsoCursorField(&cur, 2, &v));
  EXPECT_EQ(cur.error, ISO_ERR_SHORT);
  // Later reads give nothing even where bytes are left.
  EXPECT_EQ(IsoCursorTake(&cur, 1), nullptr);
  EXPECT_FALSE(IsoCursorField(&cur, 39, &v));
  EXPECT_EQ(cur.error, ISO_ERR_SHORT);
}

}  // namespace
