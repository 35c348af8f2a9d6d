// The host's text rules: the switch search over the whole command line and the registration
// script's line format.
#include <gtest/gtest.h>

#include <string.h>

#include "HostSwitch.h"
#include "RegScript.h"

namespace {

TEST(HostSwitchTest, SearchesEveryDashOrSlashToTheEndOfTheLine) {
  struct {
    const char* cmd;
    HostSwitch want;
  } cases[] = {
      {"\"C:\\kivo\\hostkeep.exe\" /Service", HOST_SWITCH_SERVICE},
      {"\"C:\\kivo\\hostkeep.exe\" -SERVICE", HOST_SWITCH_SERVICE},
      {"\"C:\\kivo\\hostkeep.exe\" /regserver", HOST_SWITCH_REGSERVER},
      {"\"C:\\kivo\\hostkeep.exe\" -RegServer", HOST_SWITCH_REGSERVER},
      {"\"C:\\kivo\\hostkeep.exe\" /unregserver", HOST_SWITCH_UNREGSERVER},
      {"\"C:\\kivo\\hostkeep.exe\" -UnregServer", HOST_SWITCH_UNREGSERVER},
      // A dash in the folder name is only a candidate that matches nothing.
      {"\"C:\\kivo-1\\host-keep.exe\" /Service", HOST_SWITCH_SERVICE},
      {"C:\\a-b\\hostkeep.exe -regserver", HOST_SWITCH_REGSERVER},
      // The comparison runs to the very end of the line.
      {"\"C:\\kivo\\hostkeep.exe\" /Service extra", HOST_SWITCH_NONE},
      {"\"C:\\kivo\\hostkeep.exe\" /Service ", HOST_SWITCH_NONE},
      {"\"C:\\kivo\\hostkeep.exe\" /Services", HOST_SWITCH_NONE},
      {"\"C:\\kivo\\hostkeep.exe\" /Serv", HOST_SWITCH_NONE},
      // The last candidate wins when an earlier one matches nothing.
      {"\"C:\\kivo\\hostkeep.exe\" -x /RegServer", HOST_SWITCH_REGSERVER},
      {"\"C:\\kivo\\hostkeep.exe\" //Service", HOST_SWITCH_SERVICE},
      {"\"C:\\kivo\\hostkeep.exe\"", HOST_SWITCH_NONE},
      {"\"C:\\kivo\\hostkeep.exe\" Service", HOST_SWITCH_NONE},
      {"/", HOST_SWITCH_NONE},
      {"", HOST_SWITCH_NONE},
      {nullptr, HOST_SWITCH_NONE},
  };
  for (const auto& c : cases) EXPECT_EQ(FindHostSwitch(c.cmd), c.want) << (c.cmd ? c.cmd : "(null)");
}

TEST(RegScriptTest, ParsesKeysValuesAndKeptKeys) {
  const char text[] =
      "; the host's keys\r\n"
      "keep  AppID\r\n"
      "\r\n"
      "key   AppID\\{1234}  = service_project  \r\n"
      "key   AppID\\service_project.EXE\n"
      "value AppID\\service_project.EXE  AppID = {1234}";
  RegScriptEntry e[8];
  int bad = -1;
  ASSERT_EQ(ParseRegScript(text, strlen(text), e, 8, &bad), 4);
  EXPECT_EQ(bad, 0);
  EXPECT_EQ(e[0].kind, REG_SCRIPT_KEEP_KEY);
  EXPECT_STREQ(e[0].path, "AppID");
  EXPECT_EQ(e[1].kind, REG_SCRIPT_KEY);
  EXPECT_STREQ(e[1].path, "AppID\\{1234}");
  EXPECT_EQ(e[1].hasData, 1);
  EXPECT_STREQ(e[1].data, "service_project");
  EXPECT_EQ(e[2].kind, REG_SCRIPT_KEY);
  EXPECT_EQ(e[2].hasData, 0);
  EXPECT_EQ(e[3].kind, REG_SCRIPT_VALUE);
  EXPECT_STREQ(e[3].path, "AppID\\service_project.EXE");
  EXPECT_STREQ(e[3].name, "AppID");
  EXPECT_STREQ(e[3].data, "{1234}");
}

TEST(RegScriptTest, RefusesMalformedLinesWithTheirNumber) {
  const std::string longPath(300, 'k');
  struct {
    std::string text;
    int line;
  } cases[] = {
      {"keep AppID\r\nkeys AppID\\x\r\n", 2},           // unknown word
      {"key\r\n", 1},                                   // no path
      {"value AppID\\x name\r\n", 1},                   // a value without its text
      {"value AppID\\x\r\n", 1},                        // no value name
      {"keep AppID = text\r\n", 1},                     // a kept key carries no text
      {"key AppID\\x text\r\n", 1},                     // text without "="
      {"; c\r\nkey " + longPath + "\r\n", 2},           // a path over 255 characters
  };
  for (const auto& c : cases) {
    RegScriptEntry e[4];
    int bad = 0;
    EXPECT_EQ(ParseRegScript(c.text.data(), c.text.size(), e, 4, &bad), -1) << c.text;
    EXPECT_EQ(bad, c.line) << c.text;
  }
  RegScriptEntry one[1];
  int bad = 0;
  EXPECT_EQ(ParseRegScript("keep A\nkeep B\n", 14, one, 1, &bad), -1) << "more entries than room";
  EXPECT_EQ(bad, 2);
}

}  // namespace
