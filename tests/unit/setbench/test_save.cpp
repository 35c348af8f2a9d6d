// What "确认" writes: each key in its stored form, edits as shown, rows by their state, the
// printer name made first when missing; and every refusal, found before the first write, with
// its box and the file left byte for byte as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testkit.h"
#include "toolkit.h"

using namespace toolkit;

namespace {

const char T[] = "TERMINF";

const char* const kSections[] = {"IDC_CONSUME", "IDC_BALANCE", "IDC_SIGN_IN", "IDC_SIGN_OUT", "IDC_REPRINT",
                                 "IDC_SETTLE", "IDC_TRACE", "IDC_SUM", "IDC_SETTLE_PRINT", "IDC_UNDO",
                                 "IDC_REFUND", "IDC_RECHARGE", "IDC_SELF_CHECKING", "IDC_MANAGEMENT",
                                 "IDC_EXCHANGE", "IDC_PREAUTH", "IDC_PREAUTH_END_CANCEL", "IDC_PREAUTH_CANCEL",
                                 "IDC_PREAUTH_END_NOTICE"};
const char* const kTitles[] = {"消费", "查余", "签到", "签退", "重打印", "结算", "查流水", "当日合计",
                               "印结算单", "撤销", "退货", "参数配置", "自检", "管理", "上传明细"};

// What a save of the untouched default fixture writes.
std::vector<Written> DefaultWrites() {
  std::vector<Written> w = {
      {T, "HOST_IP", "10.1.2.3"},       {T, "HOST_PORT", "8080"},        {T, "MESSAGE_TYPE", "2"},
      {T, "PIN_COM", "3"},              {T, "TPDU", "6000030000"},       {T, "MCHT_ID", "123456789012345"},
      {T, "TERM_ID", "12345678"},       {T, "MCHT_NAME", "测试药房"},    {T, "MCHT_E_NAME", "TEST SHOP"},
      {T, "giPrintMode", "2"},          {T, "BALANCEVIEW", "1"},         {T, "giPrintMIS", "1"},
      {T, "gbPing", "0"},               {"IDC_SENDWAY", "SENDWAYFLG", "2"}, {T, "giNeedActiveDlg", "1"},
      {T, "giPrintCOM", "2"},           {T, "giPrintLPT", "1"},          {T, "giPrintNameUSB", "NoSuchPrinter"},
      {T, "giCloseMode", "2"},          {T, "giSetCurrentWindowFocus", "1"}, {T, "giRunMode", "1"},
      {T, "PIN_TYPE", "0"},             {T, "MK_INDEX", "1"},            {T, "PIN_INDEX", "2"},
      {T, "MAC_INDEX", "3"},            {T, "ENCRYPTION_METHOD_USED", "6"}, {"IDC_REFUND", "ENABLE", "1"},
      {T, "RefundMaxAmt", "100000"},    {T, "LOG_LEVEL", "DEBUG"},       {T, "PAPER", "2"},
      {T, "NEED_CARD_DLG", "1"},        {T, "NEED_CONFIRMCARD_DLG", "0"},
  };
  for (int i = 0; i < 19; ++i) {
    std::string n = std::to_string(i + 1);
    w.push_back({kSections[i], "VISIABLE", i < 15 ? "1" : "0"});
    if (i >= 15) continue;
    std::string title = kTitles[i];
    w.push_back({kSections[i], "POSITION_ID", n});
    w.push_back({kSections[i], "TITLE", title.size() < 8 ? " " + title : title});
    w.push_back({kSections[i], "FUNCTION_ID", n});
  }
  return w;
}

void ExpectValues(const std::string& file, const std::vector<Written>& expected) {
  for (const Written& w : expected) {
    bool found = false;
    EXPECT_EQ(Value(file, w.section, w.key, &found), w.value) << "[" << w.section << "] " << w.key;
    EXPECT_TRUE(found) << "[" << w.section << "] " << w.key;
  }
}

TEST(Save, AnUntouchedSaveWritesEachKeysStoredForm) {
  ToolRun run;
  ASSERT_TRUE(run.Start(Ini::Default()));
  ASSERT_NE(run.WaitMain(), nullptr);
  std::string before = run.Settings();
  ASSERT_TRUE(uidriver::PressButton(uidriver::Control(run.Main(), 1001)));
  run.ShotDialog("saved", "提示");
  Box box;
  ASSERT_TRUE(run.TakeBox("提示", &box));
  EXPECT_EQ(box.text, "参数设置成功！");
  std::string after = run.Settings();
  EXPECT_EQ(DiffExceptWritten(before, after, DefaultWrites()), "");
  ExpectValues(after, DefaultWrites());
  EXPECT_NE(after.find("\r\nTITLE= 消费\r\n"), std::string::npos) << "a short title keeps its blank";
  EXPECT_NE(after.find("\r\nTITLE=当日合计 \r\n"), std::string::npos) << "8 bytes: as shown, padded in place";
  EXPECT_EQ(Value(after, "IDC_CONSUME", "BUTTON_ID"), "1000") << "never written";
  EXPECT_TRUE(uidriver::IsVisible(run.Main())) << "the tool stays open";
}

// Stored values a list shows otherwise are written in the shown form; a list that shows no
// selection keeps its stored value (a "-1" would stop the tool's next start).
TEST(Save, ValuesAListCannotShow) {
  ToolRun run;
  Ini ini = Ini::Default();
  ini.Set(T, "PIN_TYPE", "2").Set(T, "PAPER", "3").Set(T, "ENCRYPTION_METHOD_USED", "1").Set(T, "LOG_LEVEL", "E");
  ini.Set(T, "HOST_PORT", "80ab").Set(T, "MESSAGE_TYPE", "5").Set(T, "PIN_COM", "0").Set(T, "giPrintMode", "4");
  ini.Set(T, "giCloseMode", "0").Set(T, "BALANCEVIEW", "7").Set("IDC_REFUND", "ENABLE", "9");
  ASSERT_TRUE(run.Start(ini));
  ASSERT_NE(run.WaitMain(), nullptr);
  ASSERT_TRUE(run.Save("提示", nullptr));
  std::string after = run.Settings();
  ExpectValues(after, {{T, "PIN_TYPE", "1"}, {T, "PAPER", "2"}, {T, "LOG_LEVEL", "ERROR"}, {T, "HOST_PORT", "80"},
                       {T, "ENCRYPTION_METHOD_USED", "1"}, {T, "MESSAGE_TYPE", "5"}, {T, "PIN_COM", "0"},
                       {T, "giPrintMode", "4"}, {T, "giCloseMode", "0"}, {T, "BALANCEVIEW", "7"},
                       {"IDC_REFUND", "ENABLE", "9"}});
  // A missing log level shows, and is saved as, FATAL; the key goes in before the next header.
  ToolRun second;
  ASSERT_TRUE(second.Start(Ini::Default().Set(T, "LOG_LEVEL", nullptr)));
  ASSERT_NE(second.WaitMain(), nullptr);
  ASSERT_TRUE(second.Save("提示", nullptr));
  EXPECT_EQ(Value(second.Settings(), T, "LOG_LEVEL"), "FATAL") << second.Settings();
}

TEST(Save, EditsRowsAndThePreAuthorisationSections) {
  ToolRun run;
  ASSERT_TRUE(run.Start(Ini::Default()));
  ASSERT_NE(run.WaitMain(), nullptr);
  HWND port = run.Field(kComm, 1002);
  ASSERT_TRUE(SendMessageTimeoutA(port, EM_SETSEL, 0, -1, SMTO_ABORTIFHUNG, 2000, nullptr));
  ASSERT_TRUE(uidriver::Type(port, "9"));
  ASSERT_TRUE(uidriver::WaitText(port, "9", kSettle));
  ASSERT_TRUE(run.SelectTab(kFunction));
  HWND title = run.Field(kFunction, 1047);  // IDC_CONSUME
  ASSERT_TRUE(SendMessageTimeoutA(title, WM_SETTEXT, 0, (LPARAM) "购物", SMTO_ABORTIFHUNG, 2000, nullptr));
  ASSERT_TRUE(uidriver::Click(run.Field(kFunction, 1019)));  // IDC_SUM off
  ASSERT_TRUE(uidriver::WaitUntil([&] { return !uidriver::IsEnabled(run.Field(kFunction, 1036)); }, kSettle));
  ASSERT_TRUE(uidriver::Click(run.Field(kFunction, 1024)));  // IDC_PREAUTH on, position 16
  ASSERT_TRUE(uidriver::WaitUntil([&] { return uidriver::IsEnabled(run.Field(kFunction, 2)); }, kSettle));
  std::string before = run.Settings();
  ASSERT_TRUE(run.Save("提示", nullptr));
  std::string after = run.Settings();
  EXPECT_NE(after.find("\r\nHOST_PORT=9   \r\n"), std::string::npos) << "in place, three blanks after the 9";
  std::vector<Written> w;
  for (const Written& x : DefaultWrites())
    if (x.section != "IDC_SUM" || x.key == "VISIABLE") w.push_back(x);
  for (Written& x : w) {
    if (x.key == "HOST_PORT") x.value = "9";
    if (x.section == "IDC_CONSUME" && x.key == "TITLE") x.value = " 购物";
    if (x.section == "IDC_SUM" && x.key == "VISIABLE") x.value = "0";
    if (x.section == "IDC_PREAUTH" && x.key == "VISIABLE") x.value = "1";
  }
  w.push_back({"IDC_PREAUTH", "POSITION_ID", "16"});
  w.push_back({"IDC_PREAUTH", "TITLE", " 预授权"});
  w.push_back({"IDC_PREAUTH", "FUNCTION_ID", "16"});
  EXPECT_EQ(DiffExceptWritten(before, after, w), "");
  ExpectValues(after, w);
  ExpectValues(after, {{"IDC_SUM", "POSITION_ID", "8"}, {"IDC_SUM", "TITLE", " 当日合计"}, {"IDC_SUM", "FUNCTION_ID", "8"}});
}

// SetCfgItem cannot add a key to the last section: a missing printer name is made with the
// profile write just before it is set, in a middle and in a last TERMINF. The profile write
// rewrites the whole file under Wine, so only keys are compared.
TEST(Save, AMissingPrinterNameIsMadeFirst) {
  for (bool last : {false, true}) {
    SCOPED_TRACE(last ? "TERMINF last" : "TERMINF first");
    ToolRun run;
    Ini ini = Ini::Default().Set(T, "giPrintNameUSB", nullptr).Set(T, "giPrintMode", "3");
    if (last) ini.MoveSectionToEnd(T);
    ASSERT_TRUE(run.Start(ini));
    ASSERT_NE(run.WaitMain(), nullptr);
    HWND printer = run.Field(kSystem, 1029);
    ASSERT_TRUE(SendMessageTimeoutA(printer, WM_SETTEXT, 0, (LPARAM) "Office PA", SMTO_ABORTIFHUNG, 2000, nullptr));
    ASSERT_TRUE(run.Save("提示", nullptr));
    std::string after = run.Settings();
    ExpectValues(after, {{T, "giPrintNameUSB", "Office PA"}, {T, "giPrintMode", "3"}, {T, "NEED_CONFIRMCARD_DLG", "0"},
                         {"IDC_CONSUME", "TITLE", " 消费"}, {"IDC_MANAGEMENT", "FUNCTION_ID", "14"}});
  }
}

struct Refusal {
  const char* what;
  std::vector<std::pair<std::string, std::pair<std::string, const char*>>> changes;  // section, key, value
  const char* warning;  // the function table's own box ("警告"), or null
  const char* message;
  const char* title;
};

const char kIllegal[] = "开通功能：设置按钮的”位置”值非法!";
const char kTwice[] = "开通功能：按钮的“位置”值重复";
const char kNoKey[] = "开通功能：按钮的“按键”值不能为空";
const char kKeyTwice[] = "配置文件中按钮的“按键”值重复";
const char kFunctionFailed[] = "开通功能设置失败（返回-1）";

const std::string kLongName(300, 'N');

const std::vector<Refusal> kRefusals = {
    {"an empty position", {{"IDC_CONSUME", {"POSITION_ID", ""}}}, kIllegal, kFunctionFailed, "功能管理"},
    {"position 1a", {{"IDC_BALANCE", {"POSITION_ID", "1a"}}}, kIllegal, kFunctionFailed, "功能管理"},
    {"position 0", {{"IDC_SIGN_IN", {"POSITION_ID", "0"}}}, kIllegal, kFunctionFailed, "功能管理"},
    {"position 16 of a front-end row", {{"IDC_MANAGEMENT", {"POSITION_ID", "16"}}}, kIllegal, kFunctionFailed, "功能管理"},
    {"positions 3 and 03", {{"IDC_REPRINT", {"POSITION_ID", "03"}}}, kTwice, kFunctionFailed, "功能管理"},
    {"positions 7 and 7", {{"IDC_SUM", {"POSITION_ID", "7"}}}, kTwice, kFunctionFailed, "功能管理"},
    {"an empty key", {{"IDC_UNDO", {"FUNCTION_ID", ""}}}, kNoKey, kFunctionFailed, "功能管理"},
    {"a key twice", {{"IDC_REFUND", {"FUNCTION_ID", "1"}}}, kKeyTwice, kFunctionFailed, "功能管理"},
    {"VISIABLE missing from the last section", {{"IDC_PREAUTH_END_NOTICE", {"VISIABLE", nullptr}}}, nullptr,
     kFunctionFailed, "功能管理"},
    {"a merchant name too long for a line", {{T, {"MCHT_NAME", kLongName.c_str()}}}, nullptr,
     "商户参数设置失败（返回-6）", "商户管理"},
    {"a key missing from the last section", {{T, {"NEED_CONFIRMCARD_DLG", nullptr}}}, nullptr,
     "系统参数设置失败（返回-19）", "系统管理"},
};

TEST(Save, RefusalsComeBeforeAnyWrite) {
  for (const Refusal& r : kRefusals) {
    SCOPED_TRACE(r.what);
    ToolRun run;
    Ini ini = Ini::Default();
    for (const auto& c : r.changes) ini.Set(c.first, c.second.first, c.second.second);
    if (std::string(r.what) == "a key missing from the last section") ini.MoveSectionToEnd(T);
    ASSERT_TRUE(run.Start(ini));
    ASSERT_NE(run.WaitMain(), nullptr);
    ASSERT_TRUE(uidriver::PressButton(uidriver::Control(run.Main(), 1001)));
    Box box;
    if (r.warning) {
      if (&r == &kRefusals[0]) run.ShotDialog("warning", "警告");
      ASSERT_TRUE(run.TakeBox("警告", &box));
      EXPECT_EQ(box.text, r.warning);
    }
    if (&r == &kRefusals[0]) run.ShotDialog("refused", r.title);
    ASSERT_TRUE(run.TakeBox(r.title, &box));
    EXPECT_EQ(box.text, r.message);
    EXPECT_TRUE(run.Settings() == ini.Bytes()) << "nothing written";
    EXPECT_NE(run.Log().find(r.message), std::string::npos);
  }
}

// A file the tool cannot write (held by a reader that shares no writing; as root Wine does not
// enforce the read-only attribute): the first page's box, the file as it was.
TEST(Save, AnUnwritableFile) {
  ToolRun run;
  ASSERT_TRUE(run.Start(Ini::Default()));
  ASSERT_NE(run.WaitMain(), nullptr);
  std::string before = run.Settings();
  HANDLE holder = CreateFileA((run.Dir() + "setbench.ini").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  std::string text;
  EXPECT_TRUE(run.Save("通讯管理", &text));
  EXPECT_EQ(text, "通讯参数设置失败（返回-2）");
  CloseHandle(holder);
  EXPECT_EQ(run.Settings(), before);
}

}  // namespace
