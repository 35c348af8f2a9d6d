// What the receipts send through the real tallyroll.dll to a parallel printer (LPT2, a FIFO the
// serial peer drains): a trade receipt's exact bytes, nothing for a missing template or the fixed
// layout, and the parameter report with its results.
#include <stdio.h>
#include <string.h>
#include <windows.h>

#include <string>

#include "EngineGlobals.h"
#include "EngineLibs.h"
#include "Paths.h"
#include "Receipt.h"
#include "engtest.h"
#include "tallytest.h"
#include "testkit.h"

using engtest::Record;

namespace {

const char kLpt[] = "lpt2";

// Runs the real print library against a port the peer holds. The port is mapped before the
// settings that choose it are loaded and the libraries bound; TearDown goes the other way,
// releasing the libraries before the port is unmapped.
class ReceiptPrintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(peer_.Ok()) << peer_.Error();
    ASSERT_EQ(peer_.Command(std::string("lpt ") + kLpt), "");
    dir_ = engtest::UseEngineDir();
    engtest::WriteSettings(6123, {{"giPrintMode", "1"}, {"giPrintLPT", "2"}});
    ASSERT_TRUE(engtest::LoadSettings());
    ASSERT_TRUE(engtest::BindRealLibs());
    testkit::WriteFile(dir_ + "transTypelist.dat", "[transcode]\r\n28=消费\r\n");
  }
  void TearDown() override {
    engtest::ReleaseLibs();
    peer_.Command(std::string("unmap ") + kLpt);
  }
  std::string Printed(size_t atLeast = 0) { return peer_.Take(kLpt, atLeast); }

  std::string dir_;
  tallytest::Peer peer_;
};

TEST_F(ReceiptPrintTest, ATradeReceiptReachesThePrinterAsWritten) {
  // The receipt ends at "@@", so the second copy is neither in the file nor on the wire.
  testkit::WriteFile(gsReceiptFmt, "  消费凭单\r\n卡号:%5\r\n金额:RMB %12\r\n凭证号:%9\r\n@@\r\n第二联\r\n");
  dynData = Record(28, "000007", 12345);
  gsInData.tratype = 28;
  EXPECT_EQ(PrintTemplateReceipt(0, RECEIPT_TRADE), 0);
  EXPECT_EQ(testkit::ReadFile(gsReceiptTxt), "  消费凭单\n卡号:6222021234567890123\n金额:RMB 123.45\n凭证号:000007\n");
  // The same lines as in receipt.txt, but each bare line feed there reaches the printer as CR LF.
  std::string wire = "  消费凭单\r\n卡号:6222021234567890123\r\n金额:RMB 123.45\r\n凭证号:000007\r\n";
  EXPECT_EQ(Printed(wire.size()), wire);
  EXPECT_EQ(engtest::Logs().find(engtest::kCard), std::string::npos);
}

TEST_F(ReceiptPrintTest, AMissingTemplateAndTheFixedLayoutAreNotPrinted) {
  dynData = Record(28, "000007", 12345);
  gsInData.tratype = 28;
  DeleteFileA(gsReceiptFmt);
  // The result is 0 although nothing is printed: the complaint about the template goes only to
  // receipt.txt.
  EXPECT_EQ(PrintTemplateReceipt(0, RECEIPT_TRADE), 0);
  EXPECT_EQ(Printed(), "");
  EXPECT_EQ(WriteFixedReceipt(0), 0);
  EXPECT_EQ(Printed(), "");
  // Shows that the fixed layout was really written and the silent printer is not due to an empty
  // file.
  EXPECT_GT(testkit::FileSize(gsReceiptTxt), 0);
}

TEST_F(ReceiptPrintTest, TheParameterReportPrintsTheCoreSettings) {
  testkit::WriteFile(gsReceiptTxt, "an earlier trade's receipt");
  InData io;
  memset(&io, 0, sizeof io);
  // Starts from a code the report does not set, so "00" must come from the call.
  strcpy(io.rspcode, "Z0");
  EXPECT_EQ(PrintParamReport(&io), 0);
  EXPECT_STREQ(io.rspcode, "00");
  std::string report = testkit::ReadFile(gsReceiptTxt);
  const std::string head =
      " \t核心参数报告\r\n\r\n"
      "商户名称： 测试药房\r\n"
      "商 户 号： 898440100000001\r\n"
      "终 端 号： 12345678\r\n"
      "目标主机IP： 127.0.0.1\r\n"
      "目标主机端口： 6123\r\n"
      "TPDU： 6000030000\r\n"
      "\r\n打印日期： ";
  // Has to stop the test here, as substr throws when its start lies past the end of the string.
  ASSERT_GT(report.size(), head.size());
  EXPECT_EQ(report.substr(0, head.size()), head);
  std::string rest = report.substr(head.size());
  // "%Y-%m-%d %H:%M:%S", then the closing line.
  ASSERT_EQ(rest.size(), 19u + 2u + 7u) << rest;
  EXPECT_EQ(rest.substr(0, 4), testkit::Today().substr(0, 4));
  EXPECT_EQ(rest.substr(19), "\r\n \r\n\r\n\r\n");
  EXPECT_EQ(Printed(report.size()), report);
  EXPECT_EQ(gsLibs.PrintReceipt, nullptr);  // released afterwards
}

// The stops come in the order deleting receipt.txt, binding the printer library, reading the
// settings. Only unreadable settings change rspcode; the other two leave "Z0".
TEST_F(ReceiptPrintTest, WhereTheParameterReportStops) {
  InData io;
  memset(&io, 0, sizeof io);
  strcpy(io.rspcode, "Z0");
  // A receipt.txt that exists and cannot be deleted.
  testkit::WriteFile(gsReceiptTxt, "kept");
  // The handle does not share delete access, so Windows refuses to delete the file until it is
  // closed.
  HANDLE h = CreateFileA(gsReceiptTxt, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(PrintParamReport(&io), -5);
  CloseHandle(h);
  EXPECT_STREQ(io.rspcode, "Z0");
  EXPECT_EQ(testkit::ReadFile(gsReceiptTxt), "kept");
  // The settings cannot be read: "Y3", nothing printed.
  engtest::WriteSettings(6123, {{"giPrintMode", "1"}, {"giPrintLPT", "2"}, {"STANS", ""}});
  EXPECT_EQ(PrintParamReport(&io), -7);
  EXPECT_STREQ(io.rspcode, "Y3");
  EXPECT_NE(engtest::Logs().find("初始化参数(initcfg)调用失败"), std::string::npos);
  // The printer library is missing: no code.
  strcpy(io.rspcode, "Z0");
  // Windows does not delete a DLL that is still loaded, so it is released first.
  myfreedll();
  ASSERT_TRUE(DeleteFileA(gsPrintDllPath));
  // The settings still lack STANS, so getting this result and not -7 shows that binding comes
  // before they are read.
  EXPECT_EQ(PrintParamReport(&io), BIND_NO_PRINTER);
  EXPECT_STREQ(io.rspcode, "Z0");
  EXPECT_NE(engtest::Logs().find("动态库调用失败，ret=[-2]"), std::string::npos);
  EXPECT_FALSE(testkit::Exists(gsReceiptTxt));  // a missing receipt.txt counts as deleted
  EXPECT_EQ(Printed(), "");
}

}  // namespace
