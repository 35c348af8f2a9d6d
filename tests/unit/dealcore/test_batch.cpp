// The settlement as the test acquirer host sees it: the field-48 totals of the request, the
// batch upload's group and end-of-batch messages, how each answer to an upload message is
// judged, and the trace counter moving on with every message.
#include <stdio.h>
#include <string.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "BatchUpload.h"
#include "EngineCounters.h"
#include "EngineGlobals.h"
#include "HostExchange.h"
#include "IsoCodec.h"
#include "Paths.h"
#include "SettleData.h"
#include "engtest.h"
#include "hostsim.h"
#include "testkit.h"

using engtest::Record;

namespace {

// Gives six digits with leading zeros, so 7 becomes "000007"; the seventh byte holds the
// terminator, and a number above 999999 would lose its last digits.
std::string Trace(int n) {
  char t[7];
  snprintf(t, sizeof t, "%06d", n);
  return t;
}

// One upload entry as the host must receive it, written from the entry layout.
std::string Entry(const char* flag, const std::string& trace, const std::string& card, long long fen) {
  // An entry is 40 characters: flag 2, trace 6, card 20, amount 12. The card is filled with zeros
  // on the left, so it must not exceed 20 digits, or the unsigned subtraction wraps and the string
  // constructor throws.
  char amount[13];
  snprintf(amount, sizeof amount, "%012lld", fen);
  return std::string(flag) + trace + std::string(20 - card.size(), '0') + card + amount;
}

// Runs each settlement case as trade type 4 against its own host, with the type set after the base
// fixture's set-up. Uploads() picks the group and end-of-batch messages out of everything the host
// received, in order of arrival.
class BatchTest : public engtest::HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    gsInData.tratype = 4;
  }
  std::vector<hostsim::Request> Uploads() {
    std::vector<hostsim::Request> out;
    for (const hostsim::Request& r : host_->Requests())
      if (r.kind == "batch_upload" || r.kind == "batch_end") out.push_back(r);
    return out;
  }
};

// The first pair is the sales, 250 + 1099 = 1349 in 2 records, where the voided sale still counts.
// The second pair is the void and the refund, 250 + 9 = 259 in 2 records. With the 32 zeros the
// field has 12 + 3 + 12 + 3 + 32 = 62 digits.
TEST_F(BatchTest, TheSettlementRequestCarriesTheJournalsTotals) {
  DynData voided = Record(28, "000001", 250);
  voided.void_flag = 1;
  engtest::WriteJournal({voided, Record(32, "000002", 250), Record(28, "000003", 1099), Record(10, "000004", 9)});
  ASSERT_EQ(GetSettleTotals(&gstFiled48), SETTLE_OK);
  static unsigned char buf[HOST_BUF_SIZE];
  HostHead(buf, ISO_HEAD_SIZE);
  // The frame is built behind the host head, so n leaves the head out and the length sent must add
  // ISO_HEAD_SIZE.
  int n = ISO8583_BuildFrame(IsoTemplateFor(4), buf + ISO_HEAD_SIZE);
  ASSERT_GT(n, 0);
  EXPECT_GT(nReadWriteToSrv2(gsTerm.host_ip, gsTerm.host_port, buf, n + ISO_HEAD_SIZE, 5, gsTerm.comm_flag), 0);
  std::vector<hostsim::Request> reqs = host_->Requests();
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].kind, "settlement");
  EXPECT_EQ(reqs[0].fields[48], "000000001349" "002" "000000000259" "002" "0" + std::string(31, '0'));
}

TEST_F(BatchTest, SeventeenCupRecordsGoInGroupsOfEightEightAndOne) {
  std::vector<DynData> recs;
  std::vector<std::string> entries;
  for (int i = 1; i <= 20; ++i) {
    // Leaves out 3 of the 20 records, one inside each stretch that fills a group, so 17 remain and
    // the groups must be filled by accepted records rather than by journal position.
    bool cup = i != 4 && i != 11 && i != 20;
    std::string card = i == 2 ? "6222020000001234" : engtest::kCard;
    recs.push_back(Record(28, Trace(i), 100 * i, card, cup ? "CUP0123" : "VIS"));
    if (cup) entries.push_back(Entry("00", Trace(i), card, 100 * i));
  }
  engtest::WriteJournal(recs);
  ASSERT_EQ(entries.size(), 17u);
  // A fill pattern no record would have: if the upload left a journal record in dynData, the
  // void_flag check at the end would see it.
  memset(&dynData, 0x44, sizeof dynData);

  EXPECT_EQ(BatchUpload(0), UPLOAD_OK);
  std::vector<hostsim::Request> up = Uploads();
  ASSERT_EQ(up.size(), 4u);
  // Composes the expected field 48 of a group: a two-digit entry count, then the entries in
  // journal order. The end-of-batch message has a four-digit total in its place.
  auto group = [&](size_t from, size_t n) {
    std::string s = (n < 10 ? "0" : "") + std::to_string(n);
    for (size_t i = from; i < from + n; ++i) s += entries[i];
    return s;
  };
  EXPECT_EQ(up[0].fields[48], group(0, 8));
  EXPECT_EQ(up[1].fields[48], group(8, 8));
  EXPECT_EQ(up[2].fields[48], group(16, 1));
  EXPECT_EQ(up[3].fields[48], "0017");
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(up[i].mti, "0320");
    EXPECT_EQ(up[i].fields[60], "00000001201");
  }
  EXPECT_EQ(up[3].kind, "batch_end");
  EXPECT_EQ(up[3].fields[60], "00000001202");
  for (hostsim::Request& r : up) {
    // The head comes as 60 hex digits, so position 34 is byte 17; the 13 bytes from there on must
    // be zero, as in the short head.
    EXPECT_EQ(r.head.substr(34), std::string(26, '0'));
    EXPECT_EQ(r.fields[41], hostsim::kKeyIniTerm);
  }
  EXPECT_EQ(engtest::Setting("STANS"), "000127");  // four messages from 000123
  // The settlement's own record and type are as before.
  EXPECT_EQ(gsInData.tratype, 4);
  EXPECT_EQ(dynData.void_flag, 0x44444444);
}

// With flag 1 the VIS record goes up too, and entries start with "01" instead of "00". A card
// length of 25 is cut to the 20 digits the field holds, and -3 counts as 0, which leaves 20 zeros
// for the card.
TEST_F(BatchTest, FlagOneTakesEveryRecordAndCardLengthsAreClamped) {
  DynData longCard = Record(28, "000002", 200);
  longCard.lenF002 = 25;  // more than the field holds
  memcpy(longCard.resF002, "62220212345678901234", 20);
  DynData noCard = Record(10, "000003", 300, "");
  noCard.lenF002 = -3;
  engtest::WriteJournal({Record(28, "000001", 100, engtest::kCard, "VIS"), longCard, noCard});
  EXPECT_EQ(BatchUpload(1), UPLOAD_OK);
  std::vector<hostsim::Request> up = Uploads();
  ASSERT_EQ(up.size(), 2u);
  EXPECT_EQ(up[0].fields[48], "03" + Entry("01", "000001", engtest::kCard, 100) +
                                  Entry("01", "000002", "62220212345678901234", 200) +
                                  Entry("01", "000003", "", 300));
  EXPECT_EQ(up[1].fields[48], "0003");
}

// Twenty records would make groups of 8, 8 and 4. The refusal of the second stops the third from
// being sent, yet the end of batch follows and the result is still UPLOAD_OK.
TEST_F(BatchTest, ARefusedGroupStillEndsTheBatch) {
  std::vector<DynData> recs;
  for (int i = 1; i <= 20; ++i) recs.push_back(Record(28, Trace(i), i));
  engtest::WriteJournal(recs);
  ASSERT_TRUE(host_->Script("[\"approve\", {\"action\": \"decline\", \"code\": \"96\"}]"));
  EXPECT_EQ(BatchUpload(0), UPLOAD_OK);
  std::vector<hostsim::Request> up = Uploads();
  ASSERT_EQ(up.size(), 3u);
  EXPECT_EQ(up[1].fields[48].substr(0, 2), "08");
  EXPECT_EQ(up[2].kind, "batch_end");
  EXPECT_EQ(up[2].fields[48], "0016");  // the records taken, the refused group's included
}

// A refusal or a missing answer to the end of batch leads to one more try, and only a second
// failure changes the result. The message count is the one group plus the tries, so 3 or 2.
TEST_F(BatchTest, TheEndOfBatchIsTriedTwice) {
  engtest::WriteJournal({Record(28, "000001", 100)});
  struct Case {
    const char* what;
    const char* script;  // for the group, then the end-of-batch tries
    int result;
    size_t messages;
  } cases[] = {
      {"refused twice", "[\"approve\", {\"action\": \"decline\"}, {\"action\": \"decline\"}]", UPLOAD_END_REFUSED, 3},
      {"refused once", "[\"approve\", {\"action\": \"decline\"}, \"approve\"]", UPLOAD_OK, 3},
      {"silent, then accepted", "[\"approve\", \"close\", \"approve\"]", UPLOAD_OK, 3},
      {"accepted at once", "[\"approve\", \"approve\"]", UPLOAD_OK, 2},
  };
  size_t seen = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(host_->Script(c.script));
    EXPECT_EQ(BatchUpload(0), c.result);
    std::vector<hostsim::Request> up = Uploads();
    // The host's list keeps growing over the cases, so only the messages since the previous case
    // are counted.
    EXPECT_EQ(up.size() - seen, c.messages);
    seen = up.size();
    ASSERT_TRUE(host_->Script("[]"));
  }
}

// With no record fit for upload nothing is sent, not even an end of batch. A missing journal has
// its own code, whichever flag is passed.
TEST_F(BatchTest, NothingToUpload) {
  engtest::WriteJournal({Record(28, "000001", 100, engtest::kCard, "VIS"), Record(28, "000002", 100, "", "")});
  EXPECT_EQ(BatchUpload(0), UPLOAD_NOTHING);
  DeleteFileA(gsTRADELOG);
  EXPECT_EQ(BatchUpload(0), UPLOAD_NO_JOURNAL);
  EXPECT_EQ(BatchUpload(1), UPLOAD_NO_JOURNAL);
  EXPECT_TRUE(host_->Requests().empty());
}

// An approval is accepted only when the message type and the terminal number fit as well. A wrong
// terminal counts as a refusal, while a wrong type and an unreadable answer have their own codes.
TEST_F(BatchTest, HowAnAnswerToAnUploadMessageIsJudged) {
  struct Case {
    const char* what;
    const char* action;
    int result;
  } cases[] = {
      {"accepted", "\"approve\"", UPLOAD_MSG_ACCEPTED},
      {"another code", "{\"action\": \"decline\", \"code\": \"05\"}", UPLOAD_MSG_REFUSED},
      {"another terminal", "{\"action\": \"approve\", \"fields\": {\"41\": \"87654321\"}}", UPLOAD_MSG_REFUSED},
      {"another message type", "{\"action\": \"approve\", \"mti\": \"0810\"}", UPLOAD_MSG_WRONG_TYPE},
      {"not a message", "{\"action\": \"garbage\", \"length\": 48}", UPLOAD_MSG_UNPARSABLE},
      {"no answer", "\"close\"", UPLOAD_MSG_NO_ANSWER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(host_->Script(std::string("[") + c.action + "]"));
    snprintf(gszBatchField48, sizeof gszBatchField48, "0001");
    giBatchField48Len = 4;
    EXPECT_EQ(SendUploadMessage(9), c.result);
  }
  // One past the limit must fail while the message is being built, before the host is involved.
  giBatchField48Len = BATCH_FIELD48_MAX + 1;
  EXPECT_EQ(SendUploadMessage(8), UPLOAD_MSG_NOT_BUILT);
  host_->Stop();
  // The length is valid again, so the failure now comes from the refused connection; it gives the
  // same code as a connection closed without an answer.
  giBatchField48Len = 4;
  EXPECT_EQ(SendUploadMessage(9), UPLOAD_MSG_NO_ANSWER);
}

// Nine records make a group of 8, a group of 1 and the end of batch, so three numbers are used:
// 499999, 500000 and, after the wrap, 1 rather than 0. The stored counter is the next one to use,
// 000002.
TEST_F(BatchTest, TheTraceNumberWrapsAfter500000AsTheHostSeesIt) {
  Configure({{"STANS", "499999"}});
  gsInData.tratype = 4;
  std::vector<DynData> recs;
  for (int i = 1; i <= 9; ++i) recs.push_back(Record(28, Trace(i), i));
  engtest::WriteJournal(recs);
  EXPECT_EQ(BatchUpload(0), UPLOAD_OK);
  std::vector<hostsim::Request> up = Uploads();
  ASSERT_EQ(up.size(), 3u);
  EXPECT_EQ(up[0].fields[11], "499999");
  EXPECT_EQ(up[1].fields[11], "500000");
  EXPECT_EQ(up[2].fields[11], "000001");
  EXPECT_EQ(engtest::Setting("STANS"), "000002");
}

TEST_F(BatchTest, NoLogHoldsTheCardOfAnUploadedRecord) {
  engtest::WriteJournal({Record(28, "000001", 100)});
  EXPECT_EQ(BatchUpload(0), UPLOAD_OK);
  std::string logs = engtest::Logs();
  // Without this check, an empty log would let the searches below pass for nothing.
  ASSERT_FALSE(logs.empty());
  EXPECT_EQ(logs.find(engtest::kCard), std::string::npos);
  // The dump shows the packed digits as hex pairs: without the blanks the card must not show.
  std::string compact;
  for (char c : logs)
    if (c != ' ' && c != '\r' && c != '\n') compact += c;
  EXPECT_EQ(compact.find(engtest::kCard), std::string::npos);
}

}  // namespace
