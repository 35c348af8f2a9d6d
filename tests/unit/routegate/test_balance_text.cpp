// The balance dialog's figures: the per-category list of a balance answer into twelve digits of
// fen per category, and the eight texts the dialog shows.
#include <gtest/gtest.h>
#include <windows.h>

#include <stdio.h>

#include <string>
#include <vector>

#include "BalanceText.h"
#include "Paths.h"
#include "rglayout.h"
#include "testkit.h"

using namespace rglayout;

namespace {

// SetUp gives the code under test its own settings file and log folder, so Log reads what these
// calls wrote. The tests work at two levels: Split calls cJsonSplit46 on a bare list, and Texts
// passes a whole answer record to BuildBalanceTexts.
class BalanceText : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string dir = testkit::ScratchDir();
    CreateDirectoryA((dir + "log").c_str(), NULL);
    snprintf(gsPOSINI, sizeof gsPOSINI, "%ssetbench.ini", dir.c_str());
    testkit::WriteFile(gsPOSINI, "[TERMINF]\r\nLOG_LEVEL=DEBUG\r\nLOG_FILE_NAME=rgtext\r\nDUMP_FILE_NAME=rgtextd\r\n");
    // The name joins LOG_FILE_NAME from the settings above with today's date.
    log_ = dir + "log\\rgtext_" + testkit::Today() + ".txt";
  }
  std::string Log() { return testkit::ReadFile(log_); }
  std::string log_;
};

struct Item {
  std::string code, amount;
};

// A size above 1 means something follows the opening bracket, so the comma goes before every item
// but the first. Codes and amounts are inserted unescaped and must not contain quotes or
// backslashes.
std::string Items(const std::vector<Item>& items) {
  std::string s = "[";
  for (const Item& i : items)
    s += (s.size() > 1 ? "," : "") + std::string("{\"SortCode\":\"") + i.code + "\",\"SortAmt\":\"" + i.amount + "\"}";
  return s + "]";
}

std::vector<Item> Six(const char* d01, const char* d02, const char* d03, const char* d04, const char* d05,
                      const char* d06) {
  return {{"D01", d01}, {"D02", d02}, {"D03", d03}, {"D04", d04}, {"D05", d05}, {"D06", d06}};
}

// A marker that no amount produces: a slot still holding it was left alone, which a slot of zeros
// would not show.
const char kKept[] = "kept";

// cJsonSplit46 over buffers that start as "kept"; the result and the six buffers.
int Split(const std::string& json, std::vector<std::string>* out) {
  char buf[BALANCE_CATEGORIES][BALANCE_FEN_BUF];
  char* slots[BALANCE_CATEGORIES];
  for (int i = 0; i < BALANCE_CATEGORIES; ++i) {
    snprintf(buf[i], sizeof buf[i], "%s", kKept);
    slots[i] = buf[i];
  }
  int rc = cJsonSplit46(json.c_str(), slots);
  out->assign(buf, buf + BALANCE_CATEGORIES);
  return rc;
}

TEST_F(BalanceText, CategoryListTable) {
  const std::string k = kKept;
  // Amounts are yuan turned into fen and padded to twelve characters: "12.3" becomes 1230 and then
  // 000000001230. 9999999999.99 gives twelve nines, the largest that fits; 10000000000 would need
  // thirteen digits and leaves its slot alone. A minus sign takes one of the twelve places, as in
  // -00000000500.
  struct Case {
    const char* what;
    std::string json;
    int rc;
    // Slots follow the codes D01 to D06, not the order of the items. An object, or an array
    // without exactly six items, returns -1, while text that cannot be parsed returns 0; neither
    // touches a slot. The rows about skipped items therefore still hold six elements, to get past
    // the count.
    std::vector<std::string> out;
  } cases[] = {
      {"six items", Items(Six("12.3", "5", "0", "100.25", "0.01", "99999999.99")), 0,
       {"000000001230", "000000000500", "000000000000", "000000010025", "000000000001", "009999999999"}},
      {"any order, the code's first three characters",
       Items({{"D06", "6"}, {"D05x", "5"}, {"D04", "4"}, {"D03", "3"}, {"D02", "2"}, {"D01", "1"}}), 0,
       {"000000000100", "000000000200", "000000000300", "000000000400", "000000000500", "000000000600"}},
      {"five items", Items({{"D01", "1"}, {"D02", "2"}, {"D03", "3"}, {"D04", "4"}, {"D05", "5"}}), -1,
       {k, k, k, k, k, k}},
      {"seven items", "[" + Items(Six("1", "2", "3", "4", "5", "6")).substr(1, std::string::npos).insert(0, "{},"),
       -1, {k, k, k, k, k, k}},
      {"an object, not an array", "{\"SortCode\":\"D01\",\"SortAmt\":\"1\"}", -1, {k, k, k, k, k, k}},
      {"not JSON", "D01=1.00", 0, {k, k, k, k, k, k}},
      {"empty", "", 0, {k, k, k, k, k, k}},
      {"unknown codes skipped", Items({{"D07", "7"}, {"d01", "1"}, {"D0", "0"}, {"D02", "2"}, {"X01", "1"}, {"", "1"}}),
       0, {k, "000000000200", k, k, k, k}},
      {"items without both strings skipped",
       "[{\"SortCode\":\"D01\"},{\"SortAmt\":\"2\"},{\"SortCode\":\"D03\",\"SortAmt\":3},"
       "{\"SortCode\":4,\"SortAmt\":\"4\"},5,{\"SortCode\":\"D06\",\"SortAmt\":\"6\"}]",
       0, {k, k, k, k, k, "000000000600"}},
      {"a repeated code keeps the later amount",
       Items({{"D01", "1"}, {"D01", "2"}, {"D02", "3"}, {"D03", "4"}, {"D04", "5"}, {"D05", "6"}}), 0,
       {"000000000200", "000000000300", "000000000400", "000000000500", "000000000600", k}},
      {"amounts that do not fit are refused",
       Items(Six("1e300", "nan", "inf", "10000000000", "9999999999.99", "-5")), 0,
       {k, k, k, k, "999999999999", "-00000000500"}},
      {"text that is no number reads as 0", Items(Six("abc", "", "12abc", " 7", "1,5", "0.5e1")), 0,
       {"000000000000", "000000000000", "000000001200", "000000000700", "000000000100", "000000000500"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> out;
    EXPECT_EQ(Split(c.json, &out), c.rc);
    EXPECT_EQ(out, c.out);
  }
  // The log gathers the lines of the whole table, so it is read once after the loop.
  const std::string log = Log();
  EXPECT_NE(log.find("cJsonSplit46 46: = [D01=1.00]"), std::string::npos) << "the reader's error position";
  EXPECT_NE(log.find("[1e300]"), std::string::npos) << "a refused amount is logged";
}

// A balance answer: drug and non-drug balances in field 54, the credit in field 61.
Bytes BalanceAnswer(const std::string& list) {
  Bytes dyn(kDynSize);
  dyn.Put(kD039, "00").Put(kD054, "01000012345000000055").Put(kD061, "0100000000987654");
  dyn.PutInt(kDLen046, (int)list.size()).Put(kD046, list);
  return dyn;
}

std::vector<std::string> Texts(const Bytes& dyn, int* rc) {
  char texts[BALANCE_TEXTS][BALANCE_TEXT_BUF];
  // The '#' fill holds no zero byte, so a text is terminated only if BuildBalanceTexts did it.
  // After a failure the buffers may still be unterminated, and they are not turned into strings.
  memset(texts, '#', sizeof texts);
  *rc = BuildBalanceTexts((const DynData*)dyn.Raw().data(), texts);
  std::vector<std::string> out;
  if (*rc == 0)
    for (auto& t : texts) out.push_back(t);
  return out;
}

TEST_F(BalanceText, DialogTextsAreFixedWidthYuan) {
  // 99 is neither 0 nor -1, so a result that was never set cannot pass for one of them.
  int rc = 99;
  auto texts = Texts(BalanceAnswer(Items(Six("12.3", "0", "1.05", "100", "0.01", "-5"))), &rc);
  ASSERT_EQ(rc, 0);
  // The ninth text is expected empty; the first eight are the figures. 12345 + 55 fen make 124.00,
  // and -5 keeps its sign within the twelve characters.
  const std::vector<std::string> want = {"      124.00", "       9876.54", "       12.30", "        0.00",
                                         "        1.05", "      100.00", "        0.01", "       -5.00", ""};
  EXPECT_EQ(texts, want);
}

TEST_F(BalanceText, AnUnusableListShowsNothingAndAnUnparsableOneShowsZeros) {
  int rc = 99;
  Texts(BalanceAnswer(Items({{"D01", "1"}, {"D02", "2"}, {"D03", "3"}, {"D04", "4"}, {"D05", "5"}})), &rc);
  EXPECT_EQ(rc, -1);

  Bytes garbage = BalanceAnswer("");
  // The brackets fill the field to its last byte, so the stored length of 1000 has to mark the
  // end. They are no complete JSON, and the six categories read 0.00.
  garbage.PutInt(kDLen046, 1000).Put(kD046, Fill('[', 1000));  // full width: no terminator
  auto texts = Texts(garbage, &rc);
  ASSERT_EQ(rc, 0);
  for (int i = 2; i < 8; ++i) EXPECT_EQ(texts[(size_t)i], "        0.00");

  // Full-width balance fields and letters: each reads its leading digits.
  Bytes odd = BalanceAnswer(Items(Six("1", "2", "3", "4", "5", "6")));
  // After the two leading characters the letters read as 0 and the nine nines as 999999999 fen, so
  // the sum is 9999999.99. Fourteen nines of credit give 999999999999.99, fifteen characters, one
  // more than that text has in the other tests.
  odd.Put(kD054, "XXabcdefghi999999999ZZZ").Put(kD061, Fill('9', 32));
  texts = Texts(odd, &rc);
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(texts[0], "  9999999.99");
  EXPECT_EQ(texts[1], "999999999999.99");
}

}  // namespace
