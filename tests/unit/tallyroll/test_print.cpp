// PrintReceipt and ComPrintCmd of tallyroll.dll, loaded by path: the bytes that reach a serial
// printer (a pseudo terminal held by the serial peer) and a parallel one (a FIFO it drains),
// the control lines, logos, pauses and the result codes.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "tallytest.h"
#include "testkit.h"

using tallytest::Bytes;
using testkit::Hex;

namespace {

// Drives the printing library end to end and compares what comes out of the fake ports byte for
// byte. A printing test maps its devices on the peer, loads the library on the scratch folder,
// writes a receipt and a config, calls print with both paths and takes the bytes back from the
// peer. The fixture holds the folders, the peer and the list of mapped devices. Expected serial
// streams are built by ModeLine and Raster; on the serial side a NUL ends each piece of text, on
// the parallel side there is none.
const char kCom[] = "com5";
const char kLpt[] = "lpt1";

class PrintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testkit::ScratchDir();
    cfgDir_ = tallytest::ShortDir();
    // A fatal failure here skips the test body, but TearDown still runs, with mapped_ empty.
    ASSERT_TRUE(peer_.Ok()) << peer_.Error();
  }
  void TearDown() override {
    for (const auto& d : mapped_) peer_.Command("unmap " + d);
  }
  void Map(const std::string& kind, const std::string& dev) {
    // The peer answers a command with an empty string on success and an error text otherwise. The
    // assert leaves only this helper, so a device that failed to map is not recorded for
    // unmapping.
    ASSERT_EQ(peer_.Command(kind + " " + dev), "");
    mapped_.push_back(dev);
  }
  // With the default name each call writes the same file, so a test holds one current receipt at a
  // time; a path kept from an earlier call sees the later content.
  std::string Receipt(const std::string& bytes, const std::string& name = "receipt.txt") {
    std::string path = dir_ + name;
    testkit::WriteFile(path, bytes);
    return path;
  }
  // Mode 2 is the serial printer, and port 5 has to match kCom, the device the serial tests map.
  std::string SerialCfg() { return tallytest::WriteCfg(cfgDir_, {{"giPrintMode", "2"}, {"giPrintCOM", "5"}}); }

  std::string dir_;
  std::string cfgDir_;  // setbench.ini and the log\ folder
  tallytest::Peer peer_;
  std::vector<std::string> mapped_;
};

// Wraps a line in its print mode: reset, mode on, text, NUL, mode off, then 1B 32. ModeLine(0x1C,
// 4, "x\r\n") gives 1B 40 1C 21 04 78 0D 0A 00 1C 21 00 1B 32. The NUL closes the text itself, so
// it stands before the mode-off bytes, not at the very end.
std::string ModeLine(int prefix, int n, const std::string& text) {
  return Bytes({0x1B, 0x40, prefix, 0x21, n}) + text + std::string(1, '\0') + Bytes({prefix, 0x21, 0, 0x1B, 0x32});
}

TEST_F(PrintTest, SerialBytesOfEachKindOfLine) {
  Map("printer", kCom);
  tallytest::Library lib(dir_, true);
  ASSERT_TRUE(lib.Loaded());
  std::string cfg = SerialCfg();
  // Built by count, because a "\0" literal converted to std::string would be empty.
  const std::string z(1, '\0');
  struct Case {
    const char* what;
    std::string receipt;
    std::string wire;
  } cases[] = {
      {"CR LF line", "总计 12.00\r\n", "总计 12.00\r\n" + z},
      {"LF line", "AB\n", "AB\n" + z},
      {"last line without a line end", "AB", "AB" + z},
      {"E02 with two characters", "E02中文\r\n", ModeLine(0x1B, 16, "中文\r\n")},
      {"C01", "C01x\r\n", ModeLine(0x1C, 4, "x\r\n")},
      {"C02", "C02x\r\n", ModeLine(0x1C, 8, "x\r\n")},
      {"C03", "C03x\r\n", ModeLine(0x1C, 128, "x\r\n")},
      {"C04", "C04x\n", ModeLine(0x1C, 12, "x\n")},
      {"E01", "E01x\r\n", ModeLine(0x1B, 32, "x\r\n")},
      {"E03", "E03x\r\n", ModeLine(0x1B, 128, "x\r\n")},
      {"E04", "E04x\r\n", ModeLine(0x1B, 48, "x\r\n")},
      {"E05", "E05x\r\n", ModeLine(0x1B, 8, "x\r\n")},
      {"mode code alone at the end", "C01", ModeLine(0x1C, 4, "")},
      {"other codes are text", "E06x\r\nC00\r\n", "E06x\r\n" + z + "C00\r\n" + z},
      {"PAUSE is not printed", "A\r\nPAUSE\r\nB\n", "A\r\n" + z + "B\n" + z},
      {"empty receipt", "", ""},
  };
  int pauses = 0;
  std::string allReceipt, allWire;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(lib.print(Receipt(c.receipt).c_str(), cfg.c_str()), 0);
    // Compared as hex so that a mismatch shows NULs and control bytes in the failure text.
    EXPECT_EQ(Hex(peer_.Take(kCom, c.wire.size())), Hex(c.wire));
    if (c.receipt.find("PAUSE") != std::string::npos) ++pauses;
    // Only receipts that end their last line can be joined. "AB" or a lone "C01" would run into
    // the next receipt's first line and change its meaning. The empty test comes first because
    // back() needs a character.
    if (!c.receipt.empty() && c.receipt.back() == '\n') {
      allReceipt += c.receipt;
      allWire += c.wire;
    }
  }
  // The same lines in one receipt, one after the other.
  EXPECT_EQ(lib.print(Receipt(allReceipt).c_str(), cfg.c_str()), 0);
  EXPECT_EQ(Hex(peer_.Take(kCom, allWire.size())), Hex(allWire));
  // Each PAUSE receipt ran twice, once alone and once inside the joined receipt. With the one such
  // case above, that makes 2.
  EXPECT_EQ(lib.PausesRun(), 2 * pauses);
}

TEST_F(PrintTest, SerialLongLinesGoOutIn99BytePieces) {
  Map("printer", kCom);
  tallytest::Library lib(dir_, true);
  ASSERT_TRUE(lib.Loaded());
  std::string line = std::string(250, 'x') + "\r\n";
  std::string receipt = line + "E02" + std::string(120, 'y') + "\r\n";
  std::string z(1, '\0');
  // 250 x split into 99 + 99 + 52, and the CR LF travels with the last piece. In the second line
  // the three code characters count towards the first 99 bytes, which leaves room for 96 y; the
  // other 24 go out as plain text after the mode has been switched off.
  std::string wire = std::string(99, 'x') + z + std::string(99, 'x') + z + std::string(52, 'x') + "\r\n" + z +
                     ModeLine(0x1B, 16, std::string(96, 'y')) + std::string(24, 'y') + "\r\n" + z;
  EXPECT_EQ(lib.print(Receipt(receipt).c_str(), SerialCfg().c_str()), 0);
  EXPECT_EQ(Hex(peer_.Take(kCom, wire.size())), Hex(wire));
}

// The ESC * 33 raster of a bitmap, from the pattern itself: three bytes per column per band of 24 rows.
std::string Raster(int width, int height, const std::function<bool(int, int)>& dark) {
  // ESC 3 with 0 sets the line spacing to nothing, so that the line feed after each band leaves no
  // gap in the picture.
  std::string out = Bytes({0x1B, 0x33, 0x00});
  // The <= gives one band more than the full ones: height 30 needs it for rows 24 to 29, while
  // height 48 gets a third band with no dots.
  for (int band = 0; band <= height / 24; ++band) {
    // The column count goes low byte first: width 300 is sent as 44, 1.
    out += Bytes({0x1B, 0x2A, 0x21, width % 256, width / 256});
    for (int x = 0; x < width; ++x) {
      unsigned char col[3] = {0, 0, 0};
      for (int k = 0; k < 24; ++k) {
        int y = band * 24 + k;
        // The top row of a band is the highest bit of the first byte: k = 9 sets 0x40 in col[1].
        // Rows below the picture stay 0.
        if (y < height && dark(x, y)) col[k / 8] |= (unsigned char)(0x80 >> (k % 8));
      }
      out.append((const char*)col, 3);
    }
    out += '\n';
  }
  // The closing reset also undoes the zero line spacing, so text after the logo prints normally.
  return out + Bytes({0x1B, 0x40});
}

TEST_F(PrintTest, SerialLogoIsSentAsRasterBands) {
  Map("printer", kCom);
  tallytest::Library lib(dir_, true);
  ASSERT_TRUE(lib.Loaded());
  // Neither pattern is symmetric, so a picture sent upside down or mirrored would not match.
  auto stripes = [](int x, int y) { return (x + 2 * y) % 5 == 0 || y == 0 || x == 3; };
  auto frame = [](int x, int y) { return x == 0 || y == 29 || (x * y) % 7 == 1; };
  CreateDirectoryA((dir_ + "image").c_str(), nullptr);
  testkit::WriteFile(dir_ + "image\\logo.bmp", tallytest::Bitmap(10, 48, stripes));
  testkit::WriteFile(dir_ + "wide.bmp", tallytest::Bitmap(300, 30, frame));
  std::string z(1, '\0');
  struct Case {
    const char* what;
    std::string receipt;
    std::string wire;
  } cases[] = {
      // 48 rows: two bands of the picture and a blank third.
      {"relative name, CR LF", "Pimage\\logo.bmp\r\nOK\r\n", Raster(10, 48, stripes) + "OK\r\n" + z},
      {"full name, LF", "P" + dir_ + "image\\logo.bmp\nOK\n", Raster(10, 48, stripes) + "OK\n" + z},
      {"width over 256", "Pwide.bmp\r\n", Raster(300, 30, frame)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(lib.print(Receipt(c.receipt).c_str(), SerialCfg().c_str()), 0);
    EXPECT_EQ(Hex(peer_.Take(kCom, c.wire.size())), Hex(c.wire));
  }
  // Checks the Raster helper rather than the library: a band of 10 columns is 5 + 30 + 1 = 36
  // bytes, so the third one starts at 3 + 2 * 36 = 75.
  std::string blankBand = Bytes({0x1B, 0x2A, 0x21, 10, 0}) + std::string(30, '\0') + "\n";
  EXPECT_EQ(Raster(10, 48, stripes).substr(3 + 2 * blankBand.size(), blankBand.size()), blankBand);
}

TEST_F(PrintTest, SerialLogoThatCannotBeLoadedShowsTheBoxAndPrintingGoesOn) {
  Map("printer", kCom);
  tallytest::Library lib(dir_, true);
  ASSERT_TRUE(lib.Loaded());
  // A file that exists but is no bitmap, and one that is missing.
  testkit::WriteFile(dir_ + "broken.bmp", "not a bitmap");
  // Set up before print is called, since the boxes come up while that call is still running.
  tallytest::BoxCloser boxes;
  std::string receipt = "Pbroken.bmp\r\nA\r\nPmissing.bmp\r\nB\r\n";
  // Neither failed logo leaves a byte on the wire, and the lines after each still print with
  // result 0.
  std::string wire = "A\r\n" + std::string(1, '\0') + "B\r\n" + std::string(1, '\0');
  EXPECT_EQ(lib.print(Receipt(receipt).c_str(), SerialCfg().c_str()), 0);
  EXPECT_EQ(Hex(peer_.Take(kCom, wire.size())), Hex(wire));
  std::string logs = tallytest::ReadLogs(cfgDir_);
  EXPECT_NE(logs.find("加载图片错误dwError=["), std::string::npos) << logs;
  if (tallytest::HaveDisplay()) {
    std::vector<std::string> seen = boxes.Seen();
    // One box for the broken file and one for the missing file.
    EXPECT_EQ(seen, std::vector<std::string>(2, "tallyroll|获取logo图片失败"));
  }
}

TEST_F(PrintTest, SerialLogoOutsideTheLibraryFolderIsRefused) {
  Map("printer", kCom);
  tallytest::Library lib(dir_, true);
  ASSERT_TRUE(lib.Loaded());
  // Real bitmaps where the refused names point, so only the rule keeps them out.
  std::string bmp = tallytest::Bitmap(8, 8, [](int, int) { return true; });
  std::string parent = dir_.substr(0, dir_.rfind('\\', dir_.size() - 2) + 1);
  testkit::WriteFile(parent + "outside.bmp", bmp);
  testkit::WriteFile(dir_ + "logo.txt", bmp);
  tallytest::BoxCloser boxes;
  // A climb out of the folder, network paths with either slash, a device path, a real bitmap
  // without the bmp extension and a bare port name.
  const char* named[] = {"..\\outside.bmp", "\\\\127.0.0.1\\share\\logo.bmp", "//127.0.0.1/share/logo.bmp",
                         "\\\\.\\COM5", "logo.txt", "COM5"};
  std::string receipt = "P" + parent + "outside.bmp\r\n";
  for (const char* n : named) receipt += std::string("P") + n + "\r\n";
  receipt += "NEXT\r\n";
  std::string wire = "NEXT\r\n" + std::string(1, '\0');
  EXPECT_EQ(lib.print(Receipt(receipt).c_str(), SerialCfg().c_str()), 0);
  EXPECT_EQ(Hex(peer_.Take(kCom, wire.size())), Hex(wire));
  std::string logs = tallytest::ReadLogs(cfgDir_);
  size_t refusals = 0;
  for (size_t p = 0; (p = logs.find("refused", p)) != std::string::npos; ++p) ++refusals;
  // One log entry for each refused line: the full path into the parent folder plus the six names,
  // 7 in all.
  EXPECT_EQ(refusals, 1 + sizeof named / sizeof named[0]) << logs;
  if (tallytest::HaveDisplay()) {
    EXPECT_EQ(boxes.Seen(), std::vector<std::string>(refusals, "tallyroll|获取logo图片失败"));
  }
}

TEST_F(PrintTest, PauseWithoutSleepExeIsSkippedAndLogged) {
  Map("printer", kCom);
  Map("lpt", kLpt);
  // The false leaves out the sleep program, so a PAUSE line cannot be carried out.
  tallytest::Library lib(dir_, false);
  ASSERT_TRUE(lib.Loaded());
  std::string receipt = Receipt("A\r\nPAUSE\r\nB\r\n");
  std::string z(1, '\0');
  EXPECT_EQ(lib.print(receipt.c_str(), SerialCfg().c_str()), 0);
  // Two lines of three bytes, each with its NUL, make 8; the parallel port below gets the same
  // lines in 6.
  EXPECT_EQ(Hex(peer_.Take(kCom, 8)), Hex("A\r\n" + z + "B\r\n" + z));
  std::string lptCfg = tallytest::WriteCfg(cfgDir_, {{"giPrintMode", "1"}});
  EXPECT_EQ(lib.print(receipt.c_str(), lptCfg.c_str()), 0);
  EXPECT_EQ(peer_.Take(kLpt, 6), "A\r\nB\r\n");
  std::string logs = tallytest::ReadLogs(cfgDir_);
  size_t skipped = 0;
  for (size_t p = 0; (p = logs.find("pause skipped", p)) != std::string::npos; ++p) ++skipped;
  // One for each print call, serial and parallel.
  EXPECT_EQ(skipped, 2u) << logs;
}

TEST_F(PrintTest, ParallelPortGetsTextWithCrLfAndIsReopenedAfterPause) {
  Map("lpt", kLpt);
  tallytest::Library lib(dir_, true);
  ASSERT_TRUE(lib.Loaded());
  std::string cfg = tallytest::WriteCfg(cfgDir_, {{"giPrintMode", "1"}});
  // Control lines other than PAUSE are plain text on the parallel port.
  std::string receipt = "A\nPAUSE\r\nB\r\nE02x\r\nPimage\\logo.bmp\n" + std::string(120, 'w') + "\n";
  // A lone LF is widened to CR LF and an existing CR LF is left as it is. The 120 w stay in one
  // run, without the 99-byte split of the serial side.
  std::string wire = "A\r\nB\r\nE02x\r\nPimage\\logo.bmp\r\n" + std::string(120, 'w') + "\r\n";
  EXPECT_EQ(lib.print(Receipt(receipt).c_str(), cfg.c_str()), 0);
  EXPECT_EQ(peer_.Take(kLpt, wire.size()), wire);
  EXPECT_EQ(lib.PausesRun(), 1);
}

TEST_F(PrintTest, PortsThatDoNotOpen) {
  Map("printer", kCom);
  Map("lpt", kLpt);
  tallytest::Library lib(dir_, true);
  ASSERT_TRUE(lib.Loaded());
  std::string receipt = Receipt("A\r\n");
  // Only LPT1 and COM5 are mapped, so LPT2 and COM8 have nothing behind them. The result tells the
  // two apart: -3 for the parallel port, -2 for the serial one.
  std::string lpt2 = tallytest::WriteCfg(cfgDir_, {{"giPrintMode", "1"}, {"giPrintLPT", "2"}});
  EXPECT_EQ(lib.print(receipt.c_str(), lpt2.c_str()), -3);
  std::string com8 = tallytest::WriteCfg(cfgDir_, {{"giPrintMode", "2"}, {"giPrintCOM", "8"}});
  EXPECT_EQ(lib.print(receipt.c_str(), com8.c_str()), -2);
  // A port that fails to open must not make the library fall back to one that works.
  EXPECT_EQ(peer_.Take(kCom), "");
  EXPECT_EQ(peer_.Take(kLpt), "");
}

TEST_F(PrintTest, ModeDecidesWhetherAndWhereToPrint) {
  // COM2 is the port used when giPrintCOM is missing; COM5 is mapped as well to show that nothing
  // strays there.
  Map("printer", "com2");
  Map("printer", kCom);
  Map("lpt", kLpt);
  tallytest::Library lib(dir_, true);
  ASSERT_TRUE(lib.Loaded());
  std::string receipt = Receipt("A\r\n");
  std::string missing = dir_ + "no-such-receipt.txt";
  struct Case {
    const char* what;
    // The settings written to the config for this case; an empty list leaves out the mode
    // altogether.
    std::vector<std::pair<std::string, std::string>> terminf;
    std::string file;
    int result;
    std::string com2, lpt1;
  } cases[] = {
      {"giPrintMode missing", {}, receipt, 0, "", ""},
      {"mode 0", {{"giPrintMode", "0"}}, receipt, 0, "", ""},
      {"mode 5", {{"giPrintMode", "5"}}, receipt, -1, "", ""},
      {"mode -1", {{"giPrintMode", "-1"}}, receipt, -1, "", ""},
      {"mode of ten characters is unreadable", {{"giPrintMode", "0000000002"}}, receipt, 0, "", ""},
      {"mode 2 on COM2 when giPrintCOM is missing", {{"giPrintMode", "2"}}, receipt, 0, std::string("A\r\n\0", 4), ""},
      {"mode 1 on LPT1 when giPrintLPT is missing", {{"giPrintMode", "1"}}, receipt, 0, "", "A\r\n"},
      {"mode 1, receipt missing", {{"giPrintMode", "1"}}, missing, -1, "", ""},
      {"mode 2, receipt missing", {{"giPrintMode", "2"}}, missing, -1, "", ""},
      {"mode 3, receipt missing", {{"giPrintMode", "3"}}, missing, -1, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string cfg = tallytest::WriteCfg(cfgDir_, c.terminf);
    EXPECT_EQ(lib.print(c.file.c_str(), cfg.c_str()), c.result);
    // The result alone is not enough: 0 is returned both for a printed receipt and for printing
    // turned off, so the ports are checked in each case.
    EXPECT_EQ(Hex(peer_.Take("com2", c.com2.size())), Hex(c.com2));
    EXPECT_EQ(peer_.Take(kLpt, c.lpt1.size()), c.lpt1);
  }
  EXPECT_EQ(peer_.Take(kCom), "");
  // Without a config no mode is found, so the null receipt is not an error. Once mode 2 is set it
  // gives -1, as a missing file does.
  EXPECT_EQ(lib.print(nullptr, nullptr), 0);
  EXPECT_EQ(lib.print(nullptr, tallytest::WriteCfg(cfgDir_, {{"giPrintMode", "2"}}).c_str()), -1);
}

TEST_F(PrintTest, ComPrintCmdSendsRawBytes) {
  Map("printer", kCom);
  tallytest::Library lib(dir_, true);
  ASSERT_TRUE(lib.Loaded());
  std::string cfg = SerialCfg();
  // The NUL in the middle shows that the length comes from the count and not from a terminator.
  const char raw[] = {0x1B, 0x40, 0x00, (char)0xFF, 0x0A};
  EXPECT_EQ(lib.command(raw, 5, cfg.c_str()), 0);
  EXPECT_EQ(Hex(peer_.Take(kCom, 5)), "1B4000FF0A");
  EXPECT_EQ(lib.command(raw, 0, cfg.c_str()), -4);
  EXPECT_EQ(lib.command(raw, -1, cfg.c_str()), -4);
  EXPECT_EQ(lib.command(raw, 5, (dir_ + "missing.ini").c_str()), -1);
  // This config has no giPrintMode, yet the call gets as far as opening the port: the command
  // depends on giPrintCOM alone.
  EXPECT_EQ(lib.command(raw, 5, tallytest::WriteCfg(cfgDir_, {{"giPrintCOM", "8"}}).c_str()), -2);
  EXPECT_EQ(peer_.Take(kCom), "");
}

TEST_F(PrintTest, GetVerInfo) {
  tallytest::Library lib(dir_, false);
  ASSERT_TRUE(lib.Loaded());
  int number = 0;
  // The call is given no buffer sizes, so both arrays must be large enough for the full texts and
  // their terminators.
  char version[64], description[128];
  EXPECT_EQ(lib.version(&number, version, description), 0);
  EXPECT_EQ(number, 3);
  EXPECT_STREQ(version, "打印模块V3.99.0.0-alpha");
  EXPECT_STREQ(description, "WINDOWS并口及串口打印。注意:如果打印机没接好就打印，则程序会停住，直到接好打印机.");
}

}  // namespace
