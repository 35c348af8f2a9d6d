// routegate.dll called the way the front end and the agent call it, through the driver, over the
// scripted engine stand-in and the real parameter update, with the service Hostkeep in place:
// what reaches the engine, what comes back, the refusals, and what stays loaded.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>

#include "rgkit.h"
#include "svckit.h"
#include "testkit.h"

using namespace rglayout;
using rgkit::Program;

namespace {

class Dispatch : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { rgkit::StartHostService(); }
  static void TearDownTestSuite() { rgkit::RemoveHostService(); }
};

std::string ReadBytes(const std::string& path) { return testkit::ReadFile(path); }

// An approved answer of the engine to a consume.
Bytes ConsumeAnswer() {
  Bytes dyn(kDynSize);
  dyn.Put(kD039, "00").Put(kD056, "交易成功").Put(kD004, "000000000100").Put(kD042, "104110070110814");
  dyn.Put(kD041, "10000001").PutInt(kDLen002, 19).Put(kD002, "6222021234567890123").Put(kD013, "0611");
  dyn.Put(kD012, "101530").Put(kD011, "000042").Put(kD014, "\x68\x6b").Put(kD037, "241011000042");
  dyn.Put(kD060, "22000123").Put(kDCounterTrace, "100001").Put(kDBusinessday, "20240611");
  return dyn;
}

TEST_F(Dispatch, AConsumeReachesTheEngineOnceAndLeavesNothingLoaded) {
  Program p("rg-consume");
  p.Answer("answer.bin", ConsumeAnswer());
  p.Script({"ret=0 dyn=answer.bin type=28"});
  std::string req = p.Request("req.bin", rgkit::TradeRequestFor("00").Put(kReqSum, " [{\"a\":1}] ").Put(kReqList, "[2]"));
  rgkit::Run run = rgkit::RunHidden(p, "Routegate \"" + req + "\" \"" + p.Dir() + "rsp.bin\"");
  ASSERT_TRUE(run.finished);
  ASSERT_EQ(run.calls.size(), 1u);
  EXPECT_EQ(run.calls[0]["result"], "0");
  EXPECT_EQ(run.calls[0]["loaded"], "none");

  auto calls = p.EngineCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0]["type"], "0");
  EXPECT_EQ(calls[0]["text"], "0") << "the engine's first argument is an empty text";
  Bytes in = p.EngineInput(1);
  EXPECT_EQ(in.Text(kInSum), "[{\"a\":1}]");
  EXPECT_EQ(in.GetInt(kInSumLen), 9);
  EXPECT_EQ(in.Text(kInCounter), "000012");
  EXPECT_EQ(p.EngineLoads(), 1);
  EXPECT_EQ(p.UpdateParamRuns(), 1);

  Bytes want(kResponseSize);
  want.Put(kResponseCode, "00").Put(kResponseMsg, "交易成功").Put(kRspAmount, "000000000100");
  want.Put(kMerchantID, "104110070110814").Put(kTerminalID, "10000001").Put(kCardNo, "6222021234567890123");
  want.Put(kTransDate, testkit::Today().substr(0, 4) + "0611").Put(kTransTime, "101530").Put(kCardTraceNo, "000042");
  want.Put(kExpr, "\x68\x6b").Put(kReferenceNo, "241011000042").Put(kBathNo, "000123");
  EXPECT_EQ(testkit::Hex(ReadBytes(p.Dir() + "rsp.bin")), testkit::Hex(want.Raw()));
  EXPECT_EQ(p.Ini("setbench.ini", "KIVO_ISOPEN"), "1") << "KIVO_MODEL 0 leaves it";
  const std::string log = p.Log();
  EXPECT_EQ(log.find("6222021234567890123"), std::string::npos) << "the card number is masked in the log";
  EXPECT_NE(log.find("622202*********0123"), std::string::npos);
}

TEST_F(Dispatch, RefusalsAnswerWithTheDispatchersOwnCodes) {
  const std::string forty = "终端忙碌请稍后再试终端忙碌请稍后再试"
                            "0123";
  const std::string fifty = forty + "0123456789";
  struct Row {
    const char* what;
    std::function<void(Program&)> setup;
    std::string code;
    int result;
    std::string rspCode, msg;  // rspCode "": all-zero response
    bool loaded;               // the libraries were loaded (and freed)
  } rows[] = {
      {"agent self-check", [](Program& p) { p.Setbench({{"KIVO_STATE", "1"}}); }, "00", -1, "G5",
       "终端正在自检,请稍后再试", false},
      {"update under way", [](Program& p) { p.Write("welocfg.ini", "[TERMINF]\r\nIMMEDIATE_FLG=1\r\n"); }, "00", -1,
       "G6", "终端正在升级,请稍后再试", false},
      {"no welocfg.ini", [](Program& p) { p.Remove("welocfg.ini"); }, "00", -1, "Y3", "读取配置参数失败", false},
      {"IMMEDIATE_FLG missing", [](Program& p) { p.Write("welocfg.ini", "[TERMINF]\r\nURL=x\r\n"); }, "00", -1, "Y3",
       "读取配置参数失败", false},
      {"KIVO_STATE missing", [](Program& p) { p.Setbench({{"KIVO_STATE", "<missing>"}}); }, "00", -1, "Y3",
       "读取配置参数失败", false},
      {"BALANCEVIEW missing", [](Program& p) { p.Setbench({{"BALANCEVIEW", "<missing>"}}); }, "03", -1, "Y3",
       "读取配置参数失败", false},
      {"empty trade code", [](Program&) {}, "  ", -1, "X1", "交易类型错误", false},
      {"PROGRAM_VER missing for a void", [](Program& p) { p.Setbench({{"PROGRAM_VER", "<missing>"}}); }, "01", -2,
       "Y3", "读取配置参数失败", false},
      {"KIVO_MODEL missing", [](Program& p) { p.Setbench({{"KIVO_MODEL", "<missing>"}}); }, "00", -1, "Y3",
       "读取配置参数失败", true},
      {"the parameter update fails", [](Program& p) { CreateDirectoryA((p.Dir() + "tunewise.ini").c_str(), NULL); },
       "00", -1, "G7", "参数更新失败", true},
      {"checks only", [](Program& p) { p.Setbench({{"KIVO_MODEL", "1"}}); }, "99", -1, "", "", true},
      {"no text for the own code",
       [](Program& p) {
         p.Setbench({{"KIVO_STATE", "1"}});
         p.Write("rspcode.ini", "[RETCODE]\r\nG6=x\r\n");
       },
       "00", -17, "G5", "交易失败", false},
      {"no rspcode.ini", [](Program& p) { p.Remove("rspcode.ini"); }, "", -17, "X1", "交易失败", false},
      {"a forty-byte text",
       [&](Program& p) {
         p.Setbench({{"KIVO_STATE", "1"}});
         p.Write("rspcode.ini", "[RETCODE]\r\nG5=" + forty + "\r\n");
       },
       "00", -1, "G5", forty, false},
      {"a fifty-byte text is cut",
       [&](Program& p) {
         p.Setbench({{"KIVO_STATE", "1"}});
         p.Write("rspcode.ini", "[RETCODE]\r\nG5=" + fifty + "\r\n");
       },
       "00", -1, "G5", forty, false},
  };
  ASSERT_EQ(forty.size(), 40u);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Program p("rg-refuse");
    r.setup(p);
    std::string req = p.Request("req.bin", rgkit::TradeRequestFor(r.code));
    rgkit::Run run = rgkit::RunHidden(p, "Routegate \"" + req + "\" \"" + p.Dir() + "rsp.bin\"");
    ASSERT_TRUE(run.finished);
    ASSERT_EQ(run.calls.size(), 1u);
    EXPECT_EQ(run.calls[0]["result"], std::to_string(r.result));
    EXPECT_EQ(run.calls[0]["loaded"], "none");
    Bytes want(kResponseSize);
    if (!r.rspCode.empty()) want.Put(kResponseCode, r.rspCode).Put(kResponseMsg, r.msg);
    EXPECT_EQ(testkit::Hex(ReadBytes(p.Dir() + "rsp.bin")), testkit::Hex(want.Raw()));
    EXPECT_TRUE(p.EngineCalls().empty()) << "the engine is never called";
    EXPECT_EQ(p.EngineLoads(), r.loaded ? 1 : 0);
    EXPECT_EQ(p.UpdateParamRuns(), r.loaded ? 1 : 0);
  }
}

TEST_F(Dispatch, KivoModelOneEmptiesKivoIsOpenBeforeEachTrade) {
  for (const char* code : {"00", "99"}) {
    SCOPED_TRACE(code);
    Program p("rg-model");
    p.Setbench({{"KIVO_MODEL", "1"}});
    std::string req = p.Request("req.bin", rgkit::TradeRequestFor(code));
    rgkit::Run run = rgkit::RunHidden(p, "Routegate \"" + req + "\" \"" + p.Dir() + "rsp.bin\"");
    ASSERT_TRUE(run.finished);
    EXPECT_NE(testkit::ReadFile(p.Dir() + "setbench.ini").find("\r\nKIVO_ISOPEN= \r\n"), std::string::npos);
    EXPECT_EQ(p.EngineCalls().size(), code[0] == '0' ? 1u : 0u);
  }
}

TEST_F(Dispatch, GetTradeInfoWritesNothingAndLoadsNothing) {
  Program p("rg-info");
  Bytes buf(kRequestSize);
  for (int i = 0; i < kRequestSize; ++i) buf.Raw()[(size_t)i] = (char)(i * 7 + 3);
  std::string path = p.Request("buf.bin", buf);
  rgkit::Run run = rgkit::RunHidden(p, "GetTradeInfo \"" + path + "\"");
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.calls[0]["result"], "-2");
  EXPECT_EQ(testkit::Hex(ReadBytes(path)), testkit::Hex(buf.Raw()));
  EXPECT_EQ(p.EngineLoads(), 0);
  EXPECT_NE(p.Log().find("GetTradeInfo function is null[return -2]"), std::string::npos);
}

TEST_F(Dispatch, TheAgentsCallsMakeNoChecksAndTakeTheEnginesCode) {
  const std::string text = "自检完成自检完成自检完成自检完成" "01234567";  // 40 bytes: no terminator
  struct Row {
    const char* exportName;
    const char* ret;
    const char* code;
    int result;
  } rows[] = {
      {"SelfCheck", "0", "00", 0},  {"SelfCheck", "5", "Q9", 5},          {"ConstraintSettle", "3", "00", 0},
      {"ConstraintSettle", "0", "51", -1}, {"ConstraintSettle", "0", "", -1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.exportName) + " " + r.ret + " [" + r.code + "]");
    Program p("rg-agent");
    // Every flag that would refuse a trade is up, and no code has a text: neither counts here.
    p.Setbench({{"KIVO_STATE", "1"}, {"BALANCEVIEW", "<missing>"}});
    p.Write("welocfg.ini", "[TERMINF]\r\nIMMEDIATE_FLG=1\r\n");
    p.Write("rspcode.ini", "[RETCODE]\r\n");
    Bytes dyn(kDynSize);
    dyn.Put(kD039, r.code).Put(kD056, text + "and more");
    p.Answer("answer.bin", dyn);
    p.Script({std::string("ret=") + r.ret + " dyn=answer.bin"});
    bool self = std::string(r.exportName) == "SelfCheck";
    rgkit::Run run = rgkit::RunHidden(p, self ? "SelfCheck \"" + p.Dir() + "out.bin\"" : "ConstraintSettle");
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.calls[0]["result"], std::to_string(r.result));
    EXPECT_EQ(run.calls[0]["loaded"], "none");
    auto calls = p.EngineCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0]["type"], self ? "30" : "6");
    EXPECT_EQ(p.UpdateParamRuns(), 0);
    if (self) {
      EXPECT_EQ(ReadBytes(p.Dir() + "out.bin"), std::string(r.code) + text);
    }
    const std::string log = p.Log();
    EXPECT_NE(log.find(std::string("BEGIN ") + r.exportName + " for dll call"), std::string::npos);
    EXPECT_NE(log.find(std::string("END ") + r.exportName + " for dll call"), std::string::npos);
  }
}

TEST_F(Dispatch, EngineCallsOfTwoThreadsNeverOverlap) {
  for (const char* exportName : {"Routegate", "SelfCheck"}) {
    SCOPED_TRACE(exportName);
    Program p("rg-threads");
    p.Script({"sleep=400", "sleep=400"});
    std::string args = std::string("--parallel ") + exportName;
    for (int i = 1; i <= 2; ++i) {
      std::string n = std::to_string(i);
      if (exportName[0] == 'R')
        args += " \"" + p.Request("req" + n + ".bin", rgkit::TradeRequestFor("05")) + "\" \"" + p.Dir() + "rsp" + n +
                ".bin\"";
      else
        args += " \"" + p.Dir() + "out" + n + ".bin\"";
    }
    rgkit::Run run = rgkit::RunHidden(p, args);
    ASSERT_TRUE(run.finished);
    ASSERT_EQ(run.calls.size(), 2u);
    for (auto& c : run.calls) EXPECT_EQ(c["loaded"], "none");
    auto calls = p.EngineCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_NE(calls[0]["tid"], calls[1]["tid"]);
    unsigned long firstEnd = std::stoul(calls[0]["end"]), secondStart = std::stoul(calls[1]["start"]);
    EXPECT_LE(firstEnd, secondStart) << "the second call began inside the first";
    EXPECT_EQ(p.EngineLoads(), 2) << "each call loads the engine itself";
  }
}

TEST_F(Dispatch, WithoutAnInteractiveDesktopAMissingLibraryIsLoggedAndTheProcessEnds) {
  Program p("rg-nodesk");
  p.Remove("dealcore.dll");
  rgkit::Run run = rgkit::RunHidden(p, "SelfCheck \"" + p.Dir() + "out.bin\"", 30000);
  ASSERT_TRUE(run.ended) << "no box waits for a click";
  EXPECT_EQ(run.exitCode, 0u);
  EXPECT_TRUE(run.calls.empty());
  EXPECT_FALSE(run.finished);
  EXPECT_NE(p.Log().find("缺少dealcore.dll文件"), std::string::npos);
}

}  // namespace
