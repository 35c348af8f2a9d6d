// Request mode (giRunMode 2) with a dispatcher stand-in that hands over a cash-register request:
// the counter number and the amount shown, and the request's trade type started once through the
// function of its kind, or nothing, or the box for a kind without a function. Without a request
// the fields stay hidden and nothing starts.
#include <gtest/gtest.h>

#include <string>

#include "deskkit.h"
#include "rglayout.h"
#include "twkit.h"
#include "uidriver.h"

using deskkit::Desk;
using deskkit::Settings;
using deskkit::Shown;

namespace {

const char kPrompt[] = "操作提示:\r\n请按数字键选择交易\r\n按确认键确认...\r\n";
const int kStatus = 1021;

class RequestMode : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { twkit::StartHostService("cd-host"); }
  static void TearDownTestSuite() { twkit::RemoveHostService(); }
};

TEST_F(RequestMode, TheRequestIsShownAndItsKindStartsOnce) {
  struct Case {
    const char* name;
    const char* messageType;
    const char* tratype;  // nullptr: no request handed over
    bool selfCheck;       // the self-check starts; else nothing does
    const char* logged;   // a line the log must hold
  } cases[] = {
      {"kind 8 by number", "1", "8", true, nullptr},
      {"kind 51 by letter", "0", "D", false, nullptr},
      {"an unknown letter is kind 52", "0", "X", false, "交易类型有误[X]"},
      {"no request", "1", nullptr, false, "读取request.txt文件失败"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Settings s;
    s.Set("giRunMode", "2").Set("MESSAGE_TYPE", c.messageType).Set("gbIssignon", "1");
    Desk desk("cd-request", s);
    desk.Install("tests:reqroutegate\\routegate.dll", "routegate.dll");
    if (c.tratype) {
      rglayout::Bytes request(rglayout::kRequestSize);
      request.Put(rglayout::kCashRegNo, "000123").Put(rglayout::kReqAmount, "000000012345").Put(rglayout::kTratype,
                                                                                              c.tratype);
      desk.Write("request.bin", request.Raw());
    }
    Shown run(desk);
    HWND main = run.Main();
    ASSERT_NE(main, nullptr);
    if (c.selfCheck) {
      EXPECT_TRUE(uidriver::WaitUntil(
          [&] { return uidriver::Text(uidriver::Control(main, kStatus)).find("自检") != std::string::npos; },
          deskkit::kAppear))
          << uidriver::Text(uidriver::Control(main, kStatus));
    } else {
      Sleep(500);
      EXPECT_EQ(uidriver::Text(uidriver::Control(main, kStatus)), kPrompt);
    }
    for (int id : {1032, 1033, 1034, 1035})
      EXPECT_EQ(uidriver::IsVisible(uidriver::Control(main, id)), c.tratype != nullptr) << id;
    if (c.tratype) {
      EXPECT_EQ(uidriver::Text(uidriver::Control(main, 1033)), "000123");
      EXPECT_EQ(uidriver::Text(uidriver::Control(main, 1035)), "123.45");
      deskkit::Shot(main, "cashdesk_request");
    }
    if (c.logged) EXPECT_NE(desk.Log().find(c.logged), std::string::npos) << c.logged;
  }
}

}  // namespace
