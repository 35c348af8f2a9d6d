// What the pages show for what is stored: leading digits of the port, the list rules (value,
// value - 1, PAPER, ENCRYPTION_METHOD_USED's value - 5, the log level by name), the print-mode
// rule, rows hidden until their box is checked; and the start-up checks that keep the pages away.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testkit.h"
#include "toolkit.h"

using namespace toolkit;

namespace {

struct Change {
  const char* section;
  const char* key;
  const char* value;  // null: removed
};

// Tells Shown which property of the control to read; each kind is turned into a string, so one
// comparison serves them all.
enum Kind { kText, kSelection, kEnabled };

struct Expect {
  Page page;
  int id;
  Kind kind;
  const char* text;  // kText: the control's text; kSelection: the selected entry ("" none); kEnabled: "1"/"0"
};

// The changes are laid over Ini::Default() before the tool starts, so a case names only the
// settings it is about. Controls not listed in expects go unchecked, apart from the ones in
// kTemplateDisabled.
struct LoadCase {
  const char* what;
  std::vector<Change> changes;
  std::vector<Expect> expects;
};

// Gives the text of the selected entry, or "" when the index is negative or beyond the list. The
// tables use "" for a list with no selection.
std::string Selected(HWND list) {
  int sel = uidriver::SelectedItem(list);
  std::vector<std::string> items = uidriver::ListItems(list);
  return sel >= 0 && sel < (int)items.size() ? items[sel] : "";
}

std::string Shown(ToolRun& run, const Expect& e) {
  HWND w = run.Field(e.page, e.id);
  // A control that was not found gives a text no case expects, so the comparison fails with a
  // readable message and the handle is not used.
  if (!w) return "(no control)";
  switch (e.kind) {
    case kText: return uidriver::Text(w);
    case kSelection: return Selected(w);
    case kEnabled: return uidriver::IsEnabled(w) ? "1" : "0";
  }
  // Reached only by a value outside Kind, since each enumerator returns from the switch; the
  // function still has to return something.
  return "";
}

// Uses EXPECT, so one run reports every control that differs, with its page and id in the trace.
void ExpectShown(ToolRun& run, const std::vector<Expect>& expects) {
  for (const Expect& e : expects) {
    SCOPED_TRACE("page " + std::to_string(e.page) + " control " + std::to_string(e.id));
    EXPECT_EQ(Shown(run, e), e.text);
  }
}

const char T[] = "TERMINF";

// The 13 controls of the system page the template disables; nothing enables them.
const int kTemplateDisabled[] = {1020, 1010, 1017, 1018, 1008, 1009, 1019, 1024, 1026, 1015, 1025, 1023, 1016};

// The list rules in numbers: ENCRYPTION_METHOD_USED 6 gives entry 6 - 5 = 1, "3DES", and 5 gives
// entry 0, "单DES". A stored 0 shows "单DES" too, while 1 selects nothing. MESSAGE_TYPE 2 gives
// entry 2 - 1 = 1, and 5 selects nothing. A missing PAPER shows "2", a missing log level "FATAL",
// and TRACE shows as "DEBUG". Of the three print controls, mode 1 enables 1014, mode 2 enables
// 1013, mode 3 enables 1029 and mode 0 none.
const LoadCase kLoadCases[] = {
    {"port 80ab, 3DES, one copy, WARN, no printing",
     {{T, "HOST_PORT", "80ab"}, {T, "ENCRYPTION_METHOD_USED", "6"}, {T, "PAPER", "1"}, {T, "LOG_LEVEL", "WARN"},
      {T, "giPrintMode", "0"}, {T, "PIN_COM", "3"}, {T, "MESSAGE_TYPE", "2"}, {T, "PIN_TYPE", "1"}},
     {{kComm, 1002, kText, "80"}, {kComm, 1010, kSelection, "3"}, {kComm, 1004, kSelection, "健康卡报文"},
      {kSystem, 1019, kSelection, "3DES"}, {kSystem, 1030, kSelection, "1"}, {kSystem, 1022, kSelection, "WARN"},
      {kSystem, 1012, kSelection, "不打印"}, {kSystem, 1013, kEnabled, "0"}, {kSystem, 1014, kEnabled, "0"},
      {kSystem, 1029, kEnabled, "0"}, {kSystem, 1017, kSelection, "非EMV"}, {kSystem, 1018, kEnabled, "0"}}},
    {"port missing, single DES, two copies, E, parallel port",
     {{T, "HOST_PORT", nullptr}, {T, "ENCRYPTION_METHOD_USED", "0"}, {T, "PAPER", "2"}, {T, "LOG_LEVEL", "E"},
      {T, "giPrintMode", "1"}, {T, "PIN_COM", "0"}, {T, "MESSAGE_TYPE", "5"}},
     {{kComm, 1002, kText, "0"}, {kComm, 1010, kSelection, ""}, {kComm, 1004, kSelection, ""},
      {kSystem, 1019, kSelection, "单DES"}, {kSystem, 1030, kSelection, "2"}, {kSystem, 1022, kSelection, "ERROR"},
      {kSystem, 1013, kEnabled, "0"}, {kSystem, 1014, kEnabled, "1"}, {kSystem, 1029, kEnabled, "0"}}},
    {"a huge port, method 1, PAPER missing, TRACE, serial port",
     {{T, "HOST_PORT", "99999999999999999999"}, {T, "ENCRYPTION_METHOD_USED", "1"}, {T, "PAPER", nullptr},
      {T, "LOG_LEVEL", "TRACE"}, {T, "giPrintMode", "2"}, {T, "giCloseMode", "0"}, {T, "giSetCurrentWindowFocus", "0"}},
     {{kComm, 1002, kText, "999999999"}, {kSystem, 1019, kSelection, ""}, {kSystem, 1030, kSelection, "2"},
      {kSystem, 1022, kSelection, "DEBUG"}, {kSystem, 1013, kEnabled, "1"}, {kSystem, 1014, kEnabled, "0"},
      {kSystem, 1029, kEnabled, "0"}, {kSystem, 1016, kSelection, "是"}, {kSystem, 1015, kSelection, ""}}},
    {"method 5, level missing, a printer, texts whole",
     {{T, "ENCRYPTION_METHOD_USED", "5"}, {T, "LOG_LEVEL", nullptr}, {T, "giPrintMode", "3"},
      {T, "MCHT_NAME", "一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十"},
      {T, "giPrintMIS", "1"}, {"IDC_SENDWAY", "SENDWAYFLG", "1"}},
     {{kSystem, 1019, kSelection, "单DES"}, {kSystem, 1022, kSelection, "FATAL"}, {kSystem, 1013, kEnabled, "0"},
      {kSystem, 1014, kEnabled, "0"}, {kSystem, 1029, kEnabled, "1"}, {kSystem, 1029, kText, "NoSuchPrinter"},
      {kSystem, 1023, kSelection, "不打印"}, {kSystem, 1025, kSelection, "POS机发送"},
      {kMerchant, 1011, kText, "一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十"},
      {kMerchant, 1008, kText, "TEST SHOP"}}},
};

TEST(Load, PagesShowWhatIsStored) {
  for (const LoadCase& c : kLoadCases) {
    SCOPED_TRACE(c.what);
    // A new ToolRun for each case keeps one case's settings and windows out of the next.
    ToolRun run;
    Ini ini = Ini::Default();
    for (const Change& ch : c.changes) ini.Set(ch.section, ch.key, ch.value);
    ASSERT_TRUE(run.Start(ini));
    ASSERT_NE(run.WaitMain(), nullptr);
    ExpectShown(run, c.expects);
    // Checked in each case, whatever the stored values are, because no setting may enable these
    // controls.
    for (int id : kTemplateDisabled) EXPECT_FALSE(uidriver::IsEnabled(run.Field(kSystem, id))) << id;
  }
}

TEST(Load, PrintModeRuleFollowsTheSelection) {
  ToolRun run;
  ASSERT_TRUE(run.Start(Ini::Default()));  // giPrintMode 2
  ASSERT_NE(run.WaitMain(), nullptr);
  ASSERT_TRUE(run.SelectTab(kSystem));
  HWND mode = run.Field(kSystem, 1012);
  // The expected state of the three print controls for one mode, "1" for enabled, in the form
  // ExpectShown compares. The rows start at 3 because the tool opens with mode 2, so each
  // selection is a real change, and the last row comes back to 2.
  struct Row {
    int mode;
    const char* com;
    const char* lpt;
    const char* printer;
  } rows[] = {{3, "0", "0", "1"}, {1, "0", "1", "0"}, {0, "0", "0", "0"}, {2, "1", "0", "0"}};
  for (const Row& r : rows) {
    SCOPED_TRACE("mode " + std::to_string(r.mode));
    // The mode's value is also its index in the list, so it can be selected by number.
    ASSERT_TRUE(uidriver::SelectItem(mode, r.mode));
    EXPECT_TRUE(uidriver::WaitUntil([&] { return uidriver::IsEnabled(run.Field(kSystem, 1013)) == (r.com[0] == '1'); },
                                    kSettle));
    ExpectShown(run, {{kSystem, 1013, kEnabled, r.com}, {kSystem, 1014, kEnabled, r.lpt}, {kSystem, 1029, kEnabled, r.printer}});
  }
}

TEST(Load, AHiddenRowIsDisabledUntilItsBoxIsChecked) {
  ToolRun run;
  Ini ini = Ini::Default();
  ini.Set("IDC_SUM", "VISIABLE", "0");
  ini.Set("IDC_UNDO", "VISIABLE", nullptr);  // unreadable: shown as hidden
  ini.Set("IDC_TRACE", "POSITION_ID", "123456789012345678901");  // 21 bytes: loads empty
  ASSERT_TRUE(run.Start(ini));
  ASSERT_NE(run.WaitMain(), nullptr);
  ASSERT_TRUE(run.SelectTab(kFunction));
  // The four controls of one function row: the check box and the three fields it governs. 1019
  // with 1036, 1058 and 1063 is the IDC_SUM row, 1021 with 1038, 1060 and 1065 the IDC_UNDO row.
  struct Row {
    int check, position, title, key;
  } sum = {1019, 1036, 1058, 1063}, undo = {1021, 1038, 1060, 1065};
  for (const Row& r : {sum, undo}) {
    EXPECT_EQ(uidriver::CheckState(run.Field(kFunction, r.check)), BST_UNCHECKED);
    for (int id : {r.position, r.title, r.key}) EXPECT_FALSE(uidriver::IsEnabled(run.Field(kFunction, id))) << id;
  }
  // Being hidden only disables the row; its stored title is loaded all the same.
  EXPECT_EQ(uidriver::Text(run.Field(kFunction, 1058)), "当日合计") << "the title trimmed";
  EXPECT_EQ(uidriver::Text(run.Field(kFunction, 1035)), "");
  // Clicked twice, to show that the box works both ways: the first click enables the row's fields,
  // the second disables them again.
  ASSERT_TRUE(uidriver::Click(run.Field(kFunction, sum.check)));
  EXPECT_TRUE(uidriver::WaitUntil([&] { return uidriver::IsEnabled(run.Field(kFunction, sum.position)); }, kSettle));
  EXPECT_TRUE(uidriver::IsEnabled(run.Field(kFunction, sum.title)));
  EXPECT_TRUE(uidriver::IsEnabled(run.Field(kFunction, sum.key)));
  ASSERT_TRUE(uidriver::Click(run.Field(kFunction, sum.check)));
  EXPECT_TRUE(uidriver::WaitUntil([&] { return !uidriver::IsEnabled(run.Field(kFunction, sum.key)); }, kSettle));
  run.Shot("function_rows", run.Main());
}

// The merchant and terminal numbers take no more typed digits than they hold, but a longer stored
// value shows, and is saved, whole.
TEST(Load, TypedNumbersStopAtTheirLengthStoredOnesShowWhole) {
  ToolRun run;
  // Nine digits are stored for the terminal number, to show that the length limit on typing does
  // not cut a loaded value.
  ASSERT_TRUE(run.Start(Ini::Default().Set(T, "TERM_ID", "123456789")));
  ASSERT_NE(run.WaitMain(), nullptr);
  ASSERT_TRUE(run.SelectTab(kMerchant));
  HWND merchant = run.Field(kMerchant, 1007), terminal = run.Field(kMerchant, 1006);
  EXPECT_EQ(uidriver::Text(terminal), "123456789");
  // Typing adds to what a field holds, so the stored number is cleared first and the count of
  // accepted digits starts at zero.
  ASSERT_TRUE(SendMessageTimeoutA(merchant, WM_SETTEXT, 0, (LPARAM) "", SMTO_ABORTIFHUNG, 2000, nullptr));
  // Sixteen digits are typed and fifteen are expected: the final 6 must be dropped, not pushed in
  // place of an earlier digit.
  ASSERT_TRUE(uidriver::Type(merchant, "1234567890123456"));
  EXPECT_TRUE(uidriver::WaitText(merchant, "123456789012345", kSettle)) << uidriver::Text(merchant);
  ASSERT_TRUE(run.Save("提示", nullptr));
  EXPECT_EQ(Value(run.Settings(), T, "MCHT_ID"), "123456789012345");
  EXPECT_EQ(Value(run.Settings(), T, "TERM_ID"), "123456789");
}

// One change to the default settings and the return code the log must then name. Only a single
// setting is wrong per case, so the code can be traced to that setting.
struct FailCase {
  const char* what;
  const char* section;
  const char* key;
  const char* value;  // null: removed
  int code;
};

// A missing value and a malformed one give the same code for the same setting: MESSAGE_TYPE
// answers -2 both when it is absent and when it holds "12". The malformed rows cover different
// rules, such as length for RefundMaxAmt and a trailing letter for giRunMode.
const FailCase kFailCases[] = {
    {"MESSAGE_TYPE missing", T, "MESSAGE_TYPE", nullptr, -2},
    {"MESSAGE_TYPE of two bytes", T, "MESSAGE_TYPE", "12", -2},
    {"giRunMode missing", T, "giRunMode", nullptr, -4},
    {"giRunMode 7a", T, "giRunMode", "7a", -4},
    {"giCloseMode missing", T, "giCloseMode", nullptr, -5},
    {"giCloseMode 1000000", T, "giCloseMode", "1000000", -5},
    {"giPrintMode missing", T, "giPrintMode", nullptr, -6},
    {"giPrintLPT missing", T, "giPrintLPT", nullptr, -7},
    {"refund ENABLE missing", "IDC_REFUND", "ENABLE", nullptr, -8},
    {"giSetCurrentWindowFocus missing", T, "giSetCurrentWindowFocus", nullptr, -9},
    {"ENCRYPTION_METHOD_USED missing", T, "ENCRYPTION_METHOD_USED", nullptr, -10},
    {"RefundMaxAmt missing", T, "RefundMaxAmt", nullptr, -11},
    {"RefundMaxAmt of 13 bytes", T, "RefundMaxAmt", "1234567890123", -11},
    {"giPrintCOM missing", T, "giPrintCOM", nullptr, -12},
    {"BALANCEVIEW missing", T, "BALANCEVIEW", nullptr, -13},
};

// A failed check shows its box and log line, makes no page, and an OK afterwards writes nothing
// and says so with the same box.
TEST(Load, ARequiredSettingMissingOrBadKeepsThePagesAway) {
  for (const FailCase& c : kFailCases) {
    SCOPED_TRACE(c.what);
    ToolRun run;
    Ini ini = Ini::Default();
    ini.Set(c.section, c.key, c.value);
    ASSERT_TRUE(run.Start(ini));
    Box box;
    // The box has to be taken before the wait for the main dialog. The dialog does come up after
    // it, only without its pages.
    ASSERT_TRUE(run.TakeBox("错误提示", &box));
    EXPECT_EQ(box.text, "GetDataInitView读取配置参数失败！详情请查看日志");
    ASSERT_NE(run.WaitMain(), nullptr);
    EXPECT_EQ(run.PageWindow(kComm), nullptr);
    EXPECT_EQ(run.PageWindow(kFunction), nullptr);
    // The box has the same text for every failure, so the log line is the only place where the
    // cases can be told apart.
    EXPECT_NE(run.Log().find("GetDataInitView() failed, nReturn = " + std::to_string(c.code)), std::string::npos);
    // The OK without pages is tried in the first case only. Comparing addresses works because c is
    // a reference into kFailCases; with a copy the condition would never hold.
    if (&c == &kFailCases[0]) {
      std::string text;
      ASSERT_TRUE(run.Save("错误提示", &text)) << "OK without pages";
      EXPECT_EQ(text, "GetDataInitView读取配置参数失败！详情请查看日志");
      EXPECT_TRUE(uidriver::IsVisible(run.Main()));
      run.Shot("no_pages", run.Main());
    }
    // For the first case this comes after the OK, so it also shows that the refused save left the
    // file byte for byte as it was.
    EXPECT_EQ(run.Settings(), ini.Bytes());
  }
}

TEST(Load, NoSettingsFileAtAll) {
  ToolRun run;
  // StartWithFile is called with no WriteFile before it, so the tool finds no setbench.ini in its
  // folder.
  ASSERT_TRUE(run.StartWithFile());
  Box box;
  ASSERT_TRUE(run.TakeBox("错误提示", &box));
  ASSERT_NE(run.WaitMain(), nullptr);
  EXPECT_EQ(run.PageWindow(kComm), nullptr);
  std::string text;
  ASSERT_TRUE(run.Save("错误提示", &text));
  EXPECT_FALSE(testkit::Exists(run.Dir() + "setbench.ini")) << "nothing made";
}

// The settings file the installation ships opens every page, and what its save writes opens
// and saves again to the same bytes (a stored form the load cannot read would show here).
TEST(Load, TheShippedSettingsOpenAndSaveStably) {
  std::string shipped = testkit::ReadFile(testkit::ProgramDir() + "setbench.ini");
  ASSERT_FALSE(shipped.empty());
  std::string saved;
  // Pass 0 opens the shipped file and keeps what the save wrote; pass 1 opens that result in a new
  // run and saves it again.
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass ? "the saved file" : "the shipped file");
    ToolRun run;
    run.WriteFile("setbench.ini", pass ? saved : shipped);
    ASSERT_TRUE(run.StartWithFile());
    ASSERT_NE(run.WaitMain(), nullptr);
    for (Page p : {kComm, kMerchant, kSystem, kFunction}) EXPECT_NE(run.PageWindow(p), nullptr) << "page " << p;
    std::string text;
    ASSERT_TRUE(run.Save("提示", &text));
    EXPECT_EQ(text, "参数设置成功！");
    // Only the second pass compares bytes, since the first save may put the shipped file into the
    // tool's own form. The comparison must come before saved is overwritten below.
    if (pass) EXPECT_EQ(run.Settings(), saved) << "a second save changes nothing";
    saved = run.Settings();
  }
}

// The diagnostic of the 29 terminal settings only logs, by name: the pages come all the same,
// and no log line holds a card track, a card password or a key.
TEST(Load, TheDiagnosticLogsNamesNeverValues) {
  ToolRun run;
  Ini ini = Ini::Default();
  // With PRT_DEV removed the diagnostic has something to report, and unlike the settings in
  // kFailCases its absence must not keep the pages away.
  ini.Set(T, "PRT_DEV", nullptr);
  ASSERT_TRUE(run.Start(ini));
  ASSERT_NE(run.WaitMain(), nullptr);
  EXPECT_NE(run.PageWindow(kSystem), nullptr);
  std::string text;
  ASSERT_TRUE(run.Save("提示", &text));
  EXPECT_EQ(text, "参数设置成功！");
  // Read after the save, so the lines written at start-up and those written by saving are both
  // searched.
  std::string log = run.Log();
  // These two finds also prove that the log was written and read; on an empty log the search for
  // secrets below would pass without showing anything.
  EXPECT_NE(log.find("ReadIntItem PRT_DEV error"), std::string::npos);
  EXPECT_NE(log.find("ReadConfig failed, nReturn = -1"), std::string::npos);
  for (const char* secret : {"0123456789ABCDEF0123456789ABCDEF", "FEDCBA9876543210FEDCBA9876543210",
                             "6222020200112233445=4912", "135790"})
    EXPECT_EQ(log.find(secret), std::string::npos) << secret;
}

}  // namespace
