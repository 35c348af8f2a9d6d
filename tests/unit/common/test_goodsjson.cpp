// The goods texts of a consume: item list and category sums from purchase records, their
// refusals, and GBK names (a trail byte 0x5C must survive printing and parsing unchanged).
#include <cJSON.h>
#include <gtest/gtest.h>

#include <string>

#include "GbkJson.h"
#include "GoodsJson.h"

namespace {

struct Built {
  int rc;
  std::string sums;
  std::string list;
};

// The record is copied because the call takes a writable pointer. Both buffers start full of '#',
// so an untouched one reads back as '#' characters, not as an empty text.
Built Build(const std::string& record, size_t sumsCap = GOODS_SUMS_CAP, size_t listCap = GOODS_LIST_CAP) {
  std::string copy = record;
  std::string sums(sumsCap, '#'), list(listCap, '#');
  Built b;
  b.rc = BuildGoodsJson(&copy[0], &sums[0], sumsCap, &list[0], listCap);
  b.sums = sums.c_str();
  b.list = list.c_str();
  return b;
}

// Nothing is quoted or escaped, so a comma in the name adds a fifth comma and a bar starts a new
// row. The refusal cases rely on this.
std::string Row(const char* code, const char* name, const char* price, const char* qty, const char* amount) {
  return std::string(code) + "," + name + "," + price + "," + qty + "," + amount;
}

TEST(GoodsJson, BuildsListAndSums) {
  struct Case {
    const char* what;
    std::string record;
    const char* sums;
    const char* list;
  };
  const Case cases[] = {
      {"one item: price before quantity in the record, number after price in the list",
       Row("D01", "维C", "2.50", "3", "7.50"), R"([{"SortCode":"D01","SortAmount":"7.50"}])",
       R"([{"code":"D01","name":"维C","price":"2.50","number":"3"}])"},
      {"sums per category in code order, zero sums left out",
       Row("D06", "体检", "10.00", "1", "10.00") + "|" + Row("D01", "a", "12.00", "1", "12.00") + "|" +
           Row("D01", "b", "3.50", "1", "3.50") + "|" + Row("D03", " ", " ", " ", "0.00"),
       R"([{"SortCode":"D01","SortAmount":"15.50"},{"SortCode":"D06","SortAmount":"10.00"}])",
       R"([{"code":"D06","name":"体检","price":"10.00","number":"1"},)"
       R"({"code":"D01","name":"a","price":"12.00","number":"1"},)"
       R"({"code":"D01","name":"b","price":"3.50","number":"1"},)"
       R"({"code":"D03","name":" ","price":" ","number":" "}])"},
      {"an unknown code adds to no sum", Row("X09", "n", "1.00", "2", "2.00"), "[]",
       R"([{"code":"X09","name":"n","price":"1.00","number":"2"}])"},
      {"a sum beyond 32 bits of fen",
       [] {
         // The amount is not price times quantity here (that is 999899900.01), so the expected
         // total, 60 times 999989999.00, shows that the amount field is summed. The list comes to
         // 60 objects of 60 characters, 59 commas and 2 brackets, 3661 characters, and so stays
         // under the list limit.
         std::string r;
         for (int i = 0; i < 60; ++i) r += (i ? "|" : "") + Row("D02", "x", "99999.99", "9999", "999989999.00");
         return r;
       }(),
       R"([{"SortCode":"D02","SortAmount":"59999399940.00"}])", nullptr},
      {"quote, backslash and control characters escaped, GBK kept", Row("D01", "乗\"维\\\t", "1.00", "1", "1.00"),
       R"([{"SortCode":"D01","SortAmount":"1.00"}])",
       "[{\"code\":\"D01\",\"name\":\"乗\\\"维\\\\\\t\",\"price\":\"1.00\",\"number\":\"1\"}]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Built b = Build(c.record);
    ASSERT_EQ(b.rc, 0);
    EXPECT_EQ(b.sums, c.sums);
    // A null list marks a case that checks the sums alone.
    if (c.list) {
      EXPECT_EQ(b.list, c.list);
    }
  }
}

TEST(GoodsJson, RefusesBadRecords) {
  std::string rows101, huge;
  for (int i = 0; i < 101; ++i) rows101 += (i ? "|" : "") + Row("D01", "x", "1.00", "1", "1.00");
  // One amount is 9.0e17 fen and fits in 64 bits. Ten make 9.0e18, still below the signed limit of
  // about 9.22e18, and the eleventh row brings the sum to 9.9e18.
  for (int i = 0; i < 11; ++i) huge += (i ? "|" : "") + Row("D02", "x", "1", "1", "9000000000000000");
  struct Case {
    const char* what;
    std::string record;
  };
  const Case cases[] = {
      {"empty record (every row was blank)", ""},
      {"name with a comma", Row("D01", "a,b", "1.00", "1", "1.00")},
      {"name with a bar", Row("D01", "a|b", "1.00", "1", "1.00")},
      {"GBK character whose trail byte is a bar", Row("D01", "亅", "1.00", "1", "1.00")},
      {"three commas", "D01,x,1.00,1.00"},
      {"second row bad", Row("D01", "x", "1.00", "1", "1.00") + "|D02,x"},
      {"an empty row between two", Row("D01", "x", "1.00", "1", "1.00") + "||" + Row("D01", "x", "1.00", "1", "1.00")},
      {"101 rows", rows101},
      {"a category sum beyond 64 bits of fen", huge},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Built b = Build(c.record);
    EXPECT_EQ(b.rc, -1);
    // An empty text here means the call ended the buffer at its first byte, since Build had filled
    // it with '#'.
    EXPECT_EQ(b.list, "");
    EXPECT_EQ(b.sums, "");
  }
}

TEST(GoodsJson, ListLimitIsFourThousandCharacters) {
  // The list text of one item whose name is empty, then a name that fills it up to the limit.
  Built base = Build(Row("D01", "", "1.00", "1", "1.00"));
  ASSERT_EQ(base.rc, 0);
  // With an empty name the list text is 54 characters, which leaves 3946 for the name under a
  // limit of 4000. The assertion above matters: a refused base would have an empty list and make
  // this room too large.
  size_t room = GOODS_LIST_MAX - base.list.size();
  // The letter n needs no escape, so one more letter in the name is exactly one more character in
  // the list.
  Built exact = Build(Row("D01", std::string(room, 'n').c_str(), "1.00", "1", "1.00"));
  EXPECT_EQ(exact.rc, 0);
  EXPECT_EQ(exact.list.size(), (size_t)GOODS_LIST_MAX);
  Built over = Build(Row("D01", std::string(room + 1, 'n').c_str(), "1.00", "1", "1.00"));
  EXPECT_EQ(over.rc, -1);
  // A buffer smaller than the text is refused, never overrun.
  Built small = Build(Row("D01", "x", "1.00", "1", "1.00"), 10, 20);
  EXPECT_EQ(small.rc, -1);
}

TEST(GoodsJson, CategoryNamesAndCodes) {
  const char* names[] = {"药品", "保健品", "医疗器械", "保健服务", "健身服务", "体检服务"};
  for (int i = 0; i < 6; ++i) {
    std::string code = "D0" + std::to_string(i + 1);
    EXPECT_STREQ(GoodsCategoryName(code.c_str()), names[i]);
    EXPECT_STREQ(GoodsCategoryCode(names[i]), code.c_str());
  }
  EXPECT_EQ(GoodsCategoryName("D07"), nullptr);
  // This is the first character of a known name: a partial name does not match.
  EXPECT_EQ(GoodsCategoryCode("药"), nullptr);
}

TEST(GbkJson, GbkNamesSurvivePrintAndParse) {
  const char* names[] = {"乗", "乗\"", "乗\\", "a\\b", "维C表", "\x81", "\n\x01"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    // GbkJsonQuote supplies the surrounding quotes itself, so none are written here. In the second
    // name the byte 0x5C stands right before a quote, where a bytewise reader would take the two
    // for an escape.
    std::string text = "[{\"name\":" + GbkJsonQuote(name) + "}]";
    cJSON* tree = GbkJsonParse(text.c_str(), nullptr);
    ASSERT_NE(tree, nullptr) << text;
    cJSON* got = cJSON_GetObjectItem(cJSON_GetArrayItem(tree, 0), "name");
    ASSERT_TRUE(cJSON_IsString(got));
    EXPECT_STREQ(got->valuestring, name);
    // The compared string belongs to the tree, so the tree is freed after the comparison.
    cJSON_Delete(tree);
  }
  // The trail byte 0x5C stays a single byte: no escape inserted before it.
  EXPECT_EQ(GbkJsonQuote("乗"), "\"\x81\x5C\"");
  // GB2312 text prints exactly as cJSON prints it.
  cJSON* s = cJSON_CreateString("维C\"药\\品");
  char* plain = cJSON_PrintUnformatted(s);
  EXPECT_EQ(GbkJsonQuote("维C\"药\\品"), plain);
  cJSON_free(plain);
  cJSON_Delete(s);
}

TEST(GbkJson, ParseErrorGivesOffsetInTheText) {
  // The stray x is byte 6 of both texts, whatever the parser's own copy of the first holds.
  size_t at = 99;
  // Counted in bytes: bracket 0, quote 1, the two-byte character 2 and 3, quote 4, space 5, x 6.
  EXPECT_EQ(GbkJsonParse("[\"乗\" x]", &at), nullptr);
  EXPECT_EQ(at, 6u);
  // Set back to 99 so that the 6 left by the first call cannot pass for the second result.
  at = 99;
  EXPECT_EQ(GbkJsonParse("[\"维\" x]", &at), nullptr);
  EXPECT_EQ(at, 6u);
}

}  // namespace
