// The management panel on the display: its keys, today's log shown and set aside, the parameter
// print through the dispatcher, the operator list, the settlement receipts of a date range, the
// immediate upgrade's checks and the restart of the agent's program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BackOfficeIds.h"
#include "ProcessFind.h"
#include "bohost.h"
#include "pidcheck.h"
#include "testkit.h"

namespace {

const char kCaption[] = "系统管理";

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Tests open the panel in their own body, not in SetUp, so that the ini, log and report files they
// write are in place before the dialog starts. Open comes first, then keys and checks, then Close
// or another Finish; Result() is read after that.
class Management : public bohost::Dialogs {
 protected:
  // Waits for the text box as well as the window, because nearly every later check reads that box.
  // An ASSERT here ends only this helper; the calling test goes on to its next line.
  void Open() {
    ASSERT_NE(Start("management", kCaption), nullptr);
    ASSERT_TRUE(uidriver::WaitUntil([&] { return uidriver::IsVisible(Item(IDC_MANAGEMENT_TEXT)); }, bohost::kSettle));
  }
  // The text box shows exactly text.
  void ExpectText(const std::string& text) { EXPECT_TRUE(WaitText(IDC_MANAGEMENT_TEXT, text)) << Text(IDC_MANAGEMENT_TEXT); }
  // Esc goes to the panel itself, so a message box or the date dialog has to be gone before this
  // is called.
  void Close() {
    Press(VK_ESCAPE);
    ASSERT_TRUE(Finish());
  }
};

// Hidden buttons are checked for their captions too. The upgrade and restart buttons are invisible
// here, yet the next test shows that the keys 0 and R still run their functions.
TEST_F(Management, LooksAndKeys) {
  Open();
  Shot(dlg_, "management");
  struct Button {
    int id;
    const char* caption;
    bool visible;
  } buttons[] = {
      {IDC_MANAGEMENT_VIEW_LOG, "01查看日志", true},       {IDC_MANAGEMENT_CLEAR_LOG, "02删除日志", true},
      {IDC_MANAGEMENT_PRINT_PARAMS, "03打印参数", true},   {IDC_MANAGEMENT_ADD_OPER, "04增加操作员", true},
      {IDC_MANAGEMENT_DELETE_OPER, "05删除操作员", true},  {IDC_MANAGEMENT_LIST_OPERS, "06查询操作员", true},
      {IDC_MANAGEMENT_OPER_PASSWORD, "07操作员改密", true}, {IDC_MANAGEMENT_SUPER_PASSWORD, "08主管改密", true},
      {IDC_MANAGEMENT_SETTLE_SLIPS, "09查询结算单", true}, {IDC_MANAGEMENT_UPGRADE, "00马上升级", false},
      {IDC_MANAGEMENT_RESTART_AGENT, " R 重启WELO", false}, {IDCANCEL, " Q 退  出", true},
  };
  for (const Button& b : buttons) {
    EXPECT_EQ(Text(b.id), b.caption) << b.id;
    EXPECT_EQ(uidriver::IsVisible(Item(b.id)), b.visible) << b.id;
  }
  Close();
  EXPECT_EQ(Result(), IDCANCEL);
}

TEST_F(Management, EachKeyRunsItsFunctionAndEnterNothing) {
  WriteFile("oper.ini", "[OPER]\r\n01=0123456789ABCDEF\r\n");
  Open();
  // Neighbouring cases expect different texts. The box keeps the last answer, so two equal ones in
  // a row would let a dead key pass on the text of the key before it.
  struct Case {
    UINT vk;
    const char* text;
  } cases[] = {
      {'6', "KIVO终端有如下操作员:[01]"},
      {'0', "读取运行版本号失败!"},  // no VER in setbench.ini
      {VK_NUMPAD6, "KIVO终端有如下操作员:[01]"},
      {'R', "重启WELO程序失败!"},    // no syncwell.exe in the folder
      {VK_NUMPAD0, "读取运行版本号失败!"},
  };
  for (const Case& c : cases) {
    Press(c.vk);
    ExpectText(c.text);
  }
  // Enter changes nothing and ends nothing.
  Press(VK_RETURN);
  // Asks for a text other than the one left by the loop, so its arrival shows that the panel still
  // takes keys after Enter.
  Press('6');
  ExpectText("KIVO终端有如下操作员:[01]");
  EXPECT_TRUE(uidriver::IsVisible(dlg_));
  // 1 and the pad's 1: today's log, which holds the lines of this run.
  Press(VK_NUMPAD1);
  // Searches for a part only, since the log of this run has varying lines around it.
  EXPECT_TRUE(uidriver::WaitUntil([&] { return Text(IDC_MANAGEMENT_TEXT).find("[View]") != std::string::npos; },
                                  bohost::kSettle))
      << Text(IDC_MANAGEMENT_TEXT);
  // 9 opens the date range, Esc gives it up.
  Press('9');
  HWND dates = bohost::WaitDialog("查询结算单");
  ASSERT_NE(dates, nullptr);
  ASSERT_TRUE(uidriver::Key(uidriver::FocusOf(dates), VK_ESCAPE));
  ASSERT_TRUE(uidriver::WaitGone(dates, bohost::kSettle));
  // Q closes, as Esc does.
  Press('Q');
  ASSERT_TRUE(Finish());
  EXPECT_EQ(Result(), IDCANCEL);
}

TEST_F(Management, TodaysLogShownAndSetAsideTwice) {
  WriteFile(LogName(), "first line\r\n第二行\r\n");
  Open();
  Press('1');
  // Compares the first 20 bytes and leaves out whatever the program has logged after them: 10 for
  // "first line", 2 for its line end, 6 for three Chinese characters of two bytes each, 2 for the
  // last line end.
  EXPECT_TRUE(uidriver::WaitUntil([&] { return Text(IDC_MANAGEMENT_TEXT).compare(0, 20, "first line\r\n第二行\r\n") == 0; },
                                  bohost::kSettle))
      << Text(IDC_MANAGEMENT_TEXT);
  std::string path = Dir() + LogName();
  // The message ends in "_bak" without the number, so the first and the second clearing give the
  // same text. The number taken is checked through the files instead.
  std::string done = "日志文件" + path + "_bak清空完成!";
  Press('2');
  ExpectText(done);
  EXPECT_TRUE(Exists(LogName() + "_bak1"));
  EXPECT_EQ(ReadFile(LogName() + "_bak1").compare(0, 20, "first line\r\n第二行\r\n"), 0);
  // The next line the program logs starts a new file; clearing again takes the next number.
  Press('0');  // the upgrade's refusal is logged
  ExpectText("读取运行版本号失败!");
  // The second clearing needs a log file to set aside; without one the panel refuses, as
  // LogFileMissing shows. The text in the box alone does not prove that the file is there yet.
  ASSERT_TRUE(uidriver::WaitUntil([&] { return Exists(LogName()); }, bohost::kSettle));
  Press(VK_NUMPAD2);
  ExpectText(done);
  EXPECT_TRUE(Exists(LogName() + "_bak2"));
  EXPECT_FALSE(Exists(LogName() + "_bak3"));
  Press('0');
  ExpectText("读取运行版本号失败!");
  EXPECT_TRUE(uidriver::WaitUntil([&] { return Exists(LogName()); }, bohost::kSettle))
      << "a new log beside the two set aside";
  Close();
}

TEST_F(Management, LogWithoutItsSettingOrFile) {
  WriteFile("setbench.ini", "[TERMINF]\r\nLOG_LEVEL=DEBUG\r\n");
  Open();
  Press('1');
  ExpectText("日志文件名不存在!");
  // Puts another text between two equal answers, so the one after key 2 is known to be new.
  Press('6');
  ExpectText("KIVO终端有如下操作员:[]");
  Press('2');
  ExpectText("日志文件名不存在!");
  Close();

}

TEST_F(Management, LogFileMissing) {
  // Only FATAL records pass an empty level, so today's file of "absent" never appears.
  WriteFile("setbench.ini", "[TERMINF]\r\nLOG_LEVEL=\r\nLOG_FILE_NAME=absent\r\n");
  Open();
  std::string path = Dir() + "log\\absent_" + testkit::Today() + ".txt";
  Press('1');
  ExpectText("日志文件" + path + "不存在!");
  Press('2');
  ExpectText("日志文件" + path + "不存在，无法清空!");
  Close();
}

}  // namespace

namespace {

// The parameter print through the host's stand-in dispatcher (hostroutegate.ini).
class PrintParams : public Management {
 protected:
  // Leaves ret at 0 in each answer, so approval and refusal differ by code alone. A null receipt
  // leaves the line out altogether, which is not the same as naming an empty file.
  void Answer(const char* code, const char* msg, const char* receipt) {
    std::string ini = std::string("[answer]\r\nret=0\r\ncode=") + code + "\r\nmsg=" + msg + "\r\n";
    if (receipt) ini += std::string("receipt=") + receipt + "\r\n";
    WriteFile("hostroutegate.ini", ini);
  }
};

// Mixes a tab and a bare \n after the title with \r\n elsewhere. The box is compared with this
// same text, so a changed line end or a dropped tab fails the test.
const char kReport[] = "\t核心参数报告\n商户名称： 测试商户\r\n商 户 号： 898440100000001\r\n";

TEST_F(PrintParams, ApprovedReportShownFromReceipt) {
  WriteFile("report.txt", kReport);
  Answer("00", "交易成功", "report.txt");
  Open();
  Press('3');
  bohost::Box box;
  ASSERT_TRUE(TakeBox("提示", &box));
  EXPECT_EQ(box.text, "打印参数文件成功");
  ExpectText(kReport);
  Close();
  EXPECT_EQ(Value("routegate_call1"), "13");
}

// An old receipt.txt lies in the folder and the answer names no receipt. The panel has to show the
// code and message, not that file; the box joins them to the failure with a line break, the panel
// with a colon.
TEST_F(PrintParams, RefusedReportIsAFailureWhateverReceiptLies) {
  WriteFile("receipt.txt", "an old receipt\r\n");
  Answer("G6", "正在升级中，请稍后重试!", nullptr);
  Open();
  Press('3');
  bohost::Box box;
  ASSERT_TRUE(TakeBox("警告", &box));
  EXPECT_EQ(box.text, "打印参数文件失败\nG6=正在升级中，请稍后重试!");
  ExpectText("打印参数文件失败:G6=正在升级中，请稍后重试!");
  Close();
  std::string log = Log();
  EXPECT_TRUE(Has(log, "[ERROR]打印参数文件失败gszMessageType[0]")) << log;
}

// Code 00 is not enough for success: with no report to show, the box is a warning. The path in the
// text tells that receipt.txt in the program's folder is the file looked for when the answer names
// none.
TEST_F(PrintParams, ApprovedWithoutReceipt) {
  Answer("00", "交易成功", nullptr);
  Open();
  Press('3');
  bohost::Box box;
  ASSERT_TRUE(TakeBox("警告", &box));
  EXPECT_EQ(box.text, "打印参数文件失败");
  ExpectText("日志文件" + Dir() + "receipt.txt不存在!");
  Close();
}

TEST_F(Management, OperatorList) {
  // Sections before and after OPER hold keys of their own. Neither giRunMode nor the supervisor's
  // 00 may turn up in the list, so reading has to stop at both section borders.
  std::string ini = "[APP]\r\ngiRunMode=1\r\n[OPER]\r\n";
  for (int i = 1; i <= 11; ++i) ini += (i < 10 ? "0" : "") + std::to_string(i) + "=0123456789ABCDEF\r\n";
  WriteFile("oper.ini", ini + "[MANAGEOPER]\r\n00=0123456789ABCDEF\r\n");
  Open();
  Press('6');
  ExpectText("KIVO终端有如下操作员:[01  02  03  04  05  06  07  08  09  10  11]");

  // 300 operators do not fit: the keys that did, and "...".
  ini = "[OPER]\r\n";
  std::string fitted;
  // Numbers start again at 00 after 99, so keys repeat and each repeat is expected in the list.
  // Every key takes 4 characters with its two spaces: 300 would need 1200, while 256 make 1024,
  // just enough to cut from.
  for (int i = 0; i < 300; ++i) {
    char key[8];
    snprintf(key, sizeof key, "%02d", i % 100);
    ini += std::string(key) + "=0123456789ABCDEF\r\n";
    if (i < 256) fitted += std::string(key) + "  ";
  }
  // 1023 characters are 255 whole entries and three characters of the 256th: i = 255 gives "55",
  // so the text ends in "55" and one space before the "...".
  fitted.resize(1023);
  WriteFile("oper.ini", ini);
  Press('6');
  ExpectText("KIVO终端操作员数量超限: [" + fitted + "...]");

  // A missing file reads as a list without operators, not as an error.
  DeleteFileA((Dir() + "oper.ini").c_str());
  Press('6');
  ExpectText("KIVO终端有如下操作员:[]");
  Close();
  EXPECT_TRUE(Has(Log(), "[ERROR]KIVO终端操作员数量超限[" + fitted + "]"));
}

}  // namespace

namespace {

// The local date offset days from today, as SYSTEMTIME (time 00:00:00) and as YYYYMMDD.
SYSTEMTIME Day(int offset) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  // With the time cleared, two days compare by date alone.
  now.wHour = now.wMinute = now.wSecond = now.wMilliseconds = 0;
  FILETIME ft;
  // Both conversions take the fields as they stand, with no time zone applied, so each day is
  // exactly 24 hours and a clock change cannot move the date.
  SystemTimeToFileTime(&now, &ft);
  ULARGE_INTEGER t;
  t.LowPart = ft.dwLowDateTime;
  t.HighPart = ft.dwHighDateTime;
  // File time counts units of 100 ns, 864000000000 to a day. The cast to LONGLONG comes before the
  // multiplication because that product does not fit an int. A negative offset wraps as unsigned,
  // and the addition wraps back, which subtracts the days.
  t.QuadPart += (ULONGLONG)((LONGLONG)offset * 24 * 3600 * 10000000LL);
  ft.dwLowDateTime = t.LowPart;
  ft.dwHighDateTime = t.HighPart;
  SYSTEMTIME out;
  FileTimeToSystemTime(&ft, &out);
  return out;
}

std::string DayText(int offset) {
  SYSTEMTIME d = Day(offset);
  char text[16];
  snprintf(text, sizeof text, "%04u%02u%02u", d.wYear, d.wMonth, d.wDay);
  return text;
}

class SettleSlips : public Management {
 protected:
  // The date range dialog over the panel, after the key 9.
  HWND OpenRange() {
    Press('9');
    HWND dates = bohost::WaitDialog("查询结算单");
    EXPECT_NE(dates, nullptr);
    return dates;
  }
  // Does not wait for the outcome: an accepted range closes the dialog, a refused one leaves it
  // open under a message box. The caller checks which of the two came.
  void Choose(HWND dates, int fromOffset, int toOffset) {
    ASSERT_TRUE(uidriver::SetDate(uidriver::Control(dates, IDC_QUERY_DATE_FROM), Day(fromOffset)));
    ASSERT_TRUE(uidriver::SetDate(uidriver::Control(dates, IDC_QUERY_DATE_TO), Day(toOffset)));
    ASSERT_TRUE(uidriver::Key(uidriver::FocusOf(dates), VK_RETURN));
  }
  // The settle folder must exist already. Each file carries its own date in its text, so the
  // panel's text shows which files were read and in what order.
  void Slip(int offset) {
    WriteFile("settle\\" + DayText(offset) + "_settle.txt", "结算单 " + DayText(offset) + "\r\n  合计\r\n");
  }
  // Both ends are included: -90 to 0 gives 91 slips.
  std::string Slips(int from, int to) {
    std::string all;
    for (int d = from; d <= to; ++d) all += "结算单 " + DayText(d) + "\r\n  合计\r\n";
    return all;
  }
};

TEST_F(SettleSlips, NinetyDaysShowNinetyOneFilesOldestFirst) {
  CreateDirectoryA((Dir() + "settle").c_str(), nullptr);
  // Writes 93 files, one day more at each end than the range asked for. A range that is off by one
  // at either end would show a slip too many or too few.
  for (int d = -91; d <= 1; ++d) Slip(d);
  Open();
  HWND dates = OpenRange();
  ASSERT_NE(dates, nullptr);
  Shot(dates, "management_query_date");
  // The pickers start ten days apart, ending today.
  SYSTEMTIME from, to;
  ASSERT_TRUE(uidriver::GetDate(uidriver::Control(dates, IDC_QUERY_DATE_FROM), &from));
  ASSERT_TRUE(uidriver::GetDate(uidriver::Control(dates, IDC_QUERY_DATE_TO), &to));
  char got[32];
  snprintf(got, sizeof got, "%04u%02u%02u-%04u%02u%02u", from.wYear, from.wMonth, from.wDay, to.wYear, to.wMonth, to.wDay);
  EXPECT_EQ(got, DayText(-10) + "-" + DayText(0));
  Choose(dates, -90, 0);
  ASSERT_TRUE(uidriver::WaitGone(dates, bohost::kSettle));
  ExpectText(Slips(-90, 0));
  Close();
}

TEST_F(SettleSlips, RangesRefusedAndEmpty) {
  CreateDirectoryA((Dir() + "settle").c_str(), nullptr);
  Slip(-200);
  Open();
  HWND dates = OpenRange();
  ASSERT_NE(dates, nullptr);
  // The first range spans 91 days, one above the limit that the previous test reaches with -90 to
  // 0. The second starts a day after it ends.
  struct Case {
    int from, to;
    const char* box;
  } cases[] = {{-91, 0, "查询结算单周期最大为90天!"}, {0, -1, "开始日期必须小于等于结束日期"}};
  for (const Case& c : cases) {
    Choose(dates, c.from, c.to);
    bohost::Box box;
    ASSERT_TRUE(TakeBox("提示", &box)) << c.box;
    EXPECT_EQ(box.text, c.box);
    EXPECT_TRUE(uidriver::IsVisible(dates)) << "the range stays open";
  }
  // A range of one day without a file.
  Choose(dates, -3, -3);
  ASSERT_TRUE(uidriver::WaitGone(dates, bohost::kSettle));
  ExpectText("选择的交易时间段内的结算文件为空!");
  Close();
  EXPECT_TRUE(Has(Log(), "[ERROR]结算文件 " + Dir() + "settle\\" + DayText(-3) + "_settle.txt 不存在!"));
}

// The immediate upgrade's checks in order; each refusal leaves both files as they were.
TEST_F(Management, UpgradeRefusalsWriteNothing) {
  Open();
  // The cases follow the order of the checks, each getting past the one before: running version,
  // new version, the two being equal, KIVO_STATE missing, KIVO_STATE already 1, and last no
  // IMMEDIATE_FLG to change. Moving a check makes a case stop at another text.
  struct Case {
    const char* terminf;   // lines of setbench.ini's TERMINF
    const char* welocfg;   // the whole welocfg.ini
    const char* text;
  } cases[] = {
      {"", "[TERMINF]\r\nWILL_VERSION_NO=2.0\r\nIMMEDIATE_FLG=0\r\n", "读取运行版本号失败!"},
      {"VER=1.0", "[TERMINF]\r\nIMMEDIATE_FLG=0\r\n", "读取更新版本号失败!"},
      {"VER=2.0", "[TERMINF]\r\nWILL_VERSION_NO=2.0\r\nIMMEDIATE_FLG=0\r\n", "KIVO已经是最新版本!"},
      {"VER=1.0", "[TERMINF]\r\nWILL_VERSION_NO=2.0\r\nIMMEDIATE_FLG=0\r\n", "读取马上升级参数失败!"},
      {"VER=1.0\r\nKIVO_STATE=1", "[TERMINF]\r\nWILL_VERSION_NO=2.0\r\nIMMEDIATE_FLG=0\r\n", "马上升级参数已修改,不能重复修改!"},
      {"VER=1.0\r\nKIVO_STATE=0", "[TERMINF]\r\nWILL_VERSION_NO=2.0\r\n", "修改马上升级参数配置文件失败!"},
  };
  for (const Case& c : cases) {
    // Both files are replaced while the panel stays open, so each press of 0 has to read them
    // again. A case with two settings passes them as one string with the line end inside.
    WriteSettings({c.terminf});
    WriteFile("welocfg.ini", c.welocfg);
    std::string before = ReadFile("setbench.ini");
    Press('6');  // another text first, so each refusal shows anew
    ExpectText("KIVO终端有如下操作员:[]");
    Press('0');
    ExpectText(c.text);
    EXPECT_EQ(ReadFile("welocfg.ini"), c.welocfg) << c.text;
    EXPECT_EQ(ReadFile("setbench.ini"), before) << c.text;
    // No two cases share a text, so a line logged for an earlier case cannot satisfy a later one.
    EXPECT_TRUE(Has(Log(), std::string("[ERROR]") + c.text)) << c.text;
  }
  Close();
}

TEST_F(Management, UpgradeSetsTheFlagAndEndsTheFrontEnd) {
  WriteSettings({"VER=1.0", "KIVO_STATE=0"});
  // The FREQUENCY line after the flag shows that the change replaces one value in place and leaves
  // the lines around it as they were.
  WriteFile("welocfg.ini", "[TERMINF]\r\nWILL_VERSION_NO=2.0\r\nIMMEDIATE_FLG=0\r\nFREQUENCY=60\r\n");
  Open();
  Press('0');
  bohost::Box box;
  ASSERT_TRUE(TakeBox("提示", &box));
  EXPECT_EQ(box.text, "马上升级功能设置成功,按确定后程序退出!");
  // No Esc is sent: the panel has to end by itself once the box is answered, which is why Close is
  // not used here.
  ASSERT_TRUE(Finish());
  EXPECT_EQ(Value("main_closed"), "1") << "the main window got its close";
  EXPECT_EQ(ReadFile("welocfg.ini"), "[TERMINF]\r\nWILL_VERSION_NO=2.0\r\nIMMEDIATE_FLG=1\r\nFREQUENCY=60\r\n");
}

}  // namespace

namespace {

// The agent's stand-alone program: the waiting stand-in as a window program (tests/support/waitexe).
class RestartAgent : public Management {
 protected:
  // Runs before the base class's teardown because Windows does not let the file of a running
  // program be deleted.
  void TearDown() override {
    // Only those still running the stand-in: the id of one that ended may be another's by now.
    for (DWORD pid : started_) EndProcessRunning(pid, "syncwell.exe", 5000);
    Management::TearDown();
  }
  std::string StandIn() const {
    char path[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, path, sizeof path);
    std::string p = path;
    return p.substr(0, p.find_last_of('\\') + 1) + "waitexe_gui\\syncwell.exe";
  }
  // Copies the stand-in into folder and starts it there; its process id.
  DWORD StartAgent(const std::string& folder) {
    EXPECT_TRUE(CopyFileA(StandIn().c_str(), (folder + "syncwell.exe").c_str(), FALSE));
    STARTUPINFOA si = {sizeof si};
    PROCESS_INFORMATION pi = {};
    std::string cmd = "\"" + folder + "syncwell.exe\"";
    EXPECT_TRUE(CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &si, &pi));
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    started_.push_back(pi.dwProcessId);
    return pi.dwProcessId;
  }
  // The id of the folder's syncwell.exe once one runs other than not, 0 when none came.
  DWORD WaitAgentOf(const std::string& folder, DWORD notPid) {
    DWORD pid = 0;
    uidriver::WaitUntil(
        [&] {
          long found = FindProcessByName("syncwell.exe", (folder + "syncwell.exe").c_str(), "test");
          // Results of 0 or below count as nothing found. While the old process is still the one
          // found, pid stays 0 and the wait goes on; a notPid of 0 accepts whichever runs.
          pid = found > 0 && (DWORD)found != notPid ? (DWORD)found : 0;
          return pid != 0;
        },
        bohost::kAppear);
    if (pid) started_.push_back(pid);
    return pid;
  }
  static bool Runs(DWORD pid) {
    HANDLE p = OpenProcess(SYNCHRONIZE, FALSE, pid);
    if (!p) return false;
    // A process handle becomes signalled when the process ends, so a wait of 0 ms that times out
    // means it still runs. Opening it is not proof enough: an ended process can still be opened
    // while someone holds a handle to it.
    bool running = WaitForSingleObject(p, 0) == WAIT_TIMEOUT;
    CloseHandle(p);
    return running;
  }
  // May hold the same id twice, from StartAgent and then from WaitAgentOf. The second pass in
  // TearDown finds that process already ended.
  std::vector<DWORD> started_;
};

TEST_F(RestartAgent, StartedWhenNoneRuns) {
  ASSERT_TRUE(CopyFileA(StandIn().c_str(), (Dir() + "syncwell.exe").c_str(), FALSE));
  Open();
  Press('R');
  ExpectText("重启WELO程序成功!");
  EXPECT_NE(WaitAgentOf(Dir(), 0), 0u);
  Close();
  EXPECT_TRUE(Has(Log(), "重启WELO程序成功!: = [" + Dir() + "syncwell.exe]"));
}

TEST_F(RestartAgent, RunningOneEndedAndStartedAgain) {
  DWORD old = StartAgent(Dir());
  // Waits until the lookup by name and path finds the old agent, so that R meets a running one and
  // not one still starting.
  ASSERT_NE(WaitAgentOf(Dir(), 0), 0u);
  Open();
  Press('R');
  // Allows the longer kAppear, since the answer comes only after one process has been ended and
  // another started.
  ASSERT_TRUE(WaitText(IDC_MANAGEMENT_TEXT, "重启WELO程序成功!", bohost::kAppear)) << Text(IDC_MANAGEMENT_TEXT);
  DWORD fresh = WaitAgentOf(Dir(), old);
  EXPECT_NE(fresh, 0u) << "a new process";
  EXPECT_FALSE(Runs(old));
  Close();
  EXPECT_TRUE(Has(Log(), "关闭WELO程序成功,ID号: = [" + std::to_string(old) + "]"));
}

TEST_F(RestartAgent, OneOfAnotherFolderKeepsRunning) {
  std::string other = Dir() + "other\\";
  CreateDirectoryA(other.c_str(), nullptr);
  // Same file name, other folder: a lookup by name alone would take this one for the terminal's
  // own and end it. The terminal's own copy is put in place but not started, so R has only to
  // start it.
  DWORD foreign = StartAgent(other);
  ASSERT_NE(WaitAgentOf(other, 0), 0u);
  ASSERT_TRUE(CopyFileA(StandIn().c_str(), (Dir() + "syncwell.exe").c_str(), FALSE));
  Open();
  Press('R');
  ExpectText("重启WELO程序成功!");
  EXPECT_NE(WaitAgentOf(Dir(), 0), 0u) << "the folder's own is started";
  EXPECT_TRUE(Runs(foreign)) << "the other folder's is not this terminal's";
  Close();
}

}  // namespace
