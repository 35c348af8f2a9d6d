// The receipt-line rules: control-line codes, the GBK-safe 32-byte cut of the Windows printer
// and the logo paths a receipt may name.
#include <gtest/gtest.h>

#include <string>

#include "PrintLines.h"
#include "testkit.h"

namespace {

// The rows "C01x" and "E05\r\n" show that text after the three-character code does not prevent a
// match. C codes expect 0x1C as first byte and E codes 0x1B.
TEST(ModeCommand, EachCodeGivesItsCommand) {
  struct Case {
    const char* line;
    int prefix;
    int n;
  } cases[] = {{"C01x", 0x1C, 4},   {"C02", 0x1C, 8},   {"C03", 0x1C, 128}, {"C04", 0x1C, 12},
               {"E01", 0x1B, 32},   {"E02", 0x1B, 16},  {"E03", 0x1B, 128}, {"E04", 0x1B, 48},
               {"E05\r\n", 0x1B, 8}};
  for (const Case& c : cases) {
    unsigned char cmd[3] = {0, 0, 0};
    // A fatal check, because cmd holds nothing worth comparing when the code was not found.
    ASSERT_EQ(FindModeCommand(c.line, cmd), 1) << c.line;
    EXPECT_EQ(cmd[0], c.prefix) << c.line;
    EXPECT_EQ(cmd[1], '!') << c.line;
    EXPECT_EQ(cmd[2], c.n) << c.line;
  }
}

TEST(ModeCommand, OtherLinesAreText) {
  // The list takes the numbers just outside both ranges, a lower-case letter, a code cut short, an
  // empty line and a leading space. PAUSE belongs here too, since IsPauseLine recognises it
  // separately.
  for (const char* line : {"C00", "C05", "E00", "E06", "c01", "E0", "", " E01", "PAUSE"}) {
    unsigned char cmd[3] = {9, 9, 9};
    EXPECT_EQ(FindModeCommand(line, cmd), 0) << line;
  }
  EXPECT_EQ(IsPauseLine("PAUSE"), 1);
  EXPECT_EQ(IsPauseLine("PAUSE 3\r\n"), 1);
  EXPECT_EQ(IsPauseLine("PAUS"), 0);
  EXPECT_EQ(IsPauseLine("pause"), 0);
}

// Pieces of a row as the Windows printer draws them.
std::vector<std::string> Pieces(std::string row) {
  std::vector<std::string> out;
  // A row of exactly PRINT_PIECE_MAX bytes is not cut. The loop relies on NextPieceLength
  // returning at least 1, or the row would never shrink.
  while ((int)row.size() > PRINT_PIECE_MAX) {
    int n = NextPieceLength(row.data(), (int)row.size());
    out.push_back(row.substr(0, (size_t)n));
    row.erase(0, (size_t)n);
  }
  out.push_back(row);
  return out;
}

// The cut depends on byte 31 and on the number of high bytes before it. With 30 letters and then
// D6 D0, byte 31 is high and one high byte precedes it, so the cut moves back to 30 and leaves 36
// - 30 = 6 bytes. With 31 letters no high byte precedes it, so byte 31 starts a character and the
// cut falls at 31.
TEST(PieceCut, RowsBreakWithoutCuttingACharacter) {
  const std::string zhong = "中";  // D6 D0
  struct Case {
    const char* what;
    std::string row;
    std::vector<size_t> sizes;
  } cases[] = {
      {"40 single-byte characters and CR LF", std::string(40, 'a') + "\r\n", {32, 10}},
      {"exactly 32 bytes and LF", std::string(32, 'b') + "\n", {32, 1}},
      {"32 bytes fit one piece", std::string(32, 'c'), {32}},
      {"bytes 30 and 31 one character", std::string(30, 'd') + zhong + "tail", {30, 6}},
      {"byte 31 the first half of a character", std::string(31, 'e') + zhong + "tail", {31, 6}},
      // Byte 31 is high and bytes 0 to 30 hold 31 high bytes: the odd count cuts before byte 30.
      {"a row of characters", [&] {
         std::string s;
         for (int i = 0; i < 20; ++i) s += zhong;
         return s;
       }(), {30, 10}},
      {"byte 0x80 counts as a single byte", std::string(31, 'f') + "\x80" + "g", {32, 1}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> got = Pieces(c.row);
    std::vector<size_t> sizes;
    std::string joined;
    for (const auto& p : got) {
      sizes.push_back(p.size());
      joined += p;
    }
    EXPECT_EQ(sizes, c.sizes) << c.what;
    // Joining the pieces must give the row back, which shows that no byte is lost or doubled at a
    // cut.
    EXPECT_EQ(joined, c.row) << c.what;
  }
}

TEST(PieceCut, StripLineEnd) {
  for (auto c : std::vector<std::pair<std::string, std::string>>{
           {"logo.bmp\r\n", "logo.bmp"}, {"logo.bmp\n", "logo.bmp"}, {"logo.bmp", "logo.bmp"}, {"\r\n", ""}}) {
    // StripLineEnd edits its argument in place, so the text is first copied into a writable
    // buffer.
    char buf[32];
    snprintf(buf, sizeof buf, "%s", c.first.c_str());
    StripLineEnd(buf);
    EXPECT_EQ(std::string(buf), c.second);
  }
}

// Some rows would fit two results and so fix which one is reported:
// "Z:\kivo\card\..\other\logo.bmp" is refused for its dots, not for lying outside. "cardx" begins
// with the folder's name, so a comparison without the following backslash would let it in. An
// accepted absolute path keeps its own spelling and case, while a relative one is put behind lib
// with "/" turned into "\".
TEST(LogoPath, BelowTheLibraryFolderOnly) {
  const char* lib = "Z:\\kivo\\card\\";
  struct Case {
    const char* named;
    int result;
    const char* full;
  } cases[] = {
      {"image\\logo.bmp", LOGO_PATH_OK, "Z:\\kivo\\card\\image\\logo.bmp"},
      {"logo.BMP", LOGO_PATH_OK, "Z:\\kivo\\card\\logo.BMP"},
      {"image/logo.bmp", LOGO_PATH_OK, "Z:\\kivo\\card\\image\\logo.bmp"},
      {"z:\\KIVO\\Card\\image\\logo.bmp", LOGO_PATH_OK, "z:\\KIVO\\Card\\image\\logo.bmp"},
      {".\\logo.bmp", LOGO_PATH_OK, "Z:\\kivo\\card\\.\\logo.bmp"},
      {"图片\\标志.bmp", LOGO_PATH_OK, "Z:\\kivo\\card\\图片\\标志.bmp"},
      {"", LOGO_PATH_EMPTY, ""},
      {"\\\\server\\share\\logo.bmp", LOGO_PATH_UNC_OR_DEVICE, ""},
      {"//server/share/logo.bmp", LOGO_PATH_UNC_OR_DEVICE, ""},
      {"\\\\.\\COM1", LOGO_PATH_UNC_OR_DEVICE, ""},
      {"\\\\?\\Z:\\kivo\\card\\logo.bmp", LOGO_PATH_UNC_OR_DEVICE, ""},
      {"COM1", LOGO_PATH_UNC_OR_DEVICE, ""},
      {"image\\nul.bmp", LOGO_PATH_UNC_OR_DEVICE, ""},
      {"logo.bmp:stream", LOGO_PATH_UNC_OR_DEVICE, ""},
      {"..\\logo.bmp", LOGO_PATH_DOTDOT, ""},
      {"image\\..\\..\\logo.bmp", LOGO_PATH_DOTDOT, ""},
      {"Z:\\kivo\\card\\..\\other\\logo.bmp", LOGO_PATH_DOTDOT, ""},
      {"image\\...\\logo.bmp", LOGO_PATH_DOTDOT, ""},
      {"Z:\\kivo\\other\\logo.bmp", LOGO_PATH_OUTSIDE, ""},
      {"Z:\\kivo\\cardx\\logo.bmp", LOGO_PATH_OUTSIDE, ""},
      {"C:\\windows\\logo.bmp", LOGO_PATH_OUTSIDE, ""},
      {"\\kivo\\card\\logo.bmp", LOGO_PATH_OUTSIDE, ""},
      {"Z:logo.bmp", LOGO_PATH_OUTSIDE, ""},
      {"Z:\\kivo\\card\\", LOGO_PATH_OUTSIDE, ""},
      {"image\\logo.txt", LOGO_PATH_NOT_BMP, ""},
      {"image\\logo.bmp.exe", LOGO_PATH_NOT_BMP, ""},
      {"image\\", LOGO_PATH_NOT_BMP, ""},
  };
  for (const Case& c : cases) {
    // The starting text shows that a refusal really writes an empty string and does not just leave
    // the buffer alone.
    char out[260] = "untouched";
    EXPECT_EQ(ResolveLogoPath(lib, c.named, out, sizeof out), c.result) << c.named;
    EXPECT_EQ(std::string(out), c.full) << c.named;
  }
}

TEST(LogoPath, TrailBytesThatLookLikeBackslashOrLetters) {
  // 95 5C is one character whose second byte is '\'; 95 41 and 95 61 are two different ones.
  const char* lib = "Z:\\kivo\\card\\";
  // Read byte by byte, the 5C would split off a part named ".." and the path would be refused.
  // Read by characters, the first part is "a", one double-byte character and two dots, which is an
  // ordinary name.
  std::string named = std::string("a\x95\x5C..") + "\\logo.bmp";  // "a?.." then "logo.bmp": no ".."
  char out[260];
  EXPECT_EQ(ResolveLogoPath(lib, named.c_str(), out, sizeof out), LOGO_PATH_OK);
  EXPECT_EQ(std::string(out), std::string(lib) + named);
  std::string zhLib = "Z:\\k\x95\x41\\";
  // Folding case byte by byte would turn 61 into 41 and make these two folders equal, so a file in
  // a different folder would pass as inside.
  std::string other = "Z:\\k\x95\x61\\logo.bmp";
  EXPECT_EQ(ResolveLogoPath(zhLib.c_str(), other.c_str(), out, sizeof out), LOGO_PATH_OUTSIDE);
  // Here the drive and the K differ in case but the double-byte character is the same, so the path
  // still counts as inside.
  std::string same = "z:\\K\x95\x41\\logo.bmp";
  EXPECT_EQ(ResolveLogoPath(zhLib.c_str(), same.c_str(), out, sizeof out), LOGO_PATH_OK);
}

TEST(LogoPath, NeverWritesPastItsOutput) {
  char small[16];
  memset(small, 'x', sizeof small);
  // The full path has 13 + 14 = 27 characters and cannot fit in 16 bytes. The buffer was filled
  // with 'x', so the zero at its start must come from the call.
  EXPECT_EQ(ResolveLogoPath("Z:\\kivo\\card\\", "image\\logo.bmp", small, sizeof small), LOGO_PATH_TOO_LONG);
  EXPECT_EQ(small[0], '\0');
  // The full path would have 13 + 204 = 217 characters, which fits in out, so this refusal comes
  // from a limit tighter than the buffer size.
  std::string longName(200, 'a');
  longName += ".bmp";
  char out[260];
  EXPECT_EQ(ResolveLogoPath("Z:\\kivo\\card\\", longName.c_str(), out, sizeof out), LOGO_PATH_TOO_LONG);
}

}  // namespace
