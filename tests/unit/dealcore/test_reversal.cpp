// The pending reversal with the real keyshield.dll against the test acquirer host: tmplog's
// parts and results, the 0400 the host receives for each stored trade and reason, which host
// behaviour counts an attempt, and the drop once MAX_RVS attempts are used.
#include <string.h>
#include <windows.h>

#include <memory>
#include <string>

#include "EngineCounters.h"
#include "EngineGlobals.h"
#include "HostExchange.h"
#include "IsoCodec.h"
#include "Paths.h"
#include "PendingReversal.h"
#include "engtest.h"
#include "hostsim.h"
#include "testkit.h"

namespace {

const char kTrack2[] = "6222021234567890123=4912101";

class ReversalTest : public engtest::HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    ASSERT_TRUE(engtest::BindRealLibs());
  }
  void TearDown() override { engtest::ReleaseLibs(); }
  // The start of a trade: the settings read again, as the flow does.
  void NextTrade() { ASSERT_TRUE(engtest::LoadSettings()); }

  // A trade of the type in flight, written to tmplog as the flow does before its request.
  void Pending(int type, bool track = false) {
    // The memcpy calls below copy bare characters without a terminator, so the zeros laid here end
    // a field that has room left. They also remove the previous trade's track 2 when a loop calls
    // this again.
    memset(&gsInData, 0, sizeof gsInData);
    gsInData.tratype = type;
    memcpy(gsInData.amount, "000000012345", 12);
    memcpy(gsInData.casher, "0001abcdefghij", 14);
    memcpy(gsInData.counter, "POS00001", 8);
    memcpy(gsInData.counter_trace, "778899", 6);
    memcpy(gsInData.orgno, "000042", 6);
    if (track) {
      strcpy(gsInData.track2, kTrack2);
      gsInData.track2_len = (int)strlen(kTrack2);
    }
    strcpy(gsInData.cardno, engtest::kCard);
    // The count is zeroed and saved before tmplog is written, so each trade starts from CUR_RVS 0.
    // A test that wants earlier attempts has to set the count again after this call.
    gsTerm.curReversalTime = 0;
    SaveReversalCount();
    ASSERT_EQ(WriteTmpLog(), TMPLOG_OK);
  }
  // The sale's own request, with its full head; the exchange's result.
  int SendSale() {
    // The static buffer is reused by later calls, hence the clearing. The frame is built behind
    // the ISO_HEAD_SIZE bytes of the head, and both go out as one block.
    static unsigned char buf[HOST_BUF_SIZE];
    memset(buf, 0, sizeof buf);
    HostHead(buf, ISO_HEAD_SIZE);
    int n = ISO8583_BuildFrame(IsoTemplateFor(gsInData.tratype), buf + ISO_HEAD_SIZE);
    EXPECT_GT(n, 0);
    int rc = nReadWriteToSrv2(gsTerm.host_ip, gsTerm.host_port, buf, n + ISO_HEAD_SIZE, 2, gsTerm.comm_flag);
    // The trace number moves on whatever the exchange gave, so after a lost sale with 000123 the
    // setting STANS already reads 000124 while tmplog keeps the old number.
    AddTraceNo();
    return rc;
  }
  std::string TmpLog() { return testkit::ReadFile(gsTmpLog); }
  hostsim::Request LastRequest() {
    std::vector<hostsim::Request> r = host_->Requests();
    return r.empty() ? hostsim::Request() : r.back();
  }
};

TEST_F(ReversalTest, ALostSaleIsReversedWithItsOwnTrace) {
  Pending(28);
  std::string stored = TmpLog();
  // tmplog is gsTerm followed directly by gsInData: 1316 + 5440 = 6756 bytes. A change to either
  // struct moves the offsets used here and in TmpLogPartsAndResults.
  ASSERT_EQ(stored.size(), 6756u);
  EXPECT_EQ(stored.substr(1104, 7), std::string("000123\0", 7));  // stan of the stored TermParams
  EXPECT_EQ(stored.substr(1316 + 268, 19), engtest::kCard);      // cardno of the stored InData
  ASSERT_TRUE(host_->Script("[\"no_answer\"]"));
  EXPECT_EQ(SendSale(), HOST_NO_ANSWER);
  EXPECT_EQ(engtest::Setting("STANS"), "000124");

  EXPECT_EQ(Reversal("98"), REVERSAL_DONE);
  std::vector<hostsim::Request> reqs = host_->Requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[0].kind, "sale");
  hostsim::Request r = reqs[1];
  EXPECT_EQ(r.mti, "0400");
  EXPECT_EQ(r.fields[3], "000000");
  EXPECT_EQ(r.fields[11], "000123");
  EXPECT_EQ(r.fields[39], "98");
  EXPECT_EQ(r.fields[4], "000000012345");
  EXPECT_EQ(r.mac, "ok");
  EXPECT_NE(reqs[0].conn, r.conn);
  // Bytes 0-16 of the head (version, cashier, register), 17-29 zero.
  ASSERT_EQ(r.head.size(), 60u);
  // The head is compared as hex text, two characters a byte: 4 + 5 + 8 = 17 bytes make the first
  // 34 characters, and 13 zero bytes the other 26.
  EXPECT_EQ(r.head.substr(0, 34), testkit::Hex("0808") + testkit::Hex("0001a") + testkit::Hex("POS00001"));
  EXPECT_EQ(r.head.substr(34), std::string(26, '0'));
  EXPECT_FALSE(testkit::Exists(gsTmpLog));
  EXPECT_EQ(engtest::Setting("CUR_RVS"), "0");
  // Sending the reversal uses up a trace number as well, though field 11 carried the older one.
  EXPECT_EQ(engtest::Setting("STANS"), "000125");
}

TEST_F(ReversalTest, EachStoredTypeGoesOutAsItsReversalWithTheReason) {
  struct Case {
    int type;
    bool track;
    const char* reason;
    const char* proc;
  } cases[] = {
      {28, false, "98", "000000"}, {32, false, "06", "200000"}, {2, true, "96", "200808"},
      {30, true, "A0", "180008"},  {1, false, "06", "000808"},  {26, false, "98", "280008"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    NextTrade();
    Pending(c.type, c.track);
    ASSERT_EQ(Reversal(c.reason), REVERSAL_DONE);
    hostsim::Request r = LastRequest();
    EXPECT_EQ(r.mti, "0400");
    EXPECT_EQ(r.fields[3], c.proc);
    EXPECT_EQ(r.fields[39], c.reason);
    EXPECT_EQ(r.mac, "ok");
    // Reversal leaves its own type in gsInData, so code that runs afterwards must not take tratype
    // for that of the stored trade.
    EXPECT_EQ(gsInData.tratype, ReversalTypeOf(c.type));
    EXPECT_FALSE(testkit::Exists(gsTmpLog));
  }
  EXPECT_EQ(ReversalTypeOf(10), 17);
  EXPECT_EQ(ReversalTypeOf(3), -1);
  EXPECT_EQ(ReversalTypeOf(4), -1);
}

// The host's verdict does not matter: a decline and a reply with a bad MAC clear tmplog like an
// approval. Without a reply that parses, the file stays and the count goes from 1 to 2, still
// below the limit of 3.
TEST_F(ReversalTest, OnlyAReplyThatParsesClearsTheReversal) {
  std::string long2013 = "07DD" + std::string(100, 'E');
  struct Case {
    const char* what;
    const char* action;
    int result;
    bool cleared;
    const char* counter;  // CUR_RVS afterwards, from 1
  } cases[] = {
      {"approved", "\"approve\"", REVERSAL_DONE, true, "0"},
      {"declined", "{\"action\": \"decline\", \"code\": \"51\"}", REVERSAL_DONE, true, "0"},
      {"bad MAC", "\"bad_mac\"", REVERSAL_DONE, true, "0"},
      {"framed garbage", "{\"action\": \"garbage\", \"length\": 48}", REVERSAL_NOT_SENT, false, "2"},
      {"silent", "\"no_answer\"", REVERSAL_NOT_SENT, false, "2"},
      {"closed", "\"close\"", REVERSAL_NOT_SENT, false, "2"},
      {"too long", "{\"action\": \"garbage\", \"bytes\": \"07DDEEEE\"}", REVERSAL_NOT_SENT, false, "2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Configure({{"CUR_RVS", "1"}});
    Pending(28);
    // Pending has just saved a count of 0, so the 1 given to Configure must be put back in both
    // gsTerm and the setting.
    gsTerm.curReversalTime = 1;  // one attempt made before this one
    SaveReversalCount();
    ASSERT_TRUE(host_->Script(std::string("[") + c.action + "]"));
    EXPECT_EQ(Reversal("06"), c.result);
    EXPECT_EQ(testkit::Exists(gsTmpLog), !c.cleared);
    EXPECT_EQ(engtest::Setting("CUR_RVS"), c.counter);
    EXPECT_EQ(LastRequest().fields[39], "06");
  }
}

TEST_F(ReversalTest, ASilentHostUsesUpMaxRvsThenTheReversalIsDropped) {
  Pending(28);
  ASSERT_TRUE(host_->Default("\"no_answer\""));
  EXPECT_EQ(SendSale(), HOST_NO_ANSWER);
  // The immediate reversal, then two more trades: three counted attempts.
  EXPECT_EQ(Reversal("98"), REVERSAL_NOT_SENT);
  EXPECT_EQ(engtest::Setting("CUR_RVS"), "1");
  NextTrade();
  EXPECT_EQ(Reversal("06"), REVERSAL_NOT_SENT);
  EXPECT_EQ(engtest::Setting("CUR_RVS"), "2");
  NextTrade();
  EXPECT_EQ(Reversal("06"), REVERSAL_NOT_SENT);
  EXPECT_EQ(engtest::Setting("CUR_RVS"), "3");
  // One sale and three reversals; the sale's own lost answer is not counted as an attempt.
  EXPECT_EQ(host_->Requests().size(), 4u);
  NextTrade();
  // The count of 3 has reached the limit, so this call deletes tmplog and reports REVERSAL_DONE.
  // That result therefore does not prove that the host took the reversal.
  EXPECT_EQ(Reversal("06"), REVERSAL_DONE);
  EXPECT_EQ(host_->Requests().size(), 4u);  // dropped without connecting
  EXPECT_FALSE(testkit::Exists(gsTmpLog));
  EXPECT_NE(engtest::Logs().find("gsTerm.curReversalTime = 3, gsTerm.maxReversalTime = 3"), std::string::npos);
}

TEST_F(ReversalTest, ARefusedPortNeverCounts) {
  Pending(28);
  host_->Stop();
  // Five tries are more than the limit of 3: if a refused connection counted, the fourth would
  // drop tmplog and the size check below would fail.
  for (int i = 0; i < 5; ++i) {
    NextTrade();
    EXPECT_EQ(Reversal("06"), REVERSAL_NOT_SENT);
  }
  EXPECT_EQ(engtest::Setting("CUR_RVS"), "0");
  EXPECT_EQ(TmpLog().size(), 6756u);
}

TEST_F(ReversalTest, AnUnsendableStoredTradeCountsTowardsMaxRvs) {
  struct Case {
    const char* what;
    int type;
    int trackLen;  // of the stored track 2 (99: beyond its field)
    int result;
  } cases[] = {
      {"a type without a reversal", 3, 0, REVERSAL_NO_TYPE},
      {"a reversal that cannot be built", 2, 99, REVERSAL_NOT_BUILT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // With a limit of 2 the first two calls fail and count, and the third drops the trade.
    Configure({{"MAX_RVS", "2"}});
    Pending(c.type);
    // Pending has already written tmplog with a track length of 0, so the changed length takes
    // effect only through a second write.
    gsInData.track2_len = c.trackLen;
    ASSERT_EQ(WriteTmpLog(), TMPLOG_OK);
    EXPECT_EQ(Reversal("06"), c.result);
    EXPECT_EQ(engtest::Setting("CUR_RVS"), "1");
    NextTrade();
    EXPECT_EQ(Reversal("06"), c.result);
    EXPECT_EQ(engtest::Setting("CUR_RVS"), "2");
    EXPECT_TRUE(testkit::Exists(gsTmpLog));
    NextTrade();
    EXPECT_EQ(Reversal("06"), REVERSAL_DONE);
    EXPECT_FALSE(testkit::Exists(gsTmpLog));
  }
  // Neither failure gets as far as a request, yet both count, so a trade that can never be sent
  // does not stay pending for good.
  EXPECT_TRUE(host_->Requests().empty());
}

TEST_F(ReversalTest, ATradeThatStandsApprovedInTheJournalIsNotReversed) {
  // The second record equals Pending's trade in type, trace and amount, 000000012345 being 12345;
  // the first has another trace and amount.
  engtest::WriteJournal({engtest::Record(28, "000122", 100), engtest::Record(28, "000123", 12345)});
  Pending(28);
  dynData.resF004[0] = 'k';  // the trade's own record stays as it was
  EXPECT_EQ(Reversal("06"), REVERSAL_DONE);
  EXPECT_TRUE(host_->Requests().empty());
  EXPECT_FALSE(testkit::Exists(gsTmpLog));
  EXPECT_EQ(dynData.resF004[0], 'k');
  // The same trace under another type, or of another amount, is a different trade.
  const DynData others[] = {engtest::Record(10, "000123", 12345), engtest::Record(28, "000123", 12346)};
  for (const DynData& other : others) {
    engtest::WriteJournal({other});
    NextTrade();
    Pending(28);
    // Requests pile up over the loop, so the count before the call is needed to see the one new
    // reversal.
    size_t before = host_->Requests().size();
    EXPECT_EQ(Reversal("06"), REVERSAL_DONE);
    EXPECT_EQ(host_->Requests().size(), before + 1);
  }
}

TEST_F(ReversalTest, TmpLogPartsAndResults) {
  // Round trip.
  Pending(28);
  TermParams term = gsTerm;
  InData in = gsInData;
  // The 0x55 fill wipes out the live values, so the comparison can succeed only with bytes that
  // came from the file.
  memset(&gsTerm, 0x55, sizeof gsTerm);
  memset(&gsInData, 0x55, sizeof gsInData);
  ASSERT_EQ(ReadTmpLog(), TMPLOG_OK);
  EXPECT_EQ(memcmp(&term, &gsTerm, sizeof term), 0);
  EXPECT_EQ(memcmp(&in, &gsInData, sizeof in), 0);

  std::string whole = TmpLog();
  struct Case {
    const char* what;
    size_t size;
    int load;
  } cases[] = {
      {"empty", 0, TMPLOG_NO_TERM},     {"part of gsTerm", 1000, TMPLOG_NO_TERM},
      {"gsTerm only", 1316, TMPLOG_NO_IN}, {"short by one", 6755, TMPLOG_NO_IN},
      {"whole", 6756, TMPLOG_OK},       {"longer", 6756 + 40, TMPLOG_OK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The file is cut from the good one with 40 extra bytes behind it: 1316 ends exactly after
    // gsTerm, 6755 lacks the last byte of gsInData, and 6796 shows that a surplus is ignored.
    testkit::WriteFile(gsTmpLog, (whole + std::string(40, 'x')).substr(0, c.size));
    memset(&gsInData, 0x55, sizeof gsInData);
    EXPECT_EQ(ReadTmpLog(), c.load);
    if (c.load != TMPLOG_OK) {
      // Zeroed, not half-filled from the file.
      EXPECT_EQ(gsInData.tratype, 0);
      EXPECT_EQ(gsTerm.host_port, 0);
    }
  }
  DeleteFileA(gsTmpLog);
  EXPECT_EQ(ReadTmpLog(), TMPLOG_MISSING);
  EXPECT_EQ(DeleteTmpLog(), 0);

  // A short tmplog is dropped by the reversal and stops nothing afterwards.
  testkit::WriteFile(gsTmpLog, whole.substr(0, 6000));
  // The loop left gsTerm filled from the file or zeroed, so the settings are loaded again before
  // the reversal.
  NextTrade();
  EXPECT_EQ(Reversal("06"), REVERSAL_UNREADABLE);
  EXPECT_FALSE(testkit::Exists(gsTmpLog));
  EXPECT_EQ(Reversal("06"), REVERSAL_DONE);
  EXPECT_TRUE(host_->Requests().empty());
}

TEST_F(ReversalTest, TmpLogThatCannotBeWrittenOrDeleted) {
  Pending(28);
  // Held open without delete sharing: it cannot be deleted.
  HANDLE h = CreateFileA(gsTmpLog, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(DeleteTmpLog(), TMPLOG_NOT_DELETED);
  EXPECT_EQ(WriteTmpLog(), TMPLOG_NOT_CREATED);
  CloseHandle(h);
  EXPECT_EQ(DeleteTmpLog(), 0);
  // A folder in its place.
  ASSERT_TRUE(CreateDirectoryA(gsTmpLog, nullptr));
  EXPECT_EQ(WriteTmpLog(), TMPLOG_NOT_CREATED);
  RemoveDirectoryA(gsTmpLog);
}

}  // namespace
