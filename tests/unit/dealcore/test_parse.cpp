// The reply parser: replies composed from readable field lists parse into the DynData members
// named; every malformed reply is unparsable and leaves each stored length within its member;
// the MAC check takes the "A0" path; a sign-in reply hands over its keys and batch.
#include <stdio.h>
#include <string.h>

#include "CfgFile.h"
#include "IsoCodec.h"
#include "Paths.h"
#include "dctest.h"
#include "testkit.h"

using namespace dctest;

namespace {

const char kTpdu[] = "6000000300";

// Values are hex as they go on the wire, in ascending field order. Variable fields open with a
// decimal length: two digits for fields 2, 32 and 44, four for 60 and 63. Field 2 says 19 digits,
// an odd count, so a closing "0" fills the last byte; field 44 says 22 and carries 8 + 3 + 8 + 3
// characters.
std::vector<Field> SaleReplyFields() {
  return {{2, "196222021234567890123" "0"}, {3, "000000"}, {4, "000000012345"}, {11, "000123"},
          {12, "101112"}, {13, "0301"}, {14, "4912"}, {15, "0301"}, {25, "00"}, {32, "0848020000"},
          {37, HexOf("101112000001")}, {38, HexOf("000001")}, {39, HexOf("00")}, {41, HexOf("12345678")},
          {42, HexOf("123456789012345")}, {44, "22" + HexOf("01020000   48020000   ")}, {49, HexOf("156")},
          {60, "000822000001"}, {63, "0003" + HexOf("CUP")}};
}

// Works on its own copy of the list, so the caller's stays as it was. A field already present is
// replaced, or dropped when hex is empty; a new one goes in before the first higher number, which
// keeps the list ascending however the calls are nested. An empty hex for an absent field would
// still insert an entry with no data.
std::vector<Field> With(std::vector<Field> fields, int no, const std::string& hex) {
  for (auto it = fields.begin(); it != fields.end(); ++it) {
    if (it->first == no) {
      if (hex.empty()) {
        // The erase invalidates the iterator, so the function has to return without advancing it.
        fields.erase(it);
      } else {
        it->second = hex;
      }
      return fields;
    }
  }
  auto at = fields.begin();
  while (at != fields.end() && at->first < no) ++at;
  fields.insert(at, {no, hex});
  return fields;
}

// Every stored length lies within its member.
void ExpectLengthsBounded() {
  // Each upper bound is the most its member may hold. Lengths are signed, so a negative value is
  // ruled out too. Run after a rejected reply, this catches a parser that stores a length first
  // and checks it later.
  EXPECT_TRUE(dynData.lenF002 >= 0 && dynData.lenF002 <= 20);
  EXPECT_TRUE(dynData.lenF032 >= 0 && dynData.lenF032 <= 12);
  EXPECT_TRUE(dynData.lenF035 >= 0 && dynData.lenF035 <= 48);
  EXPECT_TRUE(dynData.lenF036 >= 0 && dynData.lenF036 <= 104);
  EXPECT_TRUE(dynData.lenF044 >= 0 && dynData.lenF044 <= 28);
  EXPECT_TRUE(dynData.lenF046 >= 0 && dynData.lenF046 <= 1000);
  EXPECT_TRUE(dynData.lenF047 >= 0 && dynData.lenF047 <= 4000);
  EXPECT_TRUE(dynData.lenF048 >= 0 && dynData.lenF048 <= 62);
  EXPECT_TRUE(dynData.lenF056 >= 0 && dynData.lenF056 <= 1000);
  EXPECT_TRUE(dynData.lenF060 >= 0 && dynData.lenF060 <= 12);
  EXPECT_TRUE(dynData.lenF061 >= 0 && dynData.lenF061 <= 32);
  EXPECT_TRUE(dynData.lenF062 >= 0 && dynData.lenF062 <= 1000);
  EXPECT_TRUE(dynData.lenF063 >= 0 && dynData.lenF063 <= 1016);
}

// Starts each test from fresh fakes, a standard terminal and a sale (28). Tests that depend on the
// trade type set gsInData.tratype before they parse, since the parser treats the same bytes
// differently by type.
class Parser : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallFakes();
    StandardTerminal();
    StartTrade(28);
  }
  // By default the reply ends in an 8-byte MAC as field 64. Passing mac = false leaves it out,
  // which tests need when the last data field must also be the end of the message.
  std::string Reply(const std::vector<Field>& fields, bool mac = true, const char* mti = "0210") {
    return Compose(kTpdu, mti, fields, mac);
  }
};

TEST_F(Parser, SaleReplyFillsTheNamedMembers) {
  ASSERT_EQ(Parse(Reply(SaleReplyFields())), ISO_PARSED);
  EXPECT_EQ(DYN(resF000), std::string(2, '\0'));
  // The member is six bytes wide: four digits of message type and two zero bytes behind them.
  EXPECT_EQ(DYN(resF001), std::string("0210\0\0", 6));
  EXPECT_EQ(dynData.lenF002, 19);
  // The filler digit after the 19th is not taken as part of the number: byte 20 is zero, not '0'.
  EXPECT_EQ(DYN(resF002), std::string("6222021234567890123\0", 20));
  EXPECT_EQ(DYN(resF003), "000000");
  EXPECT_EQ(DYN(resF004), "000000012345");
  EXPECT_EQ(DYN(resF011), "000123");
  EXPECT_EQ(DYN(resF012), "101112");
  EXPECT_EQ(DYN(resF013), "0301");
  std::string expiry = "4912";
  // The expiry is held XORed with a mask, so the expected digits go through the same XOR before
  // the comparison.
  for (char& c : expiry) c = (char)(c ^ DYN_EXPIRY_MASK);
  EXPECT_EQ(DYN(resF014), expiry);
  EXPECT_EQ(DYN(reserved_74), std::string(4, '\0'));  // field 15 is not kept
  EXPECT_EQ(DYN(resF025), "00");
  EXPECT_EQ(dynData.lenF032, 8);
  // Compares one byte beyond the 8 digits, so that a stray digit behind the value would show.
  EXPECT_EQ(DYN(resF032).substr(0, 9), std::string("48020000\0", 9));
  EXPECT_EQ(DYN(resF037), "101112000001");
  EXPECT_EQ(DYN(resF038), "000001");
  EXPECT_EQ(DYN(resF039), "00");
  EXPECT_EQ(DYN(resF041), "12345678");
  EXPECT_EQ(DYN(resF042), std::string("123456789012345\0", 16));
  EXPECT_EQ(dynData.lenF044, 22);
  EXPECT_EQ(DYN(resF044).substr(0, 22), "01020000   48020000   ");
  EXPECT_EQ(DYN(resF049), "156");
  EXPECT_EQ(dynData.lenF060, 8);
  // "22000001" fills 8 of the 12 bytes and the rest must be zero. Digits 3 to 8, here 000001, are
  // the batch number that the sign-in tests vary.
  EXPECT_EQ(DYN(resF060), std::string("22000001\0\0\0\0", 12));
  EXPECT_EQ(dynData.lenF063, 3);
  EXPECT_EQ(DYN(resF063).substr(0, 4), std::string("CUP\0", 4));
  // Members the reply lacks stay zero, and so do the tail and the reserved areas.
  EXPECT_EQ(dynData.lenF046, 0);
  EXPECT_EQ(dynData.lenF062, 0);
  // Three areas joined into one comparison of 6 + 15 + 432 = 453 zero bytes; a parser that wrote
  // past a neighbouring member would break it.
  EXPECT_EQ(DYN(counter_trace) + DYN(casher) + DYN(reserved_8619), std::string(6 + 15 + 432, '\0'));
  EXPECT_EQ(gFake.macCalls, 1);
}

// A mismatch does not make the reply unparsable. Parse still returns ISO_PARSED and the "00" the
// reply brought in resF039 is replaced by "A0", so callers have to look at the code and not just
// the result.
TEST_F(Parser, MacMismatchTakesTheA0Path) {
  std::string good = Reply(SaleReplyFields());
  // Alters one character of the MAC, the last 8 bytes of the reply, with at counted from 0. '0'
  // becomes '1' and anything else becomes '0', so the character is sure to change.
  auto spoil = [](std::string r, int at) {
    r[r.size() - 8 + at] = r[r.size() - 8 + at] == '0' ? '1' : '0';
    return r;
  };
  // The first four MAC characters decide: a change at index 0 or 3 gives "A0", one at index 6
  // passes. Trade type 0 keeps "00" even with a wrong first character, and so does a reply without
  // field 64.
  struct Case {
    const char* what;
    int type;
    std::string reply;
    const char* code;
  } cases[] = {
      {"good MAC", 28, good, "00"},
      {"first character wrong", 28, spoil(good, 0), "A0"},
      {"fourth character wrong", 10, spoil(good, 3), "A0"},
      {"only characters 5-8 wrong", 28, spoil(good, 6), "00"},
      {"sign-in is never checked", 0, spoil(good, 0), "00"},
      {"no field 64: nothing to check", 28, Reply(SaleReplyFields(), false), "00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gsInData.tratype = c.type;
    ASSERT_EQ(Parse(c.reply), ISO_PARSED);
    EXPECT_EQ(DYN(resF039), c.code);
  }
  // A MAC that cannot be computed counts as a mismatch.
  gsInData.tratype = 28;
  // The reply is the good one, so the "A0" can only come from the failed computation.
  gFake.macResult = -8;
  ASSERT_EQ(Parse(good), ISO_PARSED);
  EXPECT_EQ(DYN(resF039), "A0");
}

// These fields announce more than their members hold, yet the reply parses: the value is cut, the
// stored length is the cut one, and parsing goes on behind the full announced length. Were it to
// go on behind the cut length, field 49 and the later fields would be read from the wrong place.
TEST_F(Parser, LongFieldsAreCutToTheirMembers) {
  std::vector<Field> f = SaleReplyFields();
  std::string d48 = std::string(30, '1') + "2" + std::string(39, '3');  // 70 digits
  // 70 digits cut to 62 leave the 30 ones, the 2 and 31 of the 39 threes.
  f = With(f, 48, "0070" + d48);
  // Of the 30 characters 23 are kept, ending in "ABC".
  f = With(f, 54, "0030" + HexOf("00012345678000000055ABCDEFGHIJ"));
  f = With(f, 56, "0005" + HexOf("hello"));
  f = With(f, 60, "0014" + std::string("22000001123456"));
  f = With(f, 61, "0040" + std::string(40, '7'));
  // 4000 bytes fill the member exactly, the largest length ExpectLengthsBounded allows.
  f = With(f, 47, "4000" + HexOf(std::string(4000, 'j')));
  ASSERT_EQ(Parse(Reply(f)), ISO_PARSED);
  EXPECT_EQ(dynData.lenF048, 62);
  EXPECT_EQ(DYN(resF048), d48.substr(0, 62));
  EXPECT_EQ(DYN(resF049), "156");
  EXPECT_EQ(DYN(resF054), "00012345678000000055ABC");
  EXPECT_EQ(dynData.lenF056, 5);
  EXPECT_EQ(dynData.lenF060, 12);
  EXPECT_EQ(DYN(resF060), "220000011234");
  EXPECT_EQ(dynData.lenF061, 32);
  EXPECT_EQ(DYN(resF061), std::string(32, '7'));
  EXPECT_EQ(dynData.lenF062, 0);
  EXPECT_EQ(dynData.lenF047, 4000);
  EXPECT_EQ(DYN(resF047), std::string(4000, 'j'));
  EXPECT_EQ(dynData.lenF048, 62);  // the member after 47 is untouched
}

TEST_F(Parser, MalformedRepliesAreUnparsable) {
  std::string good = Reply(SaleReplyFields());
  // Writes len into the first two bytes, high byte first. The length does not count those two
  // bytes, which is why reannounce passes the size less 2.
  auto announce = [](std::string r, int len) {
    r[0] = (char)(len >> 8);
    r[1] = (char)(len & 0xFF);
    return r;
  };
  auto reannounce = [&](const std::string& r) { return announce(r, (int)r.size() - 2); };
  std::string noMac = Reply(SaleReplyFields(), false);
  std::string bit62 = noMac;
  // The bitmap starts at byte 35 and its last byte covers fields 57 to 64 from the high bit down,
  // so 0x04 stands for field 62. No data is added: the five bytes of field 63 are then read as
  // field 62 and nothing is left for 63.
  bit62[35 + 7] = (char)(bit62[35 + 7] | 0x04);
  // Cases that alter the framing keep the other parts consistent, so each fails for one reason.
  // The 42-byte reply correctly announces 40 but is one byte short of the 43 before the field
  // data. Announcing 10 bytes less drops the 8-byte MAC and two of the three letters of field 63,
  // though the bytes are still in the buffer. The field 62 case has no MAC, as its 8 bytes plus
  // the 5 of field 63 would satisfy the announced 10.
  struct Case {
    const char* what;
    std::string reply;
  } cases[] = {
      {"no length", std::string("\x00", 1)},
      {"shorter than its fixed parts", announce(good.substr(0, 42), 40)},
      {"announces more than arrived", good.substr(0, good.size() - 1)},
      {"field area ends inside field 63", announce(good, (int)good.size() - 2 - 10)},
      {"field 2 prefix with A-F", Reply(With(SaleReplyFields(), 2, "1A6222021234567890123" "0"))},
      {"field 63 prefix with A-F", Reply(With(SaleReplyFields(), 63, "00B3" + HexOf("CUP")))},
      {"field 2 over its maximum", Reply(With(SaleReplyFields(), 2, "21" + std::string(22, '1')))},
      {"field 46 over its maximum", Reply(With(SaleReplyFields(), 46, "1000" + HexOf(std::string(1000, 'x'))))},
      {"empty variable field", Reply(With(SaleReplyFields(), 63, "0000"))},
      {"field 50 present", Reply(With(SaleReplyFields(), 50, "00"))},
      {"field 55 present", Reply(With(SaleReplyFields(), 55, "01" + HexOf("x")))},
      {"field 62 runs past the end", Reply(With(SaleReplyFields(), 62, "0010"), false)},
      {"bitmap names a field past the end", bit62},
      {"field 64 named but absent", reannounce(good.substr(0, good.size() - 8))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // An EXPECT, so the length check still runs when the result is wrong.
    EXPECT_EQ(Parse(c.reply), ISO_UNPARSABLE);
    ExpectLengthsBounded();
  }
  // A secondary bitmap is skipped as 8 bytes; named but missing, the reply is unparsable.
  std::string withSecondary = Reply({{3, "000000"}, {39, HexOf("00")}}, false);
  // The top bit of the first bitmap byte announces a secondary bitmap. It is inserted at 35 + 8 =
  // 43, before the field data, and the length is then written anew.
  withSecondary[35] = (char)(withSecondary[35] | 0x80);
  withSecondary.insert(43, std::string(8, '\0'));
  withSecondary = announce(withSecondary, (int)withSecondary.size() - 2);
  ASSERT_EQ(Parse(withSecondary), ISO_PARSED);
  EXPECT_EQ(DYN(resF003), "000000");
  EXPECT_EQ(DYN(resF039), "00");
  // Keeps 4 of the secondary bitmap's 8 bytes, with a length that agrees with the shortened reply.
  std::string cutSecondary = announce(withSecondary.substr(0, 47), 45);
  EXPECT_EQ(Parse(cutSecondary), ISO_UNPARSABLE);
}

TEST_F(Parser, Field56WithoutField60LeavesResF060Zero) {
  std::vector<Field> f = With(With(SaleReplyFields(), 60, ""), 56, "0004" + HexOf("text"));
  ASSERT_EQ(Parse(Reply(f)), ISO_PARSED);
  EXPECT_EQ(dynData.lenF056, 4);
  EXPECT_EQ(DYN(resF056).substr(0, 5), std::string("text\0", 5));
  EXPECT_EQ(dynData.lenF060, 0);
  EXPECT_EQ(DYN(resF060), std::string(12, '\0'));
}

// The same bytes are parsed twice. Under type 3 field 62 is stored; under 28 it is passed over,
// and the zeros show that nothing of the first parse is left behind.
TEST_F(Parser, BalanceKeepsField62OtherTradesDoNot) {
  std::vector<Field> f = With(SaleReplyFields(), 62, "0014" + HexOf("20240301101112"));
  f = With(f, 3, "310000");
  gsInData.tratype = 3;
  ASSERT_EQ(Parse(Reply(f)), ISO_PARSED);
  EXPECT_EQ(dynData.lenF062, 14);
  EXPECT_EQ(DYN(resF062).substr(0, 14), "20240301101112");
  gsInData.tratype = 28;
  ASSERT_EQ(Parse(Reply(f)), ISO_PARSED);
  EXPECT_EQ(dynData.lenF062, 0);
  EXPECT_EQ(DYN(resF062).substr(0, 14), std::string(14, '\0'));
}

// Sign-in replies (type 0) against a real settings file, so a new batch can be checked both in
// gsTerm and on disk. Both keys start as 0x55 bytes: a key the parser leaves alone stays 0x55,
// while one it clears or shortens shows zeros.
class SignIn : public Parser {
 protected:
  void SetUp() override {
    Parser::SetUp();
    dir_ = UseSettings(testkit::Lines({"[TERMINF]", "BATCH_NO=000001", "STANS=000124", "[WELO]", "giSwipePass="}));
    StartTrade(0);
    memset(gucPinKey, 0x55, sizeof gucPinKey);
    memset(gucMacKey, 0x55, sizeof gucMacKey);
  }
  // The settings path is a global and would otherwise still name this test's file in later tests.
  void TearDown() override { gsPOSINI[0] = '\0'; }
  // The default field 60 announces 11 digits, 00 000002 004 and a filler, so its batch is 000002
  // where the settings hold 000001. The length of field 62 counts the raw key bytes: 38 bytes give
  // "0038".
  std::string Reply62(const std::string& keys, const std::string& f60 = "0011000000020040") {
    char prefix[8];
    snprintf(prefix, sizeof prefix, "%04d", (int)keys.size());
    return Reply({{11, "000123"}, {39, HexOf("00")}, {41, HexOf("12345678")}, {60, f60},
                  {62, prefix + Hex(keys)}},
                 false, "0810");
  }
  std::string BatchSetting() {
    char v[256] = "";
    GetCfgItem(gsPOSINI, "TERMINF", "BATCH_NO", v);
    return v;
  }
  // Consecutive values make each byte tell its position, so a key copied from the wrong offset is
  // seen at once.
  std::string Bytes(int from, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += (char)(from + i);
    return s;
  }
  std::string dir_;
};

// The 38 bytes split into two halves of 19: bytes 1 to 19 for the PIN key, 20 to 38 for the MAC
// key.
TEST_F(SignIn, TripleDesKeysAndNewBatch) {
  ASSERT_EQ(Parse(Reply62(Bytes(1, 38))), ISO_PARSED);
  EXPECT_EQ(std::string((char*)gucPinKey, 19), Bytes(1, 19));
  EXPECT_EQ(std::string((char*)gucMacKey, 19), Bytes(20, 19));
  EXPECT_EQ(std::string(gsTerm.sbatchno), "000002");
  EXPECT_EQ(BatchSetting(), "000002");
}

TEST_F(SignIn, SingleDesKeysAreGivenTwice) {
  gsTerm.encrypt_method = 0;
  // The 24 bytes are two parts of 12. Only the first 8 of each part are used, 1 to 8 and 13 to 20;
  // they are written twice to make 16, and the last 3 of the 19 bytes are zero.
  ASSERT_EQ(Parse(Reply62(Bytes(1, 24), "0011000000010010")), ISO_PARSED);
  EXPECT_EQ(std::string((char*)gucPinKey, 19), Bytes(1, 8) + Bytes(1, 8) + std::string(3, '\0'));
  EXPECT_EQ(std::string((char*)gucMacKey, 19), Bytes(13, 8) + Bytes(13, 8) + std::string(3, '\0'));
  EXPECT_EQ(BatchSetting(), "000001");  // same batch: nothing written
}

// Ten bytes all go to the PIN key, whose other nine are cleared. None are left for the MAC key,
// which becomes zero instead of keeping its old 0x55.
TEST_F(SignIn, ShortKeyFieldIsCopiedOnlyAsFarAsItGoes) {
  ASSERT_EQ(Parse(Reply62(Bytes(1, 10))), ISO_PARSED);
  EXPECT_EQ(std::string((char*)gucPinKey, 19), Bytes(1, 10) + std::string(9, '\0'));
  EXPECT_EQ(std::string((char*)gucMacKey, 19), std::string(19, '\0'));
}

TEST_F(SignIn, UnparsableOrOddBatchChangesNothing) {
  std::string r = Reply62(Bytes(1, 38));
  r.resize(r.size() - 1);
  // Lowers the announced length by the byte just cut off, so the framing agrees and the fault lies
  // in field 62, which is one byte short of its 38.
  r[1] = (char)(r[1] - 1);
  EXPECT_EQ(Parse(r), ISO_UNPARSABLE);
  EXPECT_EQ(BatchSetting(), "000001");
  EXPECT_EQ(std::string(gsTerm.sbatchno), "000001");
  EXPECT_EQ(gucPinKey[0], 0x55);  // keys untouched
  // Batch digits with hex nibbles are not taken.
  ASSERT_EQ(Parse(Reply62(Bytes(1, 38), "00110000A0020040")), ISO_PARSED);
  EXPECT_EQ(BatchSetting(), "000001");
  // A field 60 too short to carry a batch is left alone.
  ASSERT_EQ(Parse(Reply62(Bytes(1, 38), "00040000")), ISO_PARSED);
  EXPECT_EQ(BatchSetting(), "000001");
}

}  // namespace
