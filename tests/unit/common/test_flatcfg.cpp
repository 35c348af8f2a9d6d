// Flat key files: LoadCfgTable and GetCfgValue over one CR LF file.
#include <gtest/gtest.h>

#include <string>

#include "FlatCfg.h"
#include "testkit.h"

namespace {

const std::string kFlat = testkit::Lines({
    "; comment line",
    "",
    "  NAME = value one  ; note",
    "PORT 5000",
    "EMPTY= ;nothing",
    "BARE",
    "DUP=1",
    "DUP=2",
    ("LONG=" + std::string(200, 'v')).c_str(),
});

TEST(FlatCfg, GetCfgValue) {
  const std::string dir = testkit::ScratchDir();
  const std::string path = dir + "flat.dat";
  ASSERT_TRUE(testkit::WriteFile(path, kFlat));
  struct {
    const char* key;
    int rc;
    const char* value;
  } cases[] = {
      {"PORT", 0, "5000"},         // its line end dropped
      {"NAME", 0, "value on"},     // a commented line has no line end: its last character goes
      {"EMPTY", -2, ""},
      {"BARE", -3, "keep"},        // nothing after the name: not a line of that name
      {"DUP", 0, "1"},
      {"NOPE", -3, "keep"},
  };
  for (auto& c : cases) {
    char out[256] = "keep";
    EXPECT_EQ(GetCfgValue(path.c_str(), c.key, out), c.rc) << c.key;
    EXPECT_STREQ(out, c.value) << c.key;
  }
  char small[4] = "abc";
  EXPECT_EQ(GetCfgValueN(path.c_str(), "PORT", small, sizeof small), -4);
  EXPECT_STREQ(small, "abc");
  char out[256];
  EXPECT_EQ(GetCfgValue(nullptr, "PORT", out), -11);
  EXPECT_EQ(GetCfgValue((dir + "none.dat").c_str(), "PORT", out), -1002);  // ENOENT
}

TEST(FlatCfg, LoadCfgTable) {
  const std::string dir = testkit::ScratchDir();
  const std::string path = dir + "flat.dat";
  ASSERT_TRUE(testkit::WriteFile(path, kFlat));
  CfgTableEntry table[] = {{"NAME", ""}, {"PORT", ""}, {"DUP", ""}, {"LONG", ""}, {nullptr, ""}};
  EXPECT_EQ(LoadCfgTable(path.c_str(), table, 0), 0);
  EXPECT_STREQ(table[0].value, "value one");
  EXPECT_STREQ(table[1].value, "5000\n");
  EXPECT_STREQ(table[2].value, "2\n");  // the last line of a name wins
  EXPECT_EQ(std::string(table[3].value), std::string(127, 'v'));

  CfgTableEntry one[] = {{"DUP", ""}, {"PORT", ""}, {nullptr, ""}};
  EXPECT_EQ(LoadCfgTable(path.c_str(), one, 1), 0);
  EXPECT_STREQ(one[0].value, "1\n");  // single: the first line ends the call
  EXPECT_STREQ(one[1].value, "");     // and only the first entry is looked for

  CfgTableEntry absent[] = {{"NOPE", "x"}, {"PORT", ""}, {nullptr, ""}};
  EXPECT_EQ(LoadCfgTable(path.c_str(), absent, 1), -10);
  EXPECT_STREQ(absent[1].value, "");

  CfgTableEntry empty[] = {{"EMPTY", "x"}, {nullptr, ""}};
  EXPECT_EQ(LoadCfgTable(path.c_str(), empty, 0), -2);
  EXPECT_STREQ(empty[0].value, "");

  EXPECT_EQ(LoadCfgTable(nullptr, table, 0), -11);
  EXPECT_EQ(LoadCfgTable((dir + "none.dat").c_str(), table, 0), -1002);
}

}  // namespace
