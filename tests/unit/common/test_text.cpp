// Text routines: trims, fixed-width fields and their static buffers, counting, splitting, and
// the GBK-safe cut of split_name (exact fit, straddling character, short source).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "TextUtil.h"
#include "Trim.h"

namespace {

// "中文字" in GBK: three double-byte characters.
const char kZhong[] = "\xD6\xD0";
const char kWen[] = "\xCE\xC4";
// The trail byte D6 is also the lead byte of kZhong, so a byte taken alone does not tell where a
// character starts; that takes a scan from the beginning of the text.
const char kZi[] = "\xD7\xD6";

}  // namespace

TEST(TrimSpaces, RemovesOnlyLeadingAndTrailingSpaces) {
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {
      {"  ab  ", "ab"}, {"a b", "a b"}, {"", ""}, {"    ", ""},
      {"\tab \t", "\tab \t"},  // tabs are not blanks here
      {" \r\n", "\r\n"},
  };
  for (const Case& c : cases) {
    char buf[32];
    // The trims write into their argument, so each case runs on a writable copy of the literal.
    snprintf(buf, sizeof buf, "%s", c.in);
    // Both sides are char pointers, so this compares addresses: the result is the caller's own
    // buffer. The next check compares the text.
    EXPECT_EQ(TrimSpaces(buf), buf);
    EXPECT_STREQ(buf, c.want) << "[" << c.in << "]";
  }
}

TEST(BlankAndTabTrims, InPlaceWithTheLastCharacterKept) {
  struct Case {
    const char* in;
    const char* left;
    const char* right;
    // What RightTrim returns: the last byte left, or '\0' when nothing is left. It is a byte, not
    // a character: after a double-byte character it is the trail byte, D0 in the last case.
    char last;
    const char* all;
  } cases[] = {
      {" \t ab c\t ", "ab c\t ", " \t ab c", 'c', "ab c"},
      {"abc", "abc", "abc", 'c', "abc"},
      {"", "", "", '\0', ""},
      {" \t\t ", "", "", '\0', ""},
      {"\r\nx\n", "\r\nx\n", "\r\nx\n", '\n', "\r\nx\n"},  // CR and LF stay
      {"\t\xD6\xD0 ", "\xD6\xD0 ", "\t\xD6\xD0", '\xD0', "\xD6\xD0"},
  };
  for (const Case& c : cases) {
    char buf[32];
    snprintf(buf, sizeof buf, "%s", c.in);
    LeftTrim(buf);
    EXPECT_STREQ(buf, c.left) << "[" << c.in << "]";
    // Filled again because LeftTrim has already changed the buffer, while the expected
    // right-trimmed text still has its leading blanks.
    snprintf(buf, sizeof buf, "%s", c.in);
    EXPECT_EQ(RightTrim(buf), c.last) << "[" << c.in << "]";
    EXPECT_STREQ(buf, c.right) << "[" << c.in << "]";
    snprintf(buf, sizeof buf, "%s", c.in);
    AllTrim(buf);
    EXPECT_STREQ(buf, c.all) << "[" << c.in << "]";
  }
}

// The usable width runs from 0 to 1,023: a negative width acts as 0 and a larger one is capped.
TEST(PadRight, CutsOrPadsToExactlyWidthInOneStaticBuffer) {
  EXPECT_STREQ(PadRight("abcde", 3), "abc");
  EXPECT_STREQ(PadRight("ab", 5), "ab   ");
  EXPECT_STREQ(PadRight("abc", 0), "");
  // A null source counts as empty text, so the result is blanks alone.
  EXPECT_STREQ(PadRight(nullptr, 2), "  ");
  const char* first = PadRight("x", 2);
  const char* second = PadRight("yz", 4);
  EXPECT_EQ(first, second);  // the caller copies before calling again
  // The second call has overwritten the first result, so the older pointer now reads "yz  " and
  // not "x ".
  EXPECT_STREQ(first, "yz  ");

  // Longer than the buffer, so the cut at 1,023 is tried from the source side here and from the
  // width side in the next check.
  std::string longText(1500, 'q');
  EXPECT_EQ(strlen(PadRight(longText.c_str(), 1023)), 1023u);
  EXPECT_EQ(strlen(PadRight("a", 5000)), 1023u);  // never past the 1,024-byte buffer
  EXPECT_STREQ(PadRight("a", -4), "");
}

TEST(FieldToStr, TerminatesFixedWidthFields) {
  const char field[] = {'1', '2', '3', '4', '5', '6'};  // no terminator
  EXPECT_STREQ(FieldToStr(field, 4), "1234");
  EXPECT_STREQ(FieldToStr(field, 6), "123456");
  EXPECT_STREQ(FieldToStr(field, 2), "12");  // nothing of the longer previous field remains
  EXPECT_STREQ(FieldToStr(field, 0), "");
  EXPECT_STREQ(FieldToStr(field, -1), "");
  // A width above 256 is refused with null instead of being cut, unlike 0 and -1, which give an
  // empty text. Callers with a variable width have to tell the two apart.
  EXPECT_EQ(FieldToStr(field, 257), nullptr);

  std::string wide(256, 'w');
  const char* text = FieldToStr(wide.data(), 256);
  // Stops the test on null, since building a std::string from a null pointer is undefined.
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::string(text), wide);  // a full 256-byte field is still terminated
}

TEST(ReplaceChar, ReplacesEveryOccurrence) {
  char buf[] = "a|b||c";
  // The result is 0 with three bars replaced, and again below with nothing found, so it is no
  // count of replacements.
  EXPECT_EQ(ReplaceChar(buf, '|', ','), 0);
  EXPECT_STREQ(buf, "a,b,,c");
  EXPECT_EQ(ReplaceChar(buf, 'x', 'y'), 0);
  EXPECT_STREQ(buf, "a,b,,c");
  EXPECT_EQ(ReplaceChar(buf, '\0', 'y'), 0);  // the terminator is never replaced
  EXPECT_STREQ(buf, "a,b,,c");
}

// The search moves on by one character after a find, not by the pattern's length: "aa" is found in
// "aaaa" at 0, 1 and 2, which makes 3. An empty or null pattern counts 0.
TEST(CountSubstring, CountsOverlappingFinds) {
  struct Case {
    const char* text;
    const char* pattern;
    int want;
  } cases[] = {
      {"aaaa", "aa", 3}, {"abcabc", "abc", 2}, {"a|b|c|", "|", 3}, {"ab", "abc", 0},
      {"", "a", 0},      {"abc", "", 0},       {"", "", 0},        {"xyz", "q", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CountSubstring(c.text, c.pattern), c.want) << c.text << " / " << c.pattern;
  EXPECT_EQ(CountSubstring(nullptr, "a"), 0);
  EXPECT_EQ(CountSubstring("a", nullptr), 0);
}

TEST(SplitString, StoresNonEmptyPiecesInOrder) {
  struct Case {
    const char* text;
    // A set of single characters, not one separator string: with ",;" either character ends a
    // piece, in whatever order they come.
    const char* delims;
    std::vector<std::string> want;
  } cases[] = {
      {"a,b,c", ",", {"a", "b", "c"}},
      {"a,,b", ",", {"a", "b"}},  // no empty piece between two delimiters
      {",;a;,b,;", ",;", {"a", "b"}},
      {"one", ",", {"one"}},
      {"", ",", {}},
      {",,,", ",", {}},
      {"01|Sale|02|Void", "|", {"01", "Sale", "02", "Void"}},
  };
  for (const Case& c : cases) {
    char buf[64];
    snprintf(buf, sizeof buf, "%s", c.text);
    char* pieces[8];
    int n = SplitString(pieces, buf, c.delims, 8);
    // Has to stop the case on a mismatch, because the loop below indexes want by n.
    ASSERT_EQ(n, (int)c.want.size()) << c.text;
    for (int i = 0; i < n; ++i) EXPECT_EQ(pieces[i], c.want[i]) << c.text;
  }
}

TEST(SplitString, NeverStoresMoreThanTheArrayHolds) {
  char buf[] = "a,b,c,d,e";
  // The array has four slots but the call is told 2, so the null in slot 2 shows whether anything
  // was stored past the limit.
  char* pieces[4] = {nullptr, nullptr, nullptr, nullptr};
  EXPECT_EQ(SplitString(pieces, buf, ",", 2), 2);
  EXPECT_STREQ(pieces[0], "a");
  EXPECT_STREQ(pieces[1], "b");
  EXPECT_EQ(pieces[2], nullptr);
  EXPECT_EQ(SplitString(pieces, buf, ",", 0), 0);
  EXPECT_EQ(pieces[2], nullptr);
}

TEST(SplitString, KeepsNoStateBetweenCalls) {
  char first[] = "a b c";
  char second[] = "x-y";
  char* pieces[4];
  // The limit of 1 ends this call with "b c" still unread; none of it may turn up in the split of
  // the second text.
  ASSERT_EQ(SplitString(pieces, first, " ", 1), 1);
  ASSERT_EQ(SplitString(pieces, second, "-", 4), 2);
  EXPECT_STREQ(pieces[0], "x");
  EXPECT_STREQ(pieces[1], "y");
}

TEST(SplitName, NeverCutsADoubleByteCharacter) {
  struct Case {
    std::string src;
    // Counted in bytes without the terminator. It is an upper limit: at width 5, two double-byte
    // characters fill 4 bytes and the fifth stays unused.
    int width;
    std::string dst;
    std::string rest;
  } cases[] = {
      // three double-byte characters at width 5: two fit, the third would straddle
      {std::string(kZhong) + kWen + kZi, 5, std::string(kZhong) + kWen, kZi},
      // exact fit on a character boundary
      {std::string("a") + kZhong + kWen + "b", 5, std::string("a") + kZhong + kWen, "b"},
      // straddle after single bytes
      {std::string("ab") + kZhong + "cd", 3, "ab", std::string(kZhong) + "cd"},
      // shorter than width: all of it moves
      {"abc", 5, "abc", ""},
      {std::string(kZhong), 3, kZhong, ""},
      // exactly width long
      {"abcde", 5, "abcde", ""},
      {std::string(kZhong) + kWen, 4, std::string(kZhong) + kWen, ""},
      // a high-bit byte before an ASCII byte counts as one byte
      {"\xB0" "abc", 2, "\xB0" "a", "bc"},
      {"abc", 0, "", "abc"},
      {"", 4, "", ""},
  };
  for (const Case& c : cases) {
    char src[64];
    snprintf(src, sizeof src, "%s", c.src.c_str());
    char dst[64];
    // With the buffer full of '#', a missing terminator would show as extra characters in the
    // comparison.
    memset(dst, '#', sizeof dst);
    // Changes both buffers: dst receives the head and src is left holding the rest, so src must be
    // writable.
    split_name(src, dst, c.width);
    EXPECT_EQ(std::string(dst), c.dst) << "width " << c.width;
    EXPECT_EQ(std::string(src), c.rest) << "width " << c.width;
  }
}

TEST(SplitName, KeepsALongRestWhole) {
  std::string text;
  for (int i = 0; i < 300; ++i) text += kZhong;  // 600 bytes
  std::string buf = text;
  char dst[16];
  // Four characters take 8 of the 9 bytes; the ninth would be the lead byte of the fifth, so it
  // stays in the rest.
  split_name(&buf[0], dst, 9);
  EXPECT_EQ(strlen(dst), 8u);
  // The string object still has size 600 because the call works on its raw bytes. Going through
  // c_str() stops at the moved terminator, after 592 bytes.
  EXPECT_EQ(std::string(buf.c_str()), text.substr(8));
}
