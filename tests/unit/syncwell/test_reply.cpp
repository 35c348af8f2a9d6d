// The agent's reply rules and report text, without a network: the raw checks, the member
// reads, the wait, the version compare, the open flag, the report's members and bounds, the
// system name and the package name rule.
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "ReplyCheck.h"
#include "StatusReport.h"
#include "Welo.h"
#include "ways.h"

namespace {

// Feeds fixed texts to the agent's reply checks and report builder and compares the results byte
// for byte. A reply is read in two ways: CheckStatusReply judges the raw text, and
// GetPropertyValueByJson parses it to take out one member. They do not accept the same texts,
// since upper-case booleans pass the first and fail the second. Report tests start from Fields(),
// change single fields and let Report() format them into 512 bytes.
const char kCanonical[] = "{\"frequency\":\"10\",\"isCheck\":false,\"isUpgrade\":false,\"url\":\"\",\"versionInfo\":\"\"}";

TEST(StatusReply, RawChecksInTheirOrder) {
  // From -2 on, the result names the first member that fails, in a fixed order: frequency,
  // isCheck, isUpgrade, url, versionInfo. The text cut after a key passes four members and so ends
  // at -6. The order inside the text is free, as the case with url in last place shows.
  struct {
    const char* name;
    const char* text;
    int result;
  } cases[] = {
      {"canonical", kCanonical, 0},
      {"upper-case booleans", "{\"frequency\":\"1\",\"isCheck\":TRUE,\"isUpgrade\":FALSE,\"url\":\"\",\"versionInfo\":\"\"}", 0},
      {"last member closes the object", "{\"frequency\":\"1\",\"isCheck\":true,\"isUpgrade\":true,\"versionInfo\":\"2\",\"url\":\"u\"}", 0},
      {"empty", "", -1},
      {"empty object", "{}", -1},
      {"leading blank", " {\"frequency\":\"10\"}", -1},
      {"not JSON", "<html>busy</html>", -2},
      {"frequency a number", "{\"frequency\":10,\"isCheck\":false,\"isUpgrade\":false,\"url\":\"\",\"versionInfo\":\"\"}", -2},
      {"blank after the colon", "{\"frequency\": \"10\",\"isCheck\":false,\"isUpgrade\":false,\"url\":\"\",\"versionInfo\":\"\"}", -2},
      {"isCheck a string", "{\"frequency\":\"1\",\"isCheck\":\"true\",\"isUpgrade\":false,\"url\":\"\",\"versionInfo\":\"\"}", -3},
      {"isUpgrade missing", "{\"frequency\":\"1\",\"isCheck\":false,\"url\":\"\",\"versionInfo\":\"\"}", -4},
      {"comma in the url", "{\"frequency\":\"1\",\"isCheck\":false,\"isUpgrade\":true,\"url\":\"http://h/a,b.zip\",\"versionInfo\":\"2\"}", -5},
      {"versionInfo a number", "{\"frequency\":\"1\",\"isCheck\":false,\"isUpgrade\":true,\"url\":\"u\",\"versionInfo\":2.0}", -6},
      {"cut after a key", "{\"frequency\":\"1\",\"isCheck\":false,\"isUpgrade\":false,\"url\":\"\",\"versionInfo", -6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CheckStatusReply(c.text), c.result);
  }
}

TEST(StatusReply, MemberReadsByTheParser) {
  char v[100];
  ASSERT_EQ(GetPropertyValueByJson(kCanonical, "frequency", v, sizeof v), 0);
  EXPECT_STREQ(v, "10");
  ASSERT_EQ(GetPropertyValueByJson(kCanonical, "isCheck", v, sizeof v), 0);
  EXPECT_STREQ(v, "false");
  ASSERT_EQ(GetPropertyValueByJson("{\"isUpgrade\":true}", "isUpgrade", v, sizeof v), 0);
  EXPECT_STREQ(v, "true");
  ASSERT_EQ(GetPropertyValueByJson("{\"isUpgrade\":1}", "isUpgrade", v, sizeof v), 0);
  EXPECT_STREQ(v, "false") << "only JSON true is true";

  strcpy(v, "kept");
  const char* upper = "{\"frequency\":\"1\",\"isCheck\":TRUE,\"isUpgrade\":FALSE,\"url\":\"\",\"versionInfo\":\"\"}";
  EXPECT_EQ(GetPropertyValueByJson(upper, "frequency", v, sizeof v), -1) << "TRUE is no JSON: nothing reads";
  EXPECT_EQ(GetPropertyValueByJson("{}", "frequency", v, sizeof v), -1);
  EXPECT_EQ(GetPropertyValueByJson("{\"url\":\"x\"}", "frequency", v, sizeof v), -1);
  EXPECT_EQ(GetPropertyValueByJson("{\"frequency\":10}", "frequency", v, sizeof v), -1);
  std::string exact = "{\"url\":\"" + std::string(99, 'u') + "\"}";
  // The 100 bytes of v take 99 characters and the terminator, so this is the longest value that
  // fits.
  EXPECT_EQ(GetPropertyValueByJson(exact.c_str(), "url", v, sizeof v), 0);
  EXPECT_EQ(strlen(v), 99u);
  std::string over = "{\"url\":\"" + std::string(100, 'u') + "\"}";
  EXPECT_EQ(GetPropertyValueByJson(over.c_str(), "url", v, sizeof v), -1) << "the value and its terminator must fit";
  // v still holds the 99 characters of the read before. The opening of the object up to the value
  // is 8 characters long, hence the offset.
  EXPECT_STREQ(v, exact.substr(8, 99).c_str()) << "untouched";
}

TEST(StatusReply, WaitAndVersionOrder) {
  EXPECT_EQ(WaitSecondsOf("10"), 600);
  EXPECT_EQ(WaitSecondsOf("0"), 0);
  EXPECT_EQ(WaitSecondsOf(""), 0);
  EXPECT_EQ(WaitSecondsOf("abc"), 0);
  // Leading digits count as minutes and the rest is ignored: 5 times 60 is 300. Text without
  // leading digits gives 0.
  EXPECT_EQ(WaitSecondsOf("5min"), 300);
  // The product is 5999999940, while an int ends at 2147483647, so the result needs a wider type.
  EXPECT_EQ(WaitSecondsOf("99999999"), 99999999LL * 60) << "eight digits times 60 is past an int";

  // Versions compare as text, not as numbers: 1.10 and 1.9 first differ at 1 against 9, so 1.10 is
  // not newer. A difference must lie within the shorter text, so neither 1.9.1 over 1.9 nor 2.0
  // over nothing counts. Bytes compare unsigned: 0xb0 is 176, above z at 122, but would be
  // negative as a signed char.
  struct {
    const char* offered;
    const char* will;
    bool newer;
  } cases[] = {{"2.0", "1.9", true}, {"2.0", "2.0", false}, {"1.10", "1.9", false}, {"2.0", "", false},
               {"1.9.1", "1.9", false}, {"\xb0", "z", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.offered) + " over " + c.will);
    EXPECT_EQ(NewerThan(c.offered, c.will), c.newer);
  }
}

TEST(StatusReport, OpenFlagValues) {
  // The leading number decides: 1x reads as 1 and abc as 0, while a number other than 0 or 1 gives
  // KIVO_STATUS_NONE. Empty text gives that too and is not taken for 0.
  struct {
    const char* text;
    int value;
  } cases[] = {{"1", 1}, {"0", 0}, {"", KIVO_STATUS_NONE}, {"abc", 0}, {"2", KIVO_STATUS_NONE},
               {"-1", KIVO_STATUS_NONE}, {"1x", 1}, {"10", KIVO_STATUS_NONE}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(KivoStatusOf(c.text), c.value);
  }
}

// A report with the usual fields and the given changes.
std::string Report(StatusReportFields f) {
  char out[512];
  int n = FormatStatusReport(f, out, sizeof out);
  // The result is the length without the terminator.
  EXPECT_EQ(n, (int)strlen(out));
  return out;
}

StatusReportFields Fields() {
  // The values go by position. The null is downloadVersion and leaves that member out, whereas an
  // empty string there writes the member with an empty value. KIVO_STATUS_NONE and the empty code
  // and message leave theirs out as well.
  StatusReportFields f = {"898440100000001", "12345678", "1.4", nullptr, 1, KIVO_STATUS_NONE, "", "", "win7 7601 Service Pack 1"};
  return f;
}

TEST(StatusReport, MembersInOrderAndOnlyWhenDue) {
  StatusReportFields f = Fields();
  EXPECT_EQ(Report(f), "{\"merchantNo\":\"898440100000001\",\"terminalNo\":\"12345678\",\"version\":\"1.4\","
                       "\"weloStatus\":\"1\",\"osVersion\":\"win7 7601 Service Pack 1\"}");
  f.downloadVersion = "1.5";
  // A status of -1 is reported as 2, while 1 and 0 go out unchanged.
  f.status = -1;
  f.kivoStatus = 1;
  f.code = "00";
  // The expected text spells these four characters as UTF-8 bytes, three for each.
  f.message = "交易成功";
  f.osVersion = "";
  EXPECT_EQ(Report(f), "{\"merchantNo\":\"898440100000001\",\"terminalNo\":\"12345678\",\"version\":\"1.4\","
                       "\"downloadVersion\":\"1.5\",\"weloStatus\":\"2\",\"kivoStatus\":\"1\",\"responseCode\":\"00\","
                       "\"responseMsg\":\"\xe4\xba\xa4\xe6\x98\x93\xe6\x88\x90\xe5\x8a\x9f\"}");
  f = Fields();
  f.status = 0;
  f.kivoStatus = 0;
  // A leading blank counts as no value, so both the code and the message are left out although
  // neither is empty.
  f.code = " 0";
  f.message = " blank first";
  f.downloadVersion = "";
  EXPECT_EQ(Report(f), "{\"merchantNo\":\"898440100000001\",\"terminalNo\":\"12345678\",\"version\":\"1.4\","
                       "\"downloadVersion\":\"\",\"weloStatus\":\"0\",\"kivoStatus\":\"0\","
                       "\"osVersion\":\"win7 7601 Service Pack 1\"}");
}

TEST(StatusReport, AMessageEndsAtFortyBytesAndTheReportStaysInItsBuffer) {
  StatusReportFields f = Fields();
  char held[41];
  memset(held, 0, sizeof held);
  memcpy(held, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd", 40);  // no terminator within 40
  f.message = held;
  std::string r = Report(f);
  EXPECT_NE(r.find("\"responseMsg\":\"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd\""), std::string::npos);

  // 40 characters become 240. With the 180 of the system name the report would need 541
  // characters, too many for 512 bytes; without that member it needs 346 and fits.
  std::string control(40, '\x01');  // each escapes to six characters
  f.message = control.c_str();
  std::string longOs(180, 'S');
  f.osVersion = longOs.c_str();
  r = Report(f);
  EXPECT_LE(r.size(), 511u);
  EXPECT_EQ(r.find("osVersion"), std::string::npos) << "dropped first";
  EXPECT_NE(r.find("responseMsg"), std::string::npos);
  std::string longVersion(300, 'v');
  f.version = longVersion.c_str();
  f.downloadVersion = longVersion.c_str();
  char small[512];
  // The two versions alone take 600 characters and neither is an optional part to drop, so the
  // result is 0.
  EXPECT_EQ(FormatStatusReport(f, small, sizeof small), 0) << "no report rather than a cut one";
}

TEST(StatusReport, SystemNames) {
  struct {
    unsigned major, minor;
    const char* name;
  } cases[] = {{4, 0, "win95"},   {4, 1, "win98"},  {4, 9, "win_me"}, {3, 51, "win_Nt_3_5"}, {5, 0, "win2000"},
               {5, 1, "win_xp"},  {5, 2, "win2003"}, {6, 0, "vista"}, {6, 1, "win7"},        {6, 2, "win6.2"},
               {10, 0, "win10.0"}};
  // A pair without a name of its own falls back to win with both numbers, as 6.2 and 10.0 show.
  for (const auto& c : cases) {
    char out[32];
    OsVersionName(c.major, c.minor, out, sizeof out);
    EXPECT_STREQ(out, c.name);
  }
  char text[192];
  GetOsVersionText(text, sizeof text);
  EXPECT_EQ(std::string(text).substr(0, 3), "win");
  EXPECT_NE(strchr(text, ' '), nullptr);
}

TEST(Package, LocalNamesAreBareZipNames) {
  // The extension matches in either case but needs a name before it, so .zip alone fails. Two dots
  // in a row are refused even inside a name, where they are no step up, and so are a backslash, a
  // colon, a blank and a character outside ASCII.
  struct {
    const char* name;
    bool ok;
  } cases[] = {{"kivo_2.0.zip", true}, {"A-1.ZIP", true},   {"..\\x.zip", false}, {"a\\b.zip", false},
               {"c:x.zip", false},     {"a..b.zip", false}, {"pkg.exe", false},   {".zip", false},
               {"", false},            {"a b.zip", false},  {"包.zip", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PackageNameOk(c.name), c.ok);
  }
}

}  // namespace
