// nReadWriteToSrv2 against the test acquirer host: the head by NEEDHEAD, one connection per
// message, and how each framing of a reply (pieces, gaps, odd and out-of-range lengths, silence,
// a closed or refused port) comes back.
#include <string.h>
#include <windows.h>

#include <memory>
#include <string>

#include "EngineGlobals.h"
#include "HostExchange.h"
#include "IsoCodec.h"
#include "Paths.h"
#include "engtest.h"
#include "hostsim.h"
#include "testkit.h"

namespace {

std::string Hex(const unsigned char* p, int n) { return testkit::Hex(std::string((const char*)p, (size_t)n)); }

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

class ExchangeTest : public engtest::HostTest {
 protected:
  // A sign-in request (no MAC, no card) with its head into buf_; its length.
  int Request() {
    memset(buf_, 0, sizeof buf_);
    gsInData.tratype = 0;
    HostHead(buf_, ISO_HEAD_SIZE);
    int n = ISO8583_BuildFrame(IsoTemplateFor(0), buf_ + ISO_HEAD_SIZE);
    EXPECT_GT(n, 0);
    sent_ = std::string((const char*)buf_, (size_t)(n + ISO_HEAD_SIZE));
    return n + ISO_HEAD_SIZE;
  }
  int Exchange(int timeoutSec = 5) {
    int len = Request();
    return nReadWriteToSrv2(gsTerm.host_ip, gsTerm.host_port, buf_, len, timeoutSec, gsTerm.comm_flag);
  }

  unsigned char buf_[HOST_BUF_SIZE];
  std::string sent_;
};

TEST_F(ExchangeTest, TheHeadGoesOutUnlessNeedHeadIsZero) {
  struct Case {
    const char* needHead;  // empty: the key is missing
    bool head;
  } cases[] = {{"", true}, {"1", true}, {"0", false}, {"0x", false}, {"2", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("NEEDHEAD=") + c.needHead);
    Configure({{"NEEDHEAD", c.needHead}});
    int rc = Exchange();
    std::vector<hostsim::Request> reqs = host_->Requests();
    ASSERT_FALSE(reqs.empty());
    const hostsim::Request& r = reqs.back();
    EXPECT_TRUE(r.complete);
    EXPECT_EQ(r.mti, "0800");
    std::string wire = c.head ? sent_ : sent_.substr(ISO_HEAD_SIZE);
    EXPECT_EQ(r.raw, testkit::Hex(wire));
    EXPECT_EQ(r.head, c.head ? testkit::Hex(sent_.substr(0, ISO_HEAD_SIZE)) : "");
    ASSERT_GT(rc, 0);
    EXPECT_EQ(rc, ((buf_[0] << 8) | buf_[1]) + 2);
    EXPECT_EQ(Hex(buf_ + 33, 2), "0810");  // the reply sits at the start of the buffer
  }
}

TEST_F(ExchangeTest, EveryMessageHasAConnectionOfItsOwn) {
  for (int i = 0; i < 3; ++i) EXPECT_GT(Exchange(), 0);
  std::vector<hostsim::Request> reqs = host_->Requests();
  ASSERT_EQ(reqs.size(), 3u);
  EXPECT_EQ(reqs[0].conn, 1);
  EXPECT_EQ(reqs[1].conn, 2);
  EXPECT_EQ(reqs[2].conn, 3);
}

TEST_F(ExchangeTest, RepliesByTheirLengthBytes) {
  std::string body2012 = Repeat("EE", 2012);
  struct Case {
    const char* what;
    std::string action;
    int result;
    std::string start;  // hex of the buffer's first bytes afterwards
  } cases[] = {
      {"announcing 1: no answer", "{\"action\": \"garbage\", \"bytes\": \"0001EE\"}", HOST_NO_ANSWER, ""},
      {"announcing 2: the smallest reply", "{\"action\": \"garbage\", \"bytes\": \"0002ABCD\"}", 4, "0002ABCD"},
      {"2,014 bytes in all: accepted", "{\"action\": \"garbage\", \"bytes\": \"07DC" + body2012 + "\"}", 2014,
       "07DCEEEE"},
      {"announcing 2,013: too long, not read", "{\"action\": \"garbage\", \"bytes\": \"07DD" + body2012 + "EE\"}",
       HOST_TOO_LONG, ""},
      {"9,999 bytes in all: too long", "{\"action\": \"garbage\", \"bytes\": \"270DEEEE\"}", HOST_TOO_LONG, ""},
      {"over 9,999 bytes: no answer", "{\"action\": \"garbage\", \"bytes\": \"270EEEEE\"}", HOST_NO_ANSWER, ""},
      {"one byte, then closed", "{\"action\": \"garbage\", \"bytes\": \"00\"}", HOST_NO_ANSWER, ""},
      {"closed without a reply", "\"close\"", HOST_NO_ANSWER, ""},
      {"cut after 30 of its bytes", "{\"action\": \"cut\", \"cut_at\": 30}", HOST_NO_ANSWER, ""},
      {"the length in two pieces", "{\"action\": \"approve\", \"chunks\": [1, 1, 7], \"gap\": 0.3}", 1, "00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(host_->Script("[" + c.action + "]"));
    int rc = Exchange();
    if (c.result == 1) {
      EXPECT_GT(rc, 40);
      EXPECT_EQ(rc, ((buf_[0] << 8) | buf_[1]) + 2);
      EXPECT_EQ(Hex(buf_ + 33, 2), "0810");
    } else {
      EXPECT_EQ(rc, c.result);
    }
    if (!c.start.empty()) {
      EXPECT_EQ(Hex(buf_, (int)c.start.size() / 2), c.start);
    }
  }
}

TEST_F(ExchangeTest, PiecesAreAssembledUpToTwentyReads) {
  // The first read asks for the two length bytes: 20 one-byte pieces before the rest make 21 reads.
  struct Case {
    int onePieces;
    bool complete;
  } cases[] = {{19, true}, {20, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.onePieces);
    std::string chunks = "1";
    for (int i = 1; i < c.onePieces; ++i) chunks += ", 1";
    ASSERT_TRUE(host_->Script("[{\"action\": \"approve\", \"chunks\": [" + chunks + "], \"gap\": 0.1}]"));
    int rc = Exchange();
    if (c.complete) {
      EXPECT_EQ(rc, ((buf_[0] << 8) | buf_[1]) + 2);
    } else {
      EXPECT_EQ(rc, HOST_NO_ANSWER);
    }
  }
}

TEST_F(ExchangeTest, AGapOfMoreThanFiveSecondsBetweenPiecesIsNoAnswer) {
  ASSERT_TRUE(host_->Script("[{\"action\": \"approve\", \"chunks\": [10], \"gap\": 6}]"));
  EXPECT_EQ(Exchange(), HOST_NO_ANSWER);
}

TEST_F(ExchangeTest, ASilentHostIsNoAnswerAfterTheTimeOut) {
  ASSERT_TRUE(host_->Script("[\"no_answer\"]"));
  EXPECT_EQ(Exchange(2), HOST_NO_ANSWER);
  std::vector<hostsim::Request> reqs = host_->Requests();
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_TRUE(reqs[0].complete);
}

TEST_F(ExchangeTest, ARefusedPortIsMinusTenWithoutTheConnectWait) {
  host_->Stop();
  DWORD start = GetTickCount();
  EXPECT_EQ(Exchange(), HOST_NO_CONNECT);
  // Refused at once; the connect wait alone would be 5 s.
  EXPECT_LT(GetTickCount() - start, 4000u);
}

TEST_F(ExchangeTest, NothingToSendIsRefused) {
  int len = Request();
  EXPECT_EQ(nReadWriteToSrv2(gsTerm.host_ip, gsTerm.host_port, buf_, 0, 5, gsTerm.comm_flag), HOST_SEND_FAILED);
  EXPECT_EQ(nReadWriteToSrv2(gsTerm.host_ip, gsTerm.host_port, buf_, HOST_BUF_SIZE + 1, 5, gsTerm.comm_flag),
            HOST_SEND_FAILED);
  Configure({{"NEEDHEAD", "0"}});
  EXPECT_EQ(nReadWriteToSrv2(gsTerm.host_ip, gsTerm.host_port, buf_, ISO_HEAD_SIZE, 5, gsTerm.comm_flag),
            HOST_SEND_FAILED);
  EXPECT_GT(len, 0);
  EXPECT_TRUE(host_->Requests().empty());
}

}  // namespace
