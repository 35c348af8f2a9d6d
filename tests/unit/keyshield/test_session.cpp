// The session-key digits drawn from a byte source: bytes 250-255 are dropped so that every
// digit is equally likely, and a source that fails midway leaves no key at all.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "PinCipher.h"

namespace {

std::string gBytes;   // what the fake source hands out, in order
size_t gNext = 0;
int gCallsLeft = 0;   // the source fails once these are used up

bool FakeFill(unsigned char* buf, unsigned n) {
  if (gCallsLeft-- <= 0) return false;
  for (unsigned i = 0; i < n; ++i) buf[i] = gNext < gBytes.size() ? (unsigned char)gBytes[gNext++] : 255;
  return true;
}

void Source(const std::string& bytes, int calls) {
  gBytes = bytes;
  gNext = 0;
  gCallsLeft = calls;
}

TEST(Session, BytesAbove249AreDropped) {
  std::string bytes;
  for (int i = 0; i < 70; ++i) bytes += (char)(250 + i % 6);  // more than one 64-byte draw
  for (int i = 0; i < 32; ++i) bytes += (char)(i == 0 ? 249 : 240 + i % 10);
  Source(bytes, 10);
  char out[SESSION_DIGITS + 1];
  ASSERT_TRUE(MakeSessionDigits(out, FakeFill));
  EXPECT_STREQ(out, "91234567890123456789012345678901");
}

TEST(Session, SourceFailingMidwayGivesNoKey) {
  Source(std::string(20, (char)3), 1);  // 20 digits, then only rejected bytes, then failure
  char out[SESSION_DIGITS + 1];
  memset(out, '7', sizeof out);
  EXPECT_FALSE(MakeSessionDigits(out, FakeFill));
  EXPECT_EQ(std::string(out, sizeof out), std::string(sizeof out, '\0'));
}

}  // namespace
