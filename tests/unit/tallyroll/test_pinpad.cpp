// The serial PIN-pad driver against the fake pad of the serial peer: frames on the wire, the
// two tries, time-outs, refusals, and the entry points' command sequences and results.
#include <gtest/gtest.h>
#include <windows.h>

#include <stdio.h>

#include <string>
#include <vector>

#include "Paths.h"
#include "SerialPinPad.h"
#include "SerialPort.h"
#include "tallytest.h"
#include "testkit.h"

using testkit::Hex;

namespace {

// kPort, kDev and the "COM6" given to ComOpenPinPad must name the same port: the driver opens it
// by number or name, and the peer maps it under kDev.
const int kPort = 6;
const char kDev[] = "com6";

// A frame as hex: code, length, data, XOR check.
std::string Frame(int code, const std::string& data) {
  // The check byte is the XOR of the bytes before it. Code 89 with data 42 gives 89 ^ 01 ^ 42 =
  // CA, so the frame is 890142CA; code 88 without data gives 880088. The length is a single byte,
  // so data must stay below 256 bytes.
  std::string f;
  f += (char)code;
  f += (char)data.size();
  f += data;
  unsigned char x = 0;
  for (char c : f) x ^= (unsigned char)c;
  f += (char)x;
  return Hex(f);
}

std::string B(std::initializer_list<int> bytes) { return tallytest::Bytes(bytes); }

class PinPadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testkit::ScratchDir();
    // A fatal failure in SetUp skips the test body, but TearDown still runs; its peer command then
    // just returns an error text.
    ASSERT_TRUE(peer_.Ok()) << peer_.Error();
    UseCfg({});
  }
  void TearDown() override {
    // The port is closed before the peer drops the device. Both steps also serve a test that
    // stopped halfway with the port open.
    ComClose();
    peer_.Command(std::string("unmap ") + kDev);
  }
  // Calling this again replaces the earlier options, which the tests use to go from one fault to
  // the next. The assertion leaves just this helper, so a failed setup is reported but the test
  // goes on.
  void Pad(const std::string& options = "") { ASSERT_EQ(peer_.Command(std::string("pad ") + kDev + " " + options), ""); }
  void UseCfg(const std::vector<std::pair<std::string, std::string>>& terminf) {
    std::string cfg = tallytest::WriteCfg(dir_, terminf);
    // The driver finds its settings through this global path, so UseCfg must come before the call
    // that is to see the new values.
    snprintf(gsPOSINI, sizeof gsPOSINI, "%s", cfg.c_str());
  }
  // Reading also takes the frames away: a second call returns just what was sent since the first.
  std::vector<std::string> Frames() { return peer_.Frames(kDev); }

  std::string dir_;
  tallytest::Peer peer_;
};

TEST_F(PinPadTest, ExchangeFramesTheRequestAndReturnsTheAnswer) {
  Pad();
  ASSERT_EQ(ComOpenPinPad("COM6"), 0);
  // The request has code, length and data but no check byte; the driver adds it. The answer comes
  // back as the whole frame with its check byte, here 89 01 00 88.
  const unsigned char request[] = {0x89, 0x01, 0x42};
  unsigned char answer[PAD_FRAME_MAX];
  int len = -1;
  EXPECT_EQ(PadExchange(request, 3, answer, &len, 300), PAD_OK);
  EXPECT_EQ(Hex(std::string((char*)answer, (size_t)len)), Frame(0x89, B({0})));
  EXPECT_EQ(Frames(), std::vector<std::string>{Frame(0x89, B({0x42}))});
}

// A missing, damaged or foreign answer is tried once more, then ends in PAD_FAIL. A well-formed
// answer is final even when it is a refusal or has the wrong size, so those rows expect one try.
TEST_F(PinPadTest, CommandResultsAndRetries) {
  struct Case {
    const char* options;
    int result;
    size_t tries;
  } cases[] = {
      {"", 0, 1},
      {"silent", PAD_FAIL, 2},          // the answer's first byte never comes
      {"badcheck=1", 0, 2},             // a bad check byte is tried again
      {"badcheck", PAD_FAIL, 2},
      {"garble=88", PAD_FAIL, 2},       // neither the code nor the code less bit 7
      {"refuse=88:31", 0x31, 1},        // the pad's error code
      {"wide=88", 1, 1},                // one value expected, two came
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    Pad(c.options);
    ASSERT_EQ(ComOpenPinPad("COM6"), 0);
    EXPECT_EQ(PadCommand(0x88, nullptr, 0, 1, nullptr, nullptr), c.result);
    ComClose();
    // A second try must send the identical frame, so the expected list is the same frame repeated.
    EXPECT_EQ(Frames(), std::vector<std::string>(c.tries, Frame(0x88, "")));
  }
}

TEST_F(PinPadTest, CommandTimeouts) {
  auto timeout = [](std::initializer_list<int> request) {
    std::vector<unsigned char> r(request.begin(), request.end());
    return PadCommandTimeout(r.data(), (int)r.size());
  };
  EXPECT_EQ(timeout({0x88, 0}), 500u);
  EXPECT_EQ(timeout({0x89, 1, 0}), 300u);
  EXPECT_EQ(timeout({0x83, 0}), 60000u);
  // For code 85 the wait depends on the data: raising its second byte from 1 to 3 adds 80 ms.
  EXPECT_EQ(timeout({0x85, 10, 4, 1}), 1050u);
  EXPECT_EQ(timeout({0x85, 10, 4, 3}), 1130u);
  EXPECT_EQ(timeout({0xA0, 0}), 3000u);
}

// The request carries the account text after six leading bytes. With format 0 the tests expect the
// full number; with format 1 they expect twelve zeros and its last four digits, so
// 6225880212345678 becomes 0000000000005678.
std::string PinRequest(int keyType, int format, const std::string& account) {
  return B({0xFF, 0xFF, keyType, format, 4, 12}) + account;
}

// The negative results tell which step failed: -1 opening the port, -2 the reset 88, -3 the amount
// display 8A, -4 the PIN entry 83. A result of 1 means a block was delivered and 0 that the pad
// gave none. The amount is in hundredths, so "000000001234" is shown as 12.34, and a zero amount
// skips 8A.
TEST_F(PinPadTest, PinEntrySequence) {
  const std::string account = "6225880212345678";
  // The block the fake pad returns unless a block= option sets another.
  const std::string block = B({0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6, 0x07, 0x18});
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> terminf;
    const char* options;
    const char* amount;
    int result;
    std::vector<std::string> frames;
  } cases[] = {
      {"single DES, format 0, amount shown",
       {{"ENCRYPTION_METHOD_USED", "0"}, {"PIN_FORMAT_USED", "0"}}, "", "000000001234", 1,
       {Frame(0x88, ""), Frame(0x8A, B({0, 0}) + "RMB:12.34"), Frame(0x8D, "@@"),
        Frame(0x83, PinRequest(0x81, 0, account))}},
      {"triple DES, format 1 by default, no amount", {{"ENCRYPTION_METHOD_USED", "6"}}, "", "000000000000", 1,
       {Frame(0x88, ""), Frame(0x8D, "@@"), Frame(0x83, PinRequest(0xB3, 1, "0000000000005678"))}},
      {"single DES when the method is missing", {}, "", "000000000000", 1,
       {Frame(0x88, ""), Frame(0x8D, "@@"), Frame(0x83, PinRequest(0x81, 1, "0000000000005678"))}},
      {"another method ends with the last status", {{"ENCRYPTION_METHOD_USED", "3"}}, "refuse=8D:07",
       "000000000000", 7, {Frame(0x88, ""), Frame(0x8D, "@@")}},
      {"no block", {}, "block=", "000000000000", 0,
       {Frame(0x88, ""), Frame(0x8D, "@@"), Frame(0x83, PinRequest(0x81, 1, "0000000000005678"))}},
      {"an all-zero block", {}, "block=0000000000000000", "000000000000", -4,
       {Frame(0x88, ""), Frame(0x8D, "@@"), Frame(0x83, PinRequest(0x81, 1, "0000000000005678"))}},
      {"entry refused", {}, "refuse=83:05", "000000000000", -4,
       {Frame(0x88, ""), Frame(0x8D, "@@"), Frame(0x83, PinRequest(0x81, 1, "0000000000005678"))}},
      {"a broken answer is cancelled with 8E", {}, "garble=83", "000000000000", -4,
       {Frame(0x88, ""), Frame(0x8D, "@@"), Frame(0x83, PinRequest(0x81, 1, "0000000000005678")),
        Frame(0x83, PinRequest(0x81, 1, "0000000000005678")), Frame(0x8E, "")}},
      {"silent pad: the reset command times out twice", {}, "silent", "000000001234", -2,
       {Frame(0x88, ""), Frame(0x88, "")}},
      {"amount display refused", {}, "refuse=8A:01", "000000000050", -3,
       {Frame(0x88, ""), Frame(0x8A, B({0, 0}) + "RMB:0.50")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UseCfg(c.terminf);
    Pad(c.options);
    unsigned char out[8] = {0};
    EXPECT_EQ(PadGetPin(kPort, account.c_str(), c.amount, out), c.result);
    if (c.result == 1) {
      EXPECT_EQ(Hex(std::string((char*)out, 8)), Hex(block));
    }
    std::vector<std::string> got = Frames();
    // A cancel answered later than its 300 ms (a loaded machine) is rightly sent a second time.
    const std::string cancel = Frame(0x8E, "");
    // Just one surplus frame is forgiven, and only when both it and the last expected frame are
    // the cancel; another extra frame still fails the comparison.
    if (got.size() == c.frames.size() + 1 && !c.frames.empty() && c.frames.back() == cancel &&
        got.back() == cancel)
      got.pop_back();
    EXPECT_EQ(got, c.frames);
    // The port must be closed after success and after failure alike, or the next case could not
    // open it.
    EXPECT_FALSE(ComIsOpen());
  }
  peer_.Command(std::string("unmap ") + kDev);
  unsigned char out[8];
  EXPECT_EQ(PadGetPin(kPort, account.c_str(), "000000000001", out), -1);
}

// The PIN key is sent first and a refusal ends the call, so that row expects no MAC key frame.
// Method 0 sends just the first 8 bytes of the PIN key, method 6 all 16; the MAC key is 8 bytes in
// both. With answers=1 the pad falls silent after the PIN key, so the MAC key frame appears twice.
TEST_F(PinPadTest, WorkingKeys) {
  const char* pinKey = "00112233445566778899AABBCCDDEEFF";
  const char* macKey = "0123456789abcdef";
  const std::string pin16 = B({0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD,
                               0xEE, 0xFF});
  const std::string mac8 = B({0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF});
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> terminf;
    const char* options;
    int result;
    std::vector<std::string> frames;
  } cases[] = {
      {"single DES", {{"ENCRYPTION_METHOD_USED", "0"}}, "", 0,
       {Frame(0x81, B({1, 1, 0x81}) + pin16.substr(0, 8)), Frame(0x81, B({1, 4, 0x81}) + mac8)}},
      {"triple DES", {{"ENCRYPTION_METHOD_USED", "6"}}, "", 0,
       {Frame(0x81, B({1, 1, 0xB3}) + pin16), Frame(0x81, B({1, 4, 0xB1}) + mac8)}},
      {"method missing loads nothing", {}, "", 0, {}},
      {"PIN key refused", {{"ENCRYPTION_METHOD_USED", "0"}}, "refuse=81:07", -4,
       {Frame(0x81, B({1, 1, 0x81}) + pin16.substr(0, 8))}},
      {"MAC key not answered", {{"ENCRYPTION_METHOD_USED", "6"}}, "answers=1", -4,
       {Frame(0x81, B({1, 1, 0xB3}) + pin16), Frame(0x81, B({1, 4, 0xB1}) + mac8),
        Frame(0x81, B({1, 4, 0xB1}) + mac8)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UseCfg(c.terminf);
    Pad(c.options);
    EXPECT_EQ(PadLoadWorkKeys(kPort, pinKey, macKey), c.result);
    EXPECT_EQ(Frames(), c.frames);
  }
  UseCfg({{"ENCRYPTION_METHOD_USED", "0"}});
  Pad();
  // A wrong digit, a wrong length and a null key are refused before a frame is sent: -1 stands for
  // the PIN key and -2 for the MAC key.
  EXPECT_EQ(PadLoadWorkKeys(kPort, "00112233445566778899AABBCCDDEEFG", macKey), -1);
  EXPECT_EQ(PadLoadWorkKeys(kPort, "0011", macKey), -1);
  EXPECT_EQ(PadLoadWorkKeys(kPort, pinKey, "0123456789abcde"), -2);
  EXPECT_EQ(PadLoadWorkKeys(kPort, nullptr, macKey), -1);
  EXPECT_TRUE(Frames().empty());
  peer_.Command(std::string("unmap ") + kDev);
  EXPECT_EQ(PadLoadWorkKeys(kPort, pinKey, macKey), -3);
}

// The message is folded by XOR in blocks of 8, the last one filled with zeros, to 30 33 34 36 10
// 10 10 10. The first request carries the text "30333436". The answer is XORed with the text
// "10101010" and sent as the second request, whose answer starts 02 00 02 03 and gives the MAC
// text "02000203".
TEST_F(PinPadTest, MacFoldsTheMessageAndAsksThePadTwice) {
  unsigned char message[20];
  for (int i = 0; i < 20; ++i) message[i] = (unsigned char)(2 * i);
  // The fake pad answers the 8 bytes after 04 01, each XOR 5A.
  Pad();
  unsigned char mac[9] = {0};
  EXPECT_EQ(PadMac(kPort, message, 20, mac), 0);
  EXPECT_STREQ((char*)mac, "02000203");
  // Byte 9 was 2 * 9 = 0x12. The call changes the caller's buffer, and the bit is set before the
  // fold, since the expected frames include it.
  EXPECT_EQ(message[9], 0x13) << "bit 0x01 of byte 9 is set";
  EXPECT_EQ(Frames(), (std::vector<std::string>{"850A040133303333333433368B", "850A0401585A5859585E585C8B"}));

  Pad("refuse=85:02");
  // Result 1 means the first request failed and 2 the second; answers=1 lets just the first one
  // through.
  EXPECT_EQ(PadMac(kPort, message, 20, mac), 1);
  Pad("answers=1");
  EXPECT_EQ(PadMac(kPort, message, 20, mac), 2);
  peer_.Command(std::string("unmap ") + kDev);
  EXPECT_EQ(PadMac(kPort, message, 20, mac), -1);
}

// The three Chinese characters become six blanks, and with the following space they make the seven
// blanks expected here. The cuts fit 8 units per character in a width of 122: 15 characters from
// 0, one from 114 and none from 122, which is refused. Row 2 is refused as well.
TEST_F(PinPadTest, DisplayCutsTheTextAndBlanksDoubleByteCharacters) {
  Pad();
  EXPECT_EQ(PadShowText(kPort, "请刷卡 please swipe", 1234), 0);
  EXPECT_EQ(Frames(), (std::vector<std::string>{Frame(0x8A, B({0, 0}) + "       please s"),
                                                Frame(0x8A, B({30, 1}) + ":12.34")}));
  ASSERT_EQ(ComOpenPinPad("COM6"), 0);
  EXPECT_EQ(PadDisplayLine(114, 1, "abc"), 0);
  EXPECT_EQ(PadDisplayLine(122, 0, "abc"), PAD_FAIL);
  EXPECT_EQ(PadDisplayLine(0, 2, "abc"), PAD_FAIL);
  ComClose();
  // The two refused calls left no frame, so they failed before anything was sent.
  EXPECT_EQ(Frames(), std::vector<std::string>{Frame(0x8A, B({114, 1}) + "a")});

  Pad("refuse=8A:01");
  // -4 stands for the text line and -5 for the amount line, which is why answers=1 gives -5.
  EXPECT_EQ(PadShowText(kPort, "x", 5), -4);
  Pad("answers=1");
  EXPECT_EQ(PadShowText(kPort, "x", 5), -5);
  peer_.Command(std::string("unmap ") + kDev);
  EXPECT_EQ(PadShowText(kPort, "x", 5), -3);
}

TEST_F(PinPadTest, ResetOpensThePortOfPinCom) {
  Pad();
  UseCfg({{"PIN_COM", "6"}});
  EXPECT_EQ(PadReset(), 0);
  EXPECT_FALSE(ComIsOpen());
  UseCfg({});
  EXPECT_EQ(PadReset(), -1);
  UseCfg({{"PIN_COM", "9"}});
  EXPECT_EQ(PadReset(), -1);
  // The frames are read once at the end, so this covers the successful call too: PadReset opens
  // and closes the port without sending a command.
  EXPECT_TRUE(Frames().empty());
}

}  // namespace
