// The request builder: for the trades the system starts, a readable field list composed
// independently and compared byte for byte with the built frame, the bitmap adjustments, the
// MAC input, the host head, and the failures the caller reports as "Y6".
#include <string.h>

#include "IsoCodec.h"
#include "IsoField.h"
#include "dctest.h"

using namespace dctest;

namespace {

// The expected frames are written as hex digits. The card has 19 digits, an odd number, so packing
// it needs a filler digit; the track is the same card, a separator and 7 more digits, 27
// characters in all.
const char kTpdu[] = "6000030000";
const char kCard[] = "6222021234567890123";
const char kTrack[] = "6222021234567890123=4912101";

// Fields 41 and 42 travel as ASCII, so their hex form has two digits per character: 16 and 30.
std::string T41() { return HexOf("12345678"); }
std::string T42() { return HexOf("123456789012345"); }

// Each test starts from fresh fakes and a standard terminal; StartTrade then picks the trade, and
// the helpers below add card or sale data before the build.
class Builder : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallFakes();
    StandardTerminal();
  }
  std::string BuildOk() {
    int rc = 0;
    std::string f = Build(&rc);
    // EXPECT rather than ASSERT, because ASSERT can't be used in a function that returns a value;
    // the caller still gets the frame to compare.
    EXPECT_GT(rc, 0);
    return f;
  }
  void Track2() {
    SET_TEXT(gsInData.track2, kTrack);
    gsInData.track2_len = (int)strlen(kTrack);
    SET_TEXT(gsInData.cardno, kCard);
  }
  // These texts come back as field 56 (counter_trace), field 46 (Account_sum) and field 47
  // (Account_list). The lengths of the last two are set apart from the text and must match it.
  void SaleTexts() {
    SET_TEXT(gsInData.counter_trace, "654321");
    SET_TEXT(gsInData.Account_sum, "[{}]");
    gsInData.Account_sumlen = 4;
    SET_TEXT(gsInData.Account_list, "[]");
    gsInData.Account_listlen = 2;
  }
};

TEST(IsoTemplate, RowLayout) {
  // 2 bytes message type, 3 bytes processing code (BCD), 3 zero bytes, the bitmap as two words
  // with field 1 or 33 in the most significant bit, 8 zero bytes.
  const IsoTemplate* row = IsoTemplateFor(0);
  ASSERT_NE(row, nullptr);
  const unsigned char* b = (const unsigned char*)row;
  EXPECT_EQ(Hex(std::string((const char*)b, 8)), "0800960000000000");
  // Field n of the first word is bit 32 - n, so field 11 is bit 21, 0x00200000. In the second word
  // it is bit 64 - n: field 60 gives 0x10 and field 63 gives 0x02.
  EXPECT_EQ(row->bitmap[0], 0x00200000u);  // field 11
  EXPECT_EQ(row->bitmap[1], 0x00C00012u);  // fields 41, 42, 60, 63
  EXPECT_EQ(Hex(std::string((const char*)b + 16, 8)), "0000000000000000");
  EXPECT_EQ(Hex(std::string((const char*)IsoTemplateFor(11)->mti, 5)), "5555555555");
  EXPECT_NE(IsoTemplateFor(35), nullptr);
  // Row 35 is the last one; a type past it or below zero gives null instead of a neighbouring row.
  EXPECT_EQ(IsoTemplateFor(36), nullptr);
  EXPECT_EQ(IsoTemplateFor(-1), nullptr);
}

TEST_F(Builder, SignInMatchesTheWorkedExample) {
  StartTrade(0);
  std::string f = BuildOk();
  std::string expected = Compose(kTpdu, "0800",
                                 {{11, "000123"}, {41, T41()}, {42, T42()}, {60, "0011000000010040"},
                                  {63, "0003303031"}},
                                 false);
  EXPECT_EQ(Hex(f), Hex(expected));
  // The message type starts at byte 33, the bitmap at 35 and the fields at 43. Fields 11, 41, 42,
  // 60 and 63 take 3 + 8 + 15 + 8 + 5 = 39 bytes, which makes 82. Field 64 is not in the bitmap,
  // so no MAC is calculated.
  EXPECT_EQ(f.size(), 82u);
  EXPECT_EQ(Hex(f.substr(35, 8)), "0020000000C00012");
  EXPECT_EQ(gFake.macCalls, 0);
  // Single DES announces network code 001.
  gsTerm.encrypt_method = 0;
  EXPECT_EQ(Hex(BuildOk()).substr(2 * 69, 16), "0011000000010010");  // field 60 after 11, 41, 42
}

// The track carries the card, so field 2 is absent although cardno is set; without a PIN, fields
// 26 and 52 are absent too. Field 35 holds the encrypted track, with length 48 instead of the 27
// clear characters, and field 62 carries the track key.
TEST_F(Builder, SaleWithTrack2AndNoPin) {
  StartTrade(28);
  Track2();
  SaleTexts();
  std::string f = BuildOk();
  std::string expected =
      Compose(kTpdu, "0200",
              {{3, "000000"}, {4, "000000012345"}, {11, "000123"}, {22, "0220"}, {25, "00"},
               {35, "48" + Hex(FakeTrack(kTrack))}, {41, T41()}, {42, T42()}, {46, "0004" + HexOf("[{}]")},
               {47, "0002" + HexOf("[]")}, {49, HexOf("156")}, {53, "1600000000000000"},
               {56, "0006" + HexOf("654321")}, {60, "000822000001"}, {62, "0016" + Hex(FakeTrackKey())}},
              true);
  EXPECT_EQ(Hex(f), Hex(expected));
  // The last byte, 0x15, stands for fields 60, 62 and 64 (0x10 + 0x04 + 0x01): the MAC's own bit
  // belongs to the bitmap that is sent.
  EXPECT_EQ(Hex(f.substr(35, 8)), "3020048020C68915");
  // The MAC covers the message type up to the end of field 63, bit 64 already set.
  EXPECT_EQ(gFake.macCalls, 1);
  EXPECT_EQ(Hex(gFake.lastMacInput), Hex(f.substr(33, f.size() - 33 - 8)));
}

// With no track the card goes in field 2: length 19, the 19 digits and a filler zero to complete
// the last byte. The PIN adds fields 26 and 52 and turns field 22 into 011, and the first digit of
// field 53 follows pin_format.
TEST_F(Builder, KeyedNineteenDigitsWithPin) {
  StartTrade(28);
  SaleTexts();
  SET_TEXT(gsInData.cardno, kCard);
  gsInData.pin_flag = 1;
  memcpy(gsTerm.pinblock, FromHex("2A084C604973D4AE").data(), 8);
  gsTerm.pin_format = 2;
  std::string expected =
      Compose(kTpdu, "0200",
              {{2, "196222021234567890123" "0"}, {3, "000000"}, {4, "000000012345"}, {11, "000123"},
               {22, "0110"}, {25, "00"}, {26, "06"}, {41, T41()}, {42, T42()}, {46, "0004" + HexOf("[{}]")},
               {47, "0002" + HexOf("[]")}, {49, HexOf("156")}, {52, "2A084C604973D4AE"},
               {53, "2610000000000000"}, {56, "0006" + HexOf("654321")}, {60, "000822000001"},
               {62, "0016" + Hex(FakeTrackKey())}},
              true);
  EXPECT_EQ(Hex(BuildOk()), Hex(expected));
}

// With encrypt_method 0 the ten digits go in field 36 as they are, after the length 0010, and
// there is no field 62. The PIN flag still adds fields 26 and 52; only the entry mode in field 22
// disregards it.
TEST_F(Builder, TenCharacterEntryTravelsAsTrack3) {
  StartTrade(28);
  SaleTexts();
  SET_TEXT(gsInData.track3, "1234567890");
  gsInData.track3_len = 10;
  gsInData.pin_flag = 1;  // ignored for entry mode: track 3 wins
  gsTerm.encrypt_method = 0;
  std::string expected =
      Compose(kTpdu, "0200",
              {{3, "000000"}, {4, "000000012345"}, {11, "000123"}, {22, "8200"}, {25, "00"}, {26, "06"},
               {36, "00101234567890"}, {41, T41()}, {42, T42()}, {46, "0004" + HexOf("[{}]")},
               {47, "0002" + HexOf("[]")}, {49, HexOf("156")}, {52, "0000000000000000"},
               {53, "1000000000000000"}, {56, "0006" + HexOf("654321")}, {60, "0012220000010009"}},
              true);
  EXPECT_EQ(Hex(BuildOk()), Hex(expected));
}

// The balance inquiry has no amount and none of the sale texts. The card number inquiry sends its
// 11 digits in field 2 with a filler zero, and has no entry mode, track or field 53.
TEST_F(Builder, BalanceAndCardNumberInquiry) {
  StartTrade(3);
  Track2();
  EXPECT_EQ(Hex(BuildOk()),
            Hex(Compose(kTpdu, "0200",
                        {{3, "310000"}, {11, "000123"}, {22, "0220"}, {25, "00"},
                         {35, "48" + Hex(FakeTrack(kTrack))}, {41, T41()}, {42, T42()}, {49, HexOf("156")},
                         {53, "1600000000000000"}, {60, "000801000001"}, {62, "0016" + Hex(FakeTrackKey())}},
                        true)));
  StartTrade(35);
  SET_TEXT(gsInData.cardno, "12345678901");
  EXPECT_EQ(Hex(BuildOk()),
            Hex(Compose(kTpdu, "0200",
                        {{2, "11123456789010"}, {3, "311000"}, {11, "000123"}, {25, "00"}, {41, T41()},
                         {42, T42()}, {49, HexOf("156")}, {60, "000801000001"}},
                        true)));
}

// Field 61 names the original by batch 000001 and trace 000045, from orgno; fields 37 and 38 come
// from gsOrigRecord.
TEST_F(Builder, VoidOfASaleTakesTheLookedUpOriginal) {
  StartTrade(32);
  Track2();
  SET_TEXT(gsInData.orgno, "000045");
  memcpy(gsOrigRecord.resF037, "REF000000001", 12);
  memcpy(gsOrigRecord.resF038, "AB12CD", 6);
  // A later reply in dynData must not change what the void sends.
  memcpy(dynData.resF037, "WRONGWRONG12", 12);
  memcpy(dynData.resF038, "XXXXXX", 6);
  std::string expected =
      Compose(kTpdu, "0200",
              {{3, "200000"}, {4, "000000012345"}, {11, "000123"}, {22, "0220"}, {25, "00"},
               {35, "48" + Hex(FakeTrack(kTrack))}, {37, HexOf("REF000000001")}, {38, HexOf("AB12CD")},
               {41, T41()}, {42, T42()}, {49, HexOf("156")}, {53, "1600000000000000"},
               {60, "0011230000010000"}, {61, "0012000001000045"}, {62, "0016" + Hex(FakeTrackKey())}},
              true);
  EXPECT_EQ(Hex(BuildOk()), Hex(expected));
  // An authorisation code that is not all letters and digits goes as six zeros.
  memcpy(gsOrigRecord.resF038, "AB 2CD", 6);
  std::string f = BuildOk();
  // Field 38 follows field 37 directly, both fixed in length and in ASCII, so one search proves
  // the reference unchanged and the code replaced by zeros.
  EXPECT_NE(f.find("REF000000001000000"), std::string::npos);
}

// The original is named by what was typed in: the reference goes in field 37, and field 61 is
// batch 000001, six zeros in the place of a trace, and the date 0301, 16 digits in all.
TEST_F(Builder, RefundAndItsReversal) {
  StartTrade(10);
  Track2();
  SET_TEXT(gsInData.old_reference, "123456789012");
  SET_TEXT(gsInData.old_date, "0301");
  EXPECT_EQ(Hex(BuildOk()),
            Hex(Compose(kTpdu, "0220",
                        {{3, "200000"}, {4, "000000012345"}, {11, "000123"}, {22, "0220"}, {25, "00"},
                         {35, "48" + Hex(FakeTrack(kTrack))}, {37, HexOf("123456789012")}, {41, T41()},
                         {42, T42()}, {49, HexOf("156")}, {53, "1600000000000000"}, {60, "000825000001"},
                         {61, "00160000010000000301"}, {62, "0016" + Hex(FakeTrackKey())},
                         {63, "0003" + HexOf("000")}},
                        true)));
}

// Field 22 still reflects track and PIN, 021, although the fields with the track and the PIN block
// are not sent. The reason for the reversal travels in field 39.
TEST_F(Builder, ReversalOfASaleUsesTheTemplateAsIs) {
  StartTrade(29);
  Track2();
  gsInData.pin_flag = 1;  // no adjustments for reversals: no 26, 35, 52
  SET_TEXT(gsInData.rspcode, "98");
  EXPECT_EQ(Hex(BuildOk()),
            Hex(Compose(kTpdu, "0400",
                        {{3, "000000"}, {4, "000000012345"}, {11, "000123"}, {22, "0210"}, {25, "00"},
                         {39, HexOf("98")}, {41, T41()}, {42, T42()}, {49, HexOf("156")},
                         {53, "1600000000000000"}, {60, "000822000001"}},
                        true)));
}

TEST_F(Builder, ReversalsCarryTheirReasonAndNoFrameAnnouncesAMissingField) {
  // A field the template has but the rule skips would leave its bit set with no data behind
  // it: the frame must read back whole. Type 34's row has 37 and 38, which its rules skip.
  for (int type : {6, 7, 17, 27, 29, 31, 33, 34}) {
    SCOPED_TRACE(type);
    StartTrade(type);
    Track2();
    SET_TEXT(gsInData.rspcode, "98");
    std::string frame = BuildOk();
    const unsigned char* f = (const unsigned char*)frame.data();
    uint32_t bm[2];
    IsoBitmapFromWire(f + ISO_MTI_OFFSET + 2, bm);
    // Skips the two length bytes and the fixed part to reach the first field. The walk then goes
    // through the bitmap in field order, each decoded size giving the start of the next field.
    int pos = 2 + ISO_FIXED_PART;
    std::string reason;
    for (int no = 2; no <= 64 && pos > 0; ++no) {
      if (!IsoBitTest(bm, no)) continue;
      IsoFieldView v;
      // The decoder gets the number of bytes left, so a field announced without data shows up as a
      // failed decode here or as a wrong end position below.
      int used = IsoDecodeField(f + pos, (int)frame.size() - pos, no, &v);
      ASSERT_GT(used, 0) << "field " << no;
      if (no == 39) reason.assign((const char*)v.data, (size_t)v.dataBytes);
      pos += used;
    }
    EXPECT_EQ(pos, (int)frame.size());
    if (type != 34) EXPECT_EQ(reason, "98");
  }
}

TEST_F(Builder, SettlementAndBatchUploadCarryField48) {
  StartTrade(4);
  std::string totals = "000000012345" "001" "000000000000" "000" "0" + std::string(31, '0');
  // The 62 digits are laid over the totals as one text: amount 12, count 3, amount 12, count 3,
  // then 32 zeros. They travel packed, two to a byte.
  memcpy(&gstFiled48, totals.data(), 62);
  std::string f = BuildOk();
  EXPECT_EQ(Hex(f), Hex(Compose(kTpdu, "0500",
                                {{11, "000123"}, {41, T41()}, {42, T42()}, {48, "0062" + totals},
                                 {49, HexOf("156")}, {60, "0011000000012010"}, {63, "0003" + HexOf("001")}},
                                false)));
  // Totals never filled in go as 62 zero digits.
  memset(&gstFiled48, 0, sizeof gstFiled48);
  EXPECT_NE(Hex(BuildOk()).find("0062" + std::string(62, '0')), std::string::npos);

  StartTrade(8);
  // One group with a single entry: count 01, flag 00, trace, the card in 20 digits and the amount
  // in 12, which is 2 + 2 + 6 + 20 + 12 = 42 digits, the length in front of field 48.
  std::string entry = "01" "00" "000123" "00000006222021234567" "000000012345";
  memcpy(gszBatchField48, entry.data(), entry.size());
  giBatchField48Len = (int)entry.size();
  EXPECT_EQ(Hex(BuildOk()), Hex(Compose(kTpdu, "0320",
                                        {{11, "000123"}, {41, T41()}, {42, T42()}, {48, "0042" + entry},
                                         {60, "0011000000012010"}},
                                        false)));
  // The end of batch shares message type 0320 with the group; field 60 tells them apart, ending in
  // 202 instead of 201 before the filler digit.
  StartTrade(9);
  memcpy(gszBatchField48, "0017", 4);
  giBatchField48Len = 4;
  EXPECT_EQ(Hex(BuildOk()), Hex(Compose(kTpdu, "0320",
                                        {{11, "000123"}, {41, T41()}, {42, T42()}, {48, "00040017"},
                                         {60, "0011000000012020"}},
                                        false)));
}

// The head takes the first 5 characters of casher, the first 8 of counter, then the other 10 of
// casher: 4 + 5 + 8 + 10 = 27 bytes and 3 zeros.
TEST_F(Builder, HostHeadLayout) {
  StartTrade(28);
  SET_TEXT(gsInData.casher, "10020ABCDEFGHIJ");
  SET_TEXT(gsInData.counter, "REG00001XYZ");
  unsigned char head[ISO_HEAD_SIZE];
  HostHead(head, ISO_HEAD_SIZE);
  EXPECT_EQ(std::string((const char*)head, 30), std::string("0808" "10020" "REG00001" "ABCDEFGHIJ") + std::string(3, '\0'));
  // The same buffer is used again on purpose: the short form stops after 17 bytes but must still
  // clear the rest of the 30, or the ten characters of the first call would remain.
  HostHead(head, ISO_HEAD_SHORT);
  EXPECT_EQ(std::string((const char*)head, 30), std::string("0808" "10020" "REG00001") + std::string(13, '\0'));
}

// Each length is one past its limit or negative, and each library function is missing or fails.
// Trouble with the MAC has its own code, apart from the other failures.
TEST_F(Builder, FailuresTheCallerReportsAsY6) {
  struct Case {
    const char* what;
    void (*arrange)();
    int rc;
  };
  const Case cases[] = {
      {"field 46 over 999", [] { gsInData.Account_sumlen = 1000; }, ISO_BUILD_FAILED},
      {"negative field 47 length", [] { gsInData.Account_listlen = -1; }, ISO_BUILD_FAILED},
      {"track 2 over 37", [] { gsInData.track2_len = 38; }, ISO_BUILD_FAILED},
      {"track 3 over 104", [] { gsInData.track3_len = 105; }, ISO_BUILD_FAILED},
      {"no EncryptTrk2Key", [] { gsLibs.EncryptTrk2Key = nullptr; }, ISO_BUILD_FAILED},
      {"EncryptTrk2 fails", [] { gFake.trackResult = -1; gsInData.track2_len = 5; }, ISO_BUILD_FAILED},
      {"SoftCalMac fails", [] { gFake.macResult = -8; }, ISO_MAC_FAILED},
      {"no SoftCalMac", [] { gsLibs.SoftCalMac = nullptr; }, ISO_MAC_FAILED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Restores the library pointers and fake results that the previous case changed; arrange must
    // come last, or the set-up would overwrite its change.
    InstallFakes();
    StartTrade(28);
    SaleTexts();
    c.arrange();
    int rc = 0;
    Build(&rc);
    EXPECT_EQ(rc, c.rc);
  }
  // A type without a template, and an output too small for the frame.
  EXPECT_EQ(ISO8583_BuildFrame(IsoTemplateFor(36), nullptr), ISO_BUILD_FAILED);
  StartTrade(28);
  SaleTexts();
  // Even the sign-in frame takes 82 bytes, and the sale has more fields, so 80 can't hold it; the
  // size passed in must stop the builder.
  unsigned char small[80];
  EXPECT_EQ(ISO8583_BuildFrameN(IsoTemplateFor(28), small, (int)sizeof small), ISO_BUILD_FAILED);
}

}  // namespace
