// The engine's dormant routines: the general packer stays within its formats and its 500-byte
// data area, its dump stars card and PIN data, the track-data file reader, the length-prefixed
// track parser, and the journal listing's margin.
#include <windows.h>

#include <string>
#include <vector>

#include "Dormant.h"
#include "EngineGlobals.h"
#include "IsoPack128.h"
#include "Paths.h"
#include "dctest.h"
#include "testkit.h"

namespace {

// The packer tests fill a message, pack it into bytes, unpack those into a second message and
// compare the fields, with a negative return from Iso128GetField turned into the text "(absent)".
// A message must be cleared before its fields are set, and again before it is reused. The other
// routines take their input from a file, a raw buffer or global paths, so those tests prepare that
// input first and then check return codes, output buffers or the written text.
std::string Field(const Iso128Msg& m, int no) {
  char out[600];
  return Iso128GetField(&m, no, out, sizeof out) < 0 ? std::string("(absent)") : std::string(out);
}

// The length is passed along, so values may contain zero bytes. A failed assertion leaves only
// this function, and the test that called it goes on.
void Set(Iso128Msg* m, int no, const std::string& v) { ASSERT_EQ(Iso128SetField(m, no, v.data(), (int)v.size()), 0) << no; }

TEST(Packer, PrimaryMessageRoundTripWithPaddingAndCuts) {
  Iso128Msg m;
  Iso128Clear(&m);
  // The type is four characters without a terminator, so reading it back needs an explicit length.
  memcpy(m.mti, "0200", 4);
  Set(&m, 2, "6222021234567890123");
  Set(&m, 3, "31");                      // fixed n6: '0' on the left
  Set(&m, 4, "1234567890123456");        // fixed n12: cut to 12
  Set(&m, 35, "6222021234567890123=4912");
  Set(&m, 41, "1234");                   // fixed an8: blanks on the right
  Set(&m, 28, "D00000123");              // a sign, then the digits
  Set(&m, 52, std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8));
  unsigned char wire[600];
  int n = Iso128Pack(&m, wire, sizeof wire);
  ASSERT_GT(n, 0);
  // Two bytes hold the type and eight the bitmap. Fields 2, 3 and 4 give 70 in the first byte, 28
  // gives 10 in the fourth, 35 gives 20 in the fifth, 41 gives 80 in the sixth and 52 gives 10 in
  // the seventh.
  EXPECT_EQ(dctest::Hex(std::string((char*)wire, 10)), "0200" "7000001020801000") << "MTI, primary bitmap";
  Iso128Msg back;
  ASSERT_EQ(Iso128Unpack(&back, wire, n), 0);
  EXPECT_EQ(std::string(back.mti, 4), "0200");
  EXPECT_EQ(Field(back, 2), "6222021234567890123");
  EXPECT_EQ(Field(back, 3), "000031");
  EXPECT_EQ(Field(back, 4), "123456789012");
  // The separator = comes back as D, so a track does not survive the round trip character for
  // character.
  EXPECT_EQ(Field(back, 35), "6222021234567890123D4912");
  EXPECT_EQ(Field(back, 41), "1234    ");
  EXPECT_EQ(Field(back, 28), "D00000123");
  EXPECT_EQ(Field(back, 11), "(absent)");
}

TEST(Packer, SecondaryBitmapAndTheMacField) {
  Iso128Msg m;
  Iso128Clear(&m);
  memcpy(m.mti, "0800", 4);
  Set(&m, 11, "000123");
  Set(&m, 70, "301");
  Set(&m, 128, "MACMACMA");
  unsigned char wire[100];
  int n = Iso128Pack(&m, wire, sizeof wire);
  // Type 2, both bitmaps 16, six digits packed in 3, the three digits of field 70 in 2, and field
  // 128 in 8 bytes.
  ASSERT_EQ(n, 2 + 16 + 3 + 2 + 8);
  EXPECT_EQ(wire[2] & 0x80, 0x80) << "bit 1: a secondary bitmap follows";
  Iso128Msg back;
  ASSERT_EQ(Iso128Unpack(&back, wire, n), 0);
  EXPECT_EQ(Field(back, 70), "301");
  EXPECT_EQ(Field(back, 128), "MACMACMA");

  // without any of fields 65 to 127, field 128 travels as field 64 of a primary message
  Iso128Clear(&m);
  memcpy(m.mti, "0200", 4);
  Set(&m, 11, "000123");
  Set(&m, 128, "ABCDEFGH");
  n = Iso128Pack(&m, wire, sizeof wire);
  ASSERT_EQ(n, 2 + 8 + 3 + 8);
  EXPECT_EQ(wire[2] & 0x80, 0);
  // The bitmap fills bytes 2 to 9, so the lowest bit of byte 9 stands for field 64.
  EXPECT_EQ(wire[9] & 0x01, 0x01);
  ASSERT_EQ(Iso128Unpack(&back, wire, n), 0);
  // The receiver finds the value under number 64, although it was set as 128.
  EXPECT_EQ(Field(back, 64), "ABCDEFGH");
}

TEST(Packer, TheDataAreaAndTheFormatsBoundEverything) {
  Iso128Msg m;
  Iso128Clear(&m);
  std::string big(400, 'x');
  Set(&m, 48, big);
  EXPECT_EQ(Iso128SetField(&m, 62, big.data(), (int)big.size()), -1) << "500 bytes in all";
  // The refused value would have brought the total to 800. The count stays at 400, so a failed
  // call uses up no space.
  EXPECT_EQ(m.used, 400);

  // a length above the field's maximum, a field past the end, more than 500 bytes of values
  struct Case {
    const char* what;
    std::string hex;
  };
  // Bitmap 40 names field 2, whose length byte announces 20 digits. Bitmap 10 names field 4, which
  // needs six bytes but gets three. The last bitmap names fields 48 and 62; their 300 bytes each
  // come to 600, more than the data area holds.
  const Case cases[] = {
      {"field 2 announcing 20 digits", "0200" "4000000000000000" "20" "12345678901234567890"},
      {"field 4 cut short", "0200" "1000000000000000" "000000"},
      {"two fields of 300 bytes", "0200" "0000000000010004" "0300" + std::string(600, '4') + "0300" +
                                      std::string(600, '4')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string raw = dctest::FromHex(c.hex);
    Iso128Msg back;
    EXPECT_EQ(Iso128Unpack(&back, (const unsigned char*)raw.data(), (int)raw.size()), -1);
  }
}

TEST(Packer, DumpStarsCardTracksAndPinBlock) {
  Iso128Msg m;
  Iso128Clear(&m);
  memcpy(m.mti, "0200", 4);
  Set(&m, 2, "6222021234567890123");
  Set(&m, 35, "6222021234567890123=4912");
  Set(&m, 36, "9988776655");
  Set(&m, 52, "PINBLOCK");
  Set(&m, 41, "12345678");
  std::string path = testkit::ScratchPath("dump.txt");
  ASSERT_EQ(Iso128Dump(&m, path.c_str()), 0);
  std::string text = testkit::ReadFile(path);
  EXPECT_EQ(text.find("6222021234567890123"), std::string::npos) << text;
  EXPECT_EQ(text.find("9988776655"), std::string::npos);
  // 50494E is PIN in hex, the start of the test value, so this also catches a block dumped as
  // bytes.
  EXPECT_EQ(text.find("50494E"), std::string::npos) << "the PIN block's hex";
  // The length and the number of stars still show that the card has 19 digits; only the digits are
  // hidden.
  EXPECT_NE(text.find("Field   2[19]:002PAN *******************\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Field  41[08]:041TERM_ID 12345678\r\n"), std::string::npos) << text;
}

TEST(TrackDataFile, FirstLineSplitIntoTracks) {
  struct Case {
    const char* content;  // null: no file
    int result;
    const char* track2;
    const char* track3;
  };
  // A missing and an empty file both give -1; a line without a usable track gives -2. The last
  // case has 38 digits before the separator, one more than the track 2 buffer can hold with its
  // terminator. In the first good case the + starts the third track, and the second line is
  // ignored.
  const Case cases[] = {
      {nullptr, -1, "", ""},
      {"", -1, "", ""},
      {";6222021234567890123=4912?+996222021234567890123=1561560000?\r\nnext\r\n", 0,
       "6222021234567890123=4912", "996222021234567890123=1561560000"},
      {"6222021234567890123=4912?", 0, "6222021234567890123=4912", ""},
      {";?;?", -2, "", ""},
      {"12345678901234567890123456789012345678=", -2, "", ""},
  };
  std::string dir = testkit::ScratchDir();
  // The reader takes no path, so the test makes the scratch directory current for it to find
  // trackdata there.
  ASSERT_TRUE(SetCurrentDirectoryA(dir.c_str()));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content ? c.content : "(no file)");
    DeleteFileA((dir + "trackdata").c_str());
    if (c.content) {
      ASSERT_TRUE(testkit::WriteFile(dir + "trackdata", c.content));
    }
    // The buffers are left unset, so the checks for empty text also require the reader to
    // terminate them when it fails.
    char t2[38], t3[105];
    int l2 = -1, l3 = -1;
    EXPECT_EQ(ReadTrackDataFile(t2, &l2, t3, &l3), c.result);
    EXPECT_STREQ(t2, c.track2);
    EXPECT_STREQ(t3, c.track3);
    // The length starts at -1, so a 0 in the failing cases must have been written by the reader.
    EXPECT_EQ(l2, (int)strlen(c.track2));
  }
}

TEST(LengthPrefixedTrack, TheLengthByteIsBoundedByTheBuffer) {
  // The first byte is the length: 19 digits, the separator and 4 digits make 24.
  std::string buf = std::string(1, (char)24) + "6222021234567890123=4912";
  char code[3], track[38], card[20];
  EXPECT_EQ(ParseLengthPrefixedTrack((const unsigned char*)buf.data(), (int)buf.size(), code, track, card), 0);
  EXPECT_STREQ(card, "6222021234567890123");
  // The length byte claims 200 characters but only five follow, so the parser has to compare it
  // with the buffer size and return -20 with code N3.
  std::string lying = std::string(1, (char)200) + "12345";
  EXPECT_EQ(ParseLengthPrefixedTrack((const unsigned char*)lying.data(), (int)lying.size(), code, track, card), -20);
  EXPECT_STREQ(code, "N3");
}

TEST(JournalListing, MarginIsThePrintLeftLessOneAndNeverNegative) {
  for (int left : {0, 1, 3}) {
    SCOPED_TRACE(left);
    std::string dir = dctest::UseSettings(
        "[TERMINF]\r\nPIN_COM=1\r\nHOST_IP=127.0.0.1\r\nHOST_PORT=6000\r\nTERM_ID=12345678\r\n"
        "MCHT_ID=898440100000001\r\nBATCH_NO=000001\r\nSTANS=000001\r\nMAX_RVS=3\r\nCUR_RVS=0\r\n"
        "giPrintThreeRows=2\r\ngiPrintLeft=" + std::to_string(left) + "\r\n");
    // The listing takes its output and journal paths from these globals, so both must be set
    // before the call.
    snprintf(gsReceiptTxt, sizeof gsReceiptTxt, "%sreceipt.txt", dir.c_str());
    snprintf(gsTRADELOG, sizeof gsTRADELOG, "%stradelog", dir.c_str());
    DynData rec = {};
    // The record's fields have fixed widths and no terminator, so only the digits are copied into
    // the zeroed record.
    memcpy(rec.resF000, "01", 2);
    memcpy(rec.resF004, "000000001250", 12);
    memcpy(rec.resF011, "000100", 6);
    // The journal file is the raw memory image of the record, here exactly one.
    ASSERT_TRUE(testkit::WriteFile(gsTRADELOG, std::string((char*)&rec, sizeof rec)));
    ASSERT_EQ(WriteJournalListing(0), 0);
    std::string text = testkit::ReadFile(gsReceiptTxt);
    // A setting of 3 gives two blanks, while 1 and 0 both give none.
    std::string margin(left > 1 ? left - 1 : 0, ' ');
    EXPECT_EQ(text.compare(0, margin.size() + 10, margin + std::string(10, ' ')), 0) << text;
    // The single record shows up as a count of 001, and its 1250 fen as 12.50.
    EXPECT_NE(text.find(margin + "消费笔数:001 消费金额:12.50\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("***打印完毕***\r\n\r\n\r\n"), std::string::npos) << "two blank lines after it";
  }
  // There is no fixture to clean up, so the test empties the global paths itself.
  gsPOSINI[0] = gsReceiptTxt[0] = gsTRADELOG[0] = '\0';
}

}  // namespace
