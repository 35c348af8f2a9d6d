// routegate.dll over the real chain: the engine (dealcore.dll with keyshield.dll and
// tallyroll.dll), the parameter update and the service Hostkeep with the stub agent, against the
// test acquirer host. Each answer is compared byte for byte with a response written from the
// host's reply by the response's field table.
#include <gtest/gtest.h>

#include <windows.h>

#include <cJSON.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Secrets.h"
#include "hostsim.h"
#include "rgkit.h"
#include "svckit.h"
#include "testkit.h"
#include "twkit.h"
#include "uidriver.h"
#include "uikit.h"

using namespace rglayout;
using rgkit::Program;

namespace {

// The two lengths check that a card number comes back whole, without padding or a cut. kTrack2
// begins with the 19-digit number and is the card that Settings stores in setbench.ini.
const char kCard19[] = "6222021234567890123";
const char kCard16[] = "6222021234567890";
const char kTrack2[] = "6222021234567890123=4912101";

// One record of the host's log: a request or a reply.
struct HostRecord {
  std::string dir, kind, time;
  int conn = 0;
  std::map<std::string, std::string> fields;
};

// Reads one JSON object per line and skips a line that does not parse. The tests also call this
// while the host is still running, so the result is a snapshot of what has been logged so far.
std::vector<HostRecord> HostLog(const std::string& dir) {
  std::vector<HostRecord> out;
  std::istringstream in(testkit::ReadFile(dir + "host.jsonl"));
  std::string line;
  while (std::getline(in, line)) {
    cJSON* rec = cJSON_Parse(line.c_str());
    if (!rec) continue;
    HostRecord r;
    // A name that is absent or not a string gives an empty string, so the callers need no null
    // checks.
    auto str = [&](const char* name) {
      const cJSON* v = cJSON_GetObjectItemCaseSensitive(rec, name);
      return cJSON_IsString(v) ? std::string(v->valuestring) : std::string();
    };
    r.dir = str("dir");
    r.kind = str("kind");
    r.time = str("time");
    const cJSON* conn = cJSON_GetObjectItemCaseSensitive(rec, "conn");
    r.conn = cJSON_IsNumber(conn) ? conn->valueint : 0;
    const cJSON* f;
    cJSON_ArrayForEach(f, cJSON_GetObjectItemCaseSensitive(rec, "fields")) {
      // The key is the field number as text, such as "39". Values that are not strings are dropped
      // and later look like absent fields.
      if (cJSON_IsString(f)) r.fields[f->string] = f->valuestring;
    }
    out.push_back(r);
    // The record owns the strings behind valuestring, so it is freed after they have been copied
    // into r.
    cJSON_Delete(rec);
  }
  return out;
}

// Keeps the log's order, so with one trade at a time the request and the reply at the same index
// belong together.
std::vector<HostRecord> Of(const std::vector<HostRecord>& log, const char* dir) {
  std::vector<HostRecord> out;
  for (const HostRecord& r : log)
    if (r.dir == dir) out.push_back(r);
  return out;
}

// An absent field reads as empty. Putting an empty text changes nothing, so FromReply then expects
// zero bytes in that place.
std::string Field(const HostRecord& r, const char* num) {
  auto it = r.fields.find(num);
  return it == r.fields.end() ? "" : it->second;
}

// The service and the stored key last for the whole suite, while a program folder and a host are
// made anew for each test. A test sets the host's script, runs the driver with arguments built by
// Call, and then compares Response with what FromReply derives from the host's log.
class Chain : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    rgkit::StartHostService();
    // The key is installed before the first test, matching the key.ini and the stored PIN and MAC
    // keys that come from hostsim. TearDownTestSuite deletes it again so that it does not outlive
    // the suite.
    ASSERT_EQ(WriteInstallSecret(kSecretKeyStoreKey, hostsim::kStoreKey), 0);
  }
  static void TearDownTestSuite() {
    DeleteInstallSecret(kSecretKeyStoreKey);
    rgkit::RemoveHostService();
  }

  // The program folder with the real engine and the shipped files, and a host for it.
  void SetUp() override {
    p_.reset(new Program("rg-chain"));
    for (const char* f : {"dealcore.dll", "keyshield.dll", "tallyroll.dll", "rspcode.ini", "receipt.fmt",
                          "receipt_settle.fmt", "transTypelist.dat", "banklist.ini"})
      p_->Install(std::string("program:") + f, f);
    CreateDirectoryA((p_->Dir() + "settle").c_str(), NULL);
    p_->Write("key.ini", hostsim::KeyIni());
    // The host runs as a Unix program: its files live in a scratch folder on the Unix side.
    hostDir_ = testkit::ScratchDir();
    // The host must be running before Settings is called, because Settings writes the host's port
    // into setbench.ini.
    host_.reset(new hostsim::Host(hostDir_));
    ASSERT_TRUE(host_->Ok()) << host_->Error();
    Settings({});
  }
  // Stops the host after each test; the next SetUp starts another one with its own folder and log.
  void TearDown() override { host_.reset(); }

  // The shipped setbench.ini with the test's terminal, keys and host, no dialogs of the engine
  // unless asked for, and the changes.
  void Settings(const std::map<std::string, std::string>& changes) {
    std::map<std::string, std::string> v = {
        {"HOST_PORT", std::to_string(host_->Port())}, {"TERM_ID", hostsim::kKeyIniTerm},
        {"MCHT_ID", "898440100000001"}, {"PIN_KEY", hostsim::kPinKeyStored}, {"MAC_KEY", hostsim::kMacKeyStored},
        {"TIME_OUT", "5"}, {"NEED_PASSWD_DLG", "0"}, {"giRunMode", "2"}, {"NEEDAMOUNTDLG", "0"},
        {"NEEDUNDODLG", "0"}, {"NEEDREFUNDDLG", "0"}, {"NEED_CARD_DLG", "0"}, {"NEED_CONFIRMCARD_DLG", "0"},
        {"NEEDAUTOLOGIN", "0"}, {"NEEDAUTOSETTLE", "0"}, {"giPrintMode", "0"}, {"LOG_LEVEL", "DEBUG"},
        {"LOG_FILE_NAME", "routegate"}, {"DUMP_FILE_NAME", "rgdump"}, {"KIVO_STATE", "0"}, {"BALANCEVIEW", "0"},
        {"KIVO_MODEL", "0"}, {"PROGRAM_VER", "0"}, {"KIVO_ISOPEN", "1"}, {"KIVO_ISMODIFYSHORTCUT", "1"},
        {"KIVO_ISDELETESYNCWELL", "1"}};
    for (auto& kv : changes) v[kv.first] = kv.second;
    std::string out = rgkit::ShippedSetbench(v, std::string("giSwipePass=123456\r\ngiSwipeTrack2=") + kTrack2 + "\r\n");
    p_->Write("setbench.ini", out);
  }

  // Writes the request file at once and returns its quoted path and that of the response, with a
  // leading space so that calls can be joined. Numbers must differ within one command line, or a
  // later request would overwrite an earlier one.
  std::string Call(int n, const Bytes& request) {
    std::string i = std::to_string(n);
    return " \"" + p_->Request("req" + i + ".bin", request) + "\" \"" + p_->Dir() + "rsp" + i + ".bin\"";
  }
  Bytes Response(int n) { return Bytes(testkit::ReadFile(p_->Dir() + "rsp" + std::to_string(n) + ".bin")); }

  // The result text of a code as the shipped rspcode.ini holds it, cut to 40 bytes.
  std::string Text(const std::string& code) {
    return twkit::Ini(p_->Dir() + "rspcode.ini", "RETCODE", code).substr(0, 40);
  }

  // The response the dispatcher owes for a host reply, written from the response's field table.
  Bytes FromReply(const HostRecord& reply) {
    // What is not put here stays zero: the expiry, the balances and the two lists. A test that
    // expects them adds them to the result, and the byte comparison then also catches data in
    // fields that should be empty.
    Bytes want(kResponseSize);
    std::string code = Field(reply, "39");
    std::string card = Field(reply, "2"), date = Field(reply, "13"), batch = Field(reply, "60");
    want.Put(kResponseCode, code).Put(kResponseMsg, Text(code)).Put(kRspAmount, Field(reply, "4"));
    want.Put(kMerchantID, Field(reply, "42").substr(0, 15)).Put(kTerminalID, Field(reply, "41"));
    // The reply's date has no year, so the year is taken from today's date: "2024" and "0611" make
    // "20240611".
    want.Put(kCardNo, card.substr(0, 20)).Put(kTransDate, testkit::Today().substr(0, 4) + date);
    want.Put(kTransTime, Field(reply, "12")).Put(kCardTraceNo, Field(reply, "11"));
    // The batch number is the six characters after the first two of field 60, so "00000123" gives
    // "000123". A field shorter than eight characters leaves it zero.
    want.Put(kReferenceNo, Field(reply, "37")).Put(kBathNo, batch.size() >= 8 ? batch.substr(2, 6) : "");
    return want;
  }

  std::vector<HostRecord> Log() { return HostLog(hostDir_); }

  std::unique_ptr<Program> p_;
  std::string hostDir_;
  std::unique_ptr<hostsim::Host> host_;
};

TEST_F(Chain, EachTradeOfTheFrontEndMapsBackByteForByte) {
  Settings({{"BALANCEVIEW", "1"}});
  // The host uses these answers in order, one for each trade that reaches it. Eight calls share
  // five answers because the reprints and the parameter report stay local, so moving a host trade
  // within args means moving its answer here too.
  ASSERT_TRUE(host_->Script(
      std::string("[{\"action\": \"approve\"},") +           // sign-in
      "{\"action\": \"approve\", \"card\": \"" + kCard19 + "\", \"fields\": {\"14\": \"2512\"}}," +  // consume
      "{\"action\": \"approve\", \"card\": \"" + kCard16 + "\", \"balances\": {\"categories\": {\"D01\": \"12.3\","
      " \"D02\": \"0\", \"D03\": \"1\", \"D04\": \"2\", \"D05\": \"3\", \"D06\": \"4\"}}}," +  // balance " 3"
      "{\"action\": \"decline\", \"code\": \"51\", \"card\": \"" + kCard16 + "\"}," +  // balance refused
      "{\"action\": \"approve\"}]"));                       // settlement
  Bytes consume = rgkit::TradeRequestFor("00");
  // The blanks and tabs around the lists are there to be trimmed: the host must receive the bare
  // JSON, as checked below on fields 46 and 47.
  consume.Put(kReqSum, "  [{\"SortCode\":\"D01\",\"SortAmt\":\"1.00\"}]  ")
      .Put(kReqList, "\t[{\"GoodsName\":\"A\",\"Amount\":\"1.00\"}]\t");
  // The reprint of the last receipt comes before the settlement empties the journal.
  std::string args = "Routegate" + Call(1, rgkit::TradeRequestFor("05")) + Call(2, consume) +
                     Call(3, rgkit::TradeRequestFor(" 3")) + Call(4, rgkit::TradeRequestFor("03")) +
                     Call(5, rgkit::TradeRequestFor("04")) + Call(6, rgkit::TradeRequestFor("06")) +
                     Call(7, rgkit::TradeRequestFor("07")) + Call(8, rgkit::TradeRequestFor("13"));
  rgkit::Shown shown(*p_, args);
  rgkit::Run run;
  ASSERT_TRUE(shown.Finish(&run, 120000)) << "a call waited: a dialog was shown";
  ASSERT_TRUE(run.finished);
  ASSERT_EQ(run.calls.size(), 8u);
  for (auto& c : run.calls) EXPECT_EQ(c["loaded"], "none") << "call " << c["call"];

  std::vector<HostRecord> log = Log();
  std::vector<HostRecord> requests = Of(log, "request"), replies = Of(log, "reply");
  // The checks below index the replies up to 4, so a shorter log has to end the test here.
  ASSERT_GE(replies.size(), 5u);
  // Sign-in, consume, the two inquiries and the settlement reached the host in this order.
  EXPECT_EQ(requests[0].kind, "sign_in");
  EXPECT_EQ(requests[1].kind, "sale");
  EXPECT_EQ(requests[2].kind, "balance");
  EXPECT_EQ(requests[3].kind, "balance");
  EXPECT_EQ(requests[4].kind, "settlement");
  EXPECT_EQ(Field(requests[1], "46"), "[{\"SortCode\":\"D01\",\"SortAmt\":\"1.00\"}]");
  EXPECT_EQ(Field(requests[1], "47"), "[{\"GoodsName\":\"A\",\"Amount\":\"1.00\"}]");

  for (int i : {0, 4}) {
    SCOPED_TRACE(requests[(size_t)i].kind);
    // Host trades 0 and 4 are calls 1 and 6, as the local reprint sits between them. Hex text
    // keeps zero bytes readable in a failure message.
    EXPECT_EQ(testkit::Hex(Response(i == 0 ? 1 : 6).Raw()), testkit::Hex(FromReply(replies[(size_t)i]).Raw()));
  }
  {
    SCOPED_TRACE("consume: 19-digit card, the expiry as the engine stores it");
    Bytes want = FromReply(replies[1]);
    // The settlement emptied the journal after copying it into settle\.
    std::string journal = testkit::ReadFile(p_->Dir() + "settle\\" + testkit::Today() + "_tradelog");
    ASSERT_GE(journal.size(), (size_t)kDynSize);
    // The consume was the first trade to be journaled, so its record is the first kDynSize bytes
    // of the copy.
    Bytes record(journal.substr(0, (size_t)kDynSize));
    // The host's reply cannot supply this value: the engine stores the expiry in another form, and
    // the response carries the stored form. It is therefore taken from the journal record.
    want.Put(kExpr, record.Get(kD014));
    EXPECT_NE(record.Get(kD014), "2512") << "the expiry is kept scrambled";
    EXPECT_EQ(Response(2).Text(kCardNo), kCard19);
    EXPECT_EQ(testkit::Hex(Response(2).Raw()), testkit::Hex(want.Raw()));
  }
  {
    SCOPED_TRACE("balance \" 3\": 16-digit card, balances mapped, no dialog");
    Bytes want = FromReply(replies[2]);
    std::string f54 = Field(replies[2], "54"), f61 = Field(replies[2], "61");
    // Field 54 is two characters, nine digits of drug balance and nine of non-drug balance, hence
    // offsets 2 and 11. Field 61 has its fourteen credit digits after two characters as well.
    want.Put(kBalanceDrug, f54.substr(2, 9)).Put(kBalanceNodrug, f54.substr(11, 9));
    want.Put(kAccountCredit, f61.substr(2, 14)).Put(kRspSum, Field(replies[2], "46"));
    want.Put(kRspList, Field(replies[2], "47"));
    EXPECT_EQ(Response(3).Text(kCardNo), kCard16);
    EXPECT_EQ(testkit::Hex(Response(3).Raw()), testkit::Hex(want.Raw()));
  }
  {
    SCOPED_TRACE("a refused \"03\" leaves the balances zero");
    Bytes rsp = Response(4);
    EXPECT_EQ(rsp.Get(kResponseCode), "51");
    EXPECT_EQ(testkit::Hex(rsp.Raw()), testkit::Hex(FromReply(replies[3]).Raw()));
  }
  // These are codes "04", "07" and "13". They have no host reply to compare with, so just the
  // result code and its text are checked.
  for (int n : {5, 7, 8}) {
    SCOPED_TRACE("local trade, call " + std::to_string(n));
    EXPECT_EQ(Response(n).Get(kResponseCode), "00");
    EXPECT_EQ(Response(n).Text(kResponseMsg), Text("00"));
  }
  EXPECT_EQ(replies.size(), 5u) << "reprints and the parameter report stay local";
  // One parameter update for each of the eight calls, the local ones included.
  EXPECT_EQ(p_->UpdateParamRuns(), 8);
}

TEST_F(Chain, WithProgramVerOneAMatchingRecordMakesAVoidAndNoneARefund) {
  Settings({{"PROGRAM_VER", "1"}, {"NEEDUNDODLG", "1"}, {"NEEDREFUNDDLG", "1"}});
  ASSERT_TRUE(host_->Script(std::string("[{\"action\": \"approve\", \"card\": \"") + kCard19 + "\"}]"));
  Bytes consume = rgkit::TradeRequestFor("00");
  // Calls 2 to 4 differ in how the original trace number matches the journal: "100001" is there,
  // "999999" is not, and "1000" matches as the beginning of a stored one. The match decides
  // between void and refund, whatever code was sent.
  Bytes voidIt = rgkit::TradeRequestFor("01").Put(kOriginTraceNo, "100001").Put(kOriginDate, "20240611");
  Bytes refund = rgkit::TradeRequestFor("02").Put(kOriginTraceNo, "999999").Put(kOriginDate, "20240611");
  Bytes refundOfIt = rgkit::TradeRequestFor("02").Put(kOriginTraceNo, "1000").Put(kOriginDate, "20240611");
  rgkit::Shown shown(*p_, "Routegate" + Call(1, consume) + Call(2, voidIt) + Call(3, refund) + Call(4, refundOfIt));

  // Call 2: its original is in the journal, so it goes to the engine as a void: the voucher dialog.
  HWND voucher = uidriver::WaitWindow("#32770", "凭证号", 60000);
  ASSERT_TRUE(voucher) << "the void's voucher dialog did not come";
  // The voucher number to type is the consume's trace number, known only once the host has
  // answered. By the time the voucher dialog is up call 1 is over, so its reply is the first in
  // the log.
  std::string trace = Field(Of(Log(), "reply")[0], "11");
  ASSERT_TRUE(uidriver::Type(uidriver::Control(voucher, 1011), trace.c_str()));
  ASSERT_TRUE(uikit::WaitControlText(voucher, 1011, trace.c_str()));
  uidriver::Key(uidriver::Control(voucher, 1011), VK_RETURN);
  // Call 4 opens a dialog with the same caption, so this one must be gone before that search
  // begins.
  ASSERT_TRUE(uidriver::WaitGone(voucher, 20000));
  // Call 3: no original: a refund, whose first dialog asks for the refund data.
  HWND refundDlg = uidriver::WaitWindow("#32770", "请输入退货信息", 60000);
  ASSERT_TRUE(refundDlg) << "the refund's dialog did not come";
  uidriver::Key(uidriver::FocusOf(refundDlg), VK_ESCAPE);
  ASSERT_TRUE(uidriver::WaitGone(refundDlg, 20000));
  // Call 4: a refund whose original is there (by the first digits of its trace): a void again.
  HWND again = uidriver::WaitWindow("#32770", "凭证号", 60000);
  ASSERT_TRUE(again) << "the second void's voucher dialog did not come";
  uidriver::Key(uidriver::Control(again, 1011), VK_ESCAPE);
  ASSERT_TRUE(uidriver::WaitGone(again, 20000));

  rgkit::Run run;
  ASSERT_TRUE(shown.Finish(&run, 60000));
  ASSERT_EQ(run.calls.size(), 4u);
  std::vector<HostRecord> requests = Of(Log(), "request");
  // The consume and the first void. The two cancelled dialogs end their trades before anything is
  // sent.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].kind, "void_sale");
  EXPECT_EQ(Response(2).Get(kResponseCode), "00");
  EXPECT_EQ(Response(3).Get(kResponseCode), "MA") << "the refund dialog was cancelled";
  EXPECT_EQ(Response(4).Get(kResponseCode), "M6") << "the voucher dialog was cancelled";
  for (auto& c : run.calls) EXPECT_EQ(c["loaded"], "none");
}

TEST_F(Chain, AnApprovedBalanceInquiryShowsTheHostsFigures) {
  Settings({{"BALANCEVIEW", "1"}});
  // Drug and non-drug balances are given in fen: 12345 + 55 = 12400, shown as 124.00. The
  // categories are in yuan, so "7" appears as 7.00 in control 5018.
  ASSERT_TRUE(host_->Script(std::string("[{\"action\": \"approve\", \"card\": \"") + kCard16 +
                            "\", \"balances\": {\"drug\": 12345, \"nodrug\": 55, \"credit\": 987654,"
                            " \"categories\": {\"D01\": \"12.3\", \"D02\": \"0\", \"D03\": \"1.05\", \"D04\": \"100\","
                            " \"D05\": \"0.01\", \"D06\": \"7\"}}}]"));
  rgkit::Shown shown(*p_, "Routegate" + Call(1, rgkit::TradeRequestFor("03")));
  HWND dlg = uidriver::WaitWindow("#32770", "余额信息", 60000);
  ASSERT_TRUE(dlg) << "no balance dialog";
  ASSERT_TRUE(uikit::WaitControlText(dlg, 5011, "      124.00"));
  EXPECT_EQ(uidriver::Text(uidriver::Control(dlg, 5012)), "       9876.54");
  EXPECT_EQ(uidriver::Text(uidriver::Control(dlg, 5013)), "       12.30");
  EXPECT_EQ(uidriver::Text(uidriver::Control(dlg, 5018)), "        7.00");
  Sleep(500);  // shown a moment before it is drawn: the picture is for people, nothing waits on it
  uidriver::SaveScreenshot(uidriver::ShotPath("rg_chain_balance").c_str());
  uikit::ClickCloseButton(dlg);
  ASSERT_TRUE(uidriver::WaitGone(dlg, 10000));
  rgkit::Run run;
  ASSERT_TRUE(shown.Finish(&run, 30000));
  ASSERT_EQ(run.calls.size(), 1u);
  EXPECT_EQ(run.calls[0]["result"], "0");
  EXPECT_EQ(run.calls[0]["loaded"], "none");
  // The response keeps the drug balance by itself, nine digits in fen, although the dialog shows
  // the sum.
  EXPECT_EQ(Response(1).Get(kBalanceDrug), "000012345");
}

TEST_F(Chain, TheAgentsSelfCheckAndForcedSettlement) {
  // One answer for the self-check and one for each of the two settlements, the last declined so
  // that both outcomes of ConstraintSettle are seen.
  ASSERT_TRUE(host_->Script("[{\"action\": \"approve\"}, {\"action\": \"approve\"}, "
                            "{\"action\": \"decline\", \"code\": \"96\"}]"));
  rgkit::Run self = rgkit::RunHidden(*p_, "SelfCheck \"" + p_->Dir() + "out.bin\"", 120000);
  ASSERT_TRUE(self.finished);
  EXPECT_EQ(self.calls[0]["result"], "0");
  EXPECT_EQ(self.calls[0]["loaded"], "none");
  std::string out = testkit::ReadFile(p_->Dir() + "out.bin");
  std::string text = Text("00");
  // The output is 42 bytes: the two-character code and the text padded with zero bytes to 40. Text
  // is cut to 40, so the subtraction cannot wrap around.
  EXPECT_EQ(out, "00" + text + std::string(40 - text.size(), '\0'));
  rgkit::Run settle = rgkit::RunHidden(*p_, "ConstraintSettle 2", 120000);
  ASSERT_TRUE(settle.finished);
  ASSERT_EQ(settle.calls.size(), 2u);
  EXPECT_EQ(settle.calls[0]["result"], "0");
  EXPECT_EQ(settle.calls[1]["result"], "-1") << "a declined settlement";
  std::vector<HostRecord> requests = Of(Log(), "request");
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].kind, "balance") << "the self-check is a balance inquiry with the stored card";
  EXPECT_EQ(requests[1].kind, "settlement");
  EXPECT_EQ(p_->UpdateParamRuns(), 0) << "the agent's calls run no parameter update";
}

TEST_F(Chain, TradesOfTwoThreadsReachTheHostOneAfterTheOther) {
  // The one-second delay leaves the first trade open long enough for an overlapping second one to
  // reach the host before the first reply.
  ASSERT_TRUE(host_->Default("{\"action\": \"delay\", \"seconds\": 1}"));
  rgkit::Run run = rgkit::RunHidden(
      *p_, "--parallel Routegate" + Call(1, rgkit::TradeRequestFor("03")) + Call(2, rgkit::TradeRequestFor("03")),
      120000);
  ASSERT_TRUE(run.finished);
  ASSERT_EQ(run.calls.size(), 2u);
  std::vector<HostRecord> log = Log();
  std::vector<HostRecord> requests = Of(log, "request"), replies = Of(log, "reply");
  ASSERT_EQ(requests.size(), 2u);
  ASSERT_EQ(replies.size(), 2u);
  // The times are compared as text. Equal times pass, since the second request may follow the
  // first reply within the clock's resolution.
  EXPECT_GE(requests[1].time, replies[0].time) << "the second trade reached the host before the first was answered";
  for (auto& c : run.calls) EXPECT_EQ(c["loaded"], "none");
}

TEST_F(Chain, RefusedBeforeTheEngineNothingIsLoaded) {
  struct Row {
    const char* what;
    std::map<std::string, std::string> settings;
    std::string welocfg;
    const char* code;
    const char* rspCode;
    bool updated;
  } rows[] = {
      {"agent self-check", {{"KIVO_STATE", "1"}}, "0", "00", "G5", false},
      {"update under way", {}, "1", "00", "G6", false},
      {"checks only", {}, "0", "99", "", true},
  };
  for (const Row& r : rows) {
    // The rows share one program folder, so settings, update flag and log are set up again for
    // each.
    SCOPED_TRACE(r.what);
    Settings(r.settings);
    p_->Write("welocfg.ini", "[TERMINF]\r\nIMMEDIATE_FLG=" + r.welocfg + "\r\n");
    // The log is removed so that a [tunewise] line can come only from this row's call.
    p_->Remove("log\\routegate_" + testkit::Today() + ".txt");
    rgkit::Run run = rgkit::RunHidden(*p_, "Routegate" + Call(1, rgkit::TradeRequestFor(r.code)));
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.calls[0]["result"], "-1");
    EXPECT_EQ(run.calls[0]["loaded"], "none");
    // Text stops at the first zero byte, so the empty code of the last row means that the response
    // code was left unset.
    EXPECT_EQ(Response(1).Text(kResponseCode), r.rspCode);
    // The first two refusals come before the parameter update, so their logs must lack its line.
    // Code "99" gets through the update and still ends with -1 before the engine.
    EXPECT_EQ(p_->Log().find("[tunewise]") != std::string::npos, r.updated);
  }
  // The host's log covers all the rows, so one check at the end shows that none of them sent a
  // request.
  EXPECT_TRUE(Of(Log(), "request").empty());
}

}  // namespace
