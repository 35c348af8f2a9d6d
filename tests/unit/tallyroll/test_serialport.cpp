// The serial port layer against a pseudo terminal held by the serial peer: opening, exact
// writes, reads that collect bytes as they come, and the read time-out on a silent line.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "SerialPort.h"
#include "tallytest.h"
#include "testkit.h"

using testkit::Hex;

namespace {

// Calls the serial layer directly and checks both its results and the bytes at the peer's end of
// COM7. The layer keeps one open port as shared state: its read, write and purge calls take no
// handle, so each test opens the port first and TearDown closes it. Tests send bytes in through
// peer commands and take written bytes back with Take.
class SerialPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(peer_.Ok()) << peer_.Error();
    ASSERT_EQ(peer_.Command("printer com7"), "");
  }
  void TearDown() override {
    // Closed before the unmap, so that the layer no longer holds the port when its device goes
    // away.
    ComClose();
    peer_.Command("unmap com7");
  }
  tallytest::Peer peer_;
};

TEST_F(SerialPortTest, PortNames) {
  char name[COM_NAME_MAX];
  ASSERT_EQ(ComPortName(7, name, sizeof name), 0);
  EXPECT_STREQ(name, "COM7");
  ASSERT_EQ(ComPortName(12, name, sizeof name), 0);
  EXPECT_STREQ(name, "\\\\.\\COM12");
  EXPECT_EQ(ComPortName(0, name, sizeof name), -1);
  EXPECT_EQ(ComPortName(256, name, sizeof name), -1);
  // "COM7" needs five bytes with its terminator.
  char tiny[4];
  EXPECT_EQ(ComPortName(7, tiny, sizeof tiny), -1);
}

TEST_F(SerialPortTest, OpenFailsOnAMissingPortAndLeavesTheLayerClosed) {
  // A good port is opened first, to show that the failed open below also drops it.
  ASSERT_EQ(ComOpenPrinter("COM7"), 0);
  EXPECT_TRUE(ComIsOpen());
  // Success and failure differ by function: here 0 means failure, while ComOpenPrinter and
  // ComOpenPinPad return 0 for success.
  EXPECT_EQ(ComOpen("COM9", 9600, 8, NOPARITY, ONESTOPBIT), 0);
  EXPECT_FALSE(ComIsOpen());
  EXPECT_EQ(ComOpenPrinter("COM9"), -1);
  EXPECT_EQ(ComOpenPinPad("COM9"), 255);
  EXPECT_FALSE(ComIsOpen());
  unsigned char b = 0;
  EXPECT_EQ(ComWrite("x", 1), COM_FAIL);
  EXPECT_EQ(ComRead(&b, 1, 0), COM_FAIL);
  EXPECT_EQ(ComPurge(PURGE_RXCLEAR), COM_FAIL);
}

TEST_F(SerialPortTest, WritesReachThePeerExactly) {
  ASSERT_EQ(ComOpenPinPad("COM7"), 0);
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes += (char)i;
  EXPECT_EQ(ComWrite(bytes.data(), bytes.size()), COM_OK);
  EXPECT_EQ(ComWrite("\n", 1), COM_OK);
  EXPECT_EQ(Hex(peer_.Take("com7", 257)), Hex(bytes + "\n"));
  // Nothing goes out for a count of 0, or of 65,536 (taken modulo 65,536).
  EXPECT_EQ(ComWrite("abc", 0), COM_FAIL);
  std::string big(65536, 'z');
  EXPECT_EQ(ComWrite(big.data(), big.size()), COM_FAIL);
  // 65539 modulo 65536 is 3, so three bytes go out.
  EXPECT_EQ(ComWrite(big.data(), 65536 + 3), COM_OK);
  EXPECT_EQ(peer_.Take("com7", 3), "zzz");
}

TEST_F(SerialPortTest, ReadCollectsExactlyTheCountAcrossPieces) {
  ASSERT_EQ(ComOpenPrinter("COM7"), 0);
  ASSERT_EQ(peer_.Command("send com7 0102"), "");
  ASSERT_EQ(peer_.Command("send com7 030405"), "");
  unsigned char buf[8] = {0};
  // Five bytes came in two pieces; the fifth has to stay queued for the next read.
  ASSERT_EQ(ComRead(buf, 4, 5000), COM_OK);
  EXPECT_EQ(Hex(std::string((char*)buf, 4)), "01020304");
  ASSERT_EQ(ComRead(buf, 1, 5000), COM_OK);
  EXPECT_EQ(buf[0], 5);
  ASSERT_EQ(peer_.Command("send com7 AABB"), "");
  // Gives the bytes time to arrive; a purge that ran too early would leave them to be read
  // afterwards.
  Sleep(200);
  ASSERT_EQ(ComPurge(PURGE_RXCLEAR), COM_OK);
  EXPECT_EQ(ComRead(buf, 1, 100), COM_FAIL) << "purged bytes were read";
}

TEST_F(SerialPortTest, ReadTimesOutOnASilentLine) {
  ASSERT_EQ(ComOpenPrinter("COM7"), 0);
  unsigned char buf[4];
  EXPECT_EQ(ComRead(buf, 1, 300), COM_FAIL);
  // Part of the count arriving is still a time-out.
  ASSERT_EQ(peer_.Command("send com7 11"), "");
  EXPECT_EQ(ComRead(buf, 2, 300), COM_FAIL);
  EXPECT_TRUE(ComIsOpen());
  EXPECT_EQ(ComRead(buf, 0, 0), COM_OK);
}

}  // namespace
