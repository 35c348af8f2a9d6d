// CString over GBK bytes: the members the system uses, their edge cases, and that no member
// touches a double-byte character's trail byte when changing case.
#include <gtest/gtest.h>

#include <stdio.h>

#include <string>

#include "CString.h"

namespace {

// Copies by the reported length instead of up to the terminator, so a wrong length fails the
// comparison too.
std::string S(const CString& s) { return std::string(s.GetString(), (size_t)s.GetLength()); }

TEST(CString, ConstructAssignAndLength) {
  EXPECT_TRUE(CString().IsEmpty());
  EXPECT_TRUE(CString((const char*)nullptr).IsEmpty());
  EXPECT_EQ(S(CString("中文ab")), "中文ab");
  // Two double-byte characters and two letters: 2 * 2 + 2 = 6.
  EXPECT_EQ(CString("中文ab").GetLength(), 6) << "byte length";
  EXPECT_EQ(S(CString("abcdef", 3)), "abc");
  // A count beyond the text stops at its end.
  EXPECT_EQ(S(CString("ab", 10)), "ab");
  EXPECT_EQ(S(CString('x', 3)), "xxx");
  EXPECT_TRUE(CString('x', 0).IsEmpty());
  CString s = "one";
  s = s;
  EXPECT_EQ(S(s), "one");
  // The source points into the string's own buffer, so assignment must not free or overwrite that
  // buffer before it has copied the text. Appending the string to itself below has the same
  // hazard.
  s = s.GetString() + 1;  // a piece of itself
  EXPECT_EQ(S(s), "ne");
  s += s;
  EXPECT_EQ(S(s), "nene");
  s = 'z';
  EXPECT_EQ(S(s), "z");
  CString moved(static_cast<CString&&>(s));
  EXPECT_EQ(S(moved), "z");
  // A moved-from string is empty and can still be used, as the calls after this show.
  EXPECT_TRUE(s.IsEmpty());
  s.Empty();
  EXPECT_STREQ(s, "");
}

TEST(CString, ConcatenateAndCompare) {
  CString a = "ab";
  EXPECT_EQ(S(a + "cd"), "abcd");
  EXPECT_EQ(S("x" + a), "xab");
  EXPECT_EQ(S(a + 'c'), "abc");
  EXPECT_EQ(S('c' + a), "cab");
  EXPECT_EQ(S(a + CString("中")), "ab中");
  EXPECT_TRUE(a == "ab");
  EXPECT_TRUE("ab" == a);
  EXPECT_TRUE(a != "abc");
  EXPECT_TRUE(a < "abc");
  EXPECT_TRUE(CString("b") > a);
  // As signed chars 0x81 would be negative and sort before 0x7f; the unsigned order puts it after.
  EXPECT_LT(CString("\x7f").Compare("\x81\x40"), 0) << "bytes compare unsigned";
  EXPECT_EQ(CString("AbC").CompareNoCase("aBc"), 0);
  EXPECT_NE(CString("AbC").CompareNoCase("aBd"), 0);
  // Only ASCII letters fold: two GBK characters whose trail bytes are 'A' and 'a' stay different.
  EXPECT_NE(CString("\xB0\x41").CompareNoCase("\xB0\x61"), 0);
  // A null pointer compares like an empty string.
  EXPECT_EQ(CString("").Compare(nullptr), 0);
}

TEST(CString, Pieces) {
  // Out-of-range arguments are clamped, not rejected. Mid(8, 5) has only two bytes left and gives
  // "89", Mid(-2, 2) starts at 0 and gives "01", and a negative count gives an empty string.
  CString s = "0123456789";
  struct {
    CString got;
    const char* want;
  } cases[] = {
      {s.Left(3), "012"},    {s.Left(-1), ""},      {s.Left(99), "0123456789"}, {s.Mid(7), "789"},
      {s.Mid(-2, 2), "01"},  {s.Mid(8, 5), "89"},   {s.Mid(10), ""},            {s.Mid(3, -1), ""},
      {s.Right(2), "89"},    {s.Right(0), ""},      {s.Right(42), "0123456789"},
  };
  for (const auto& c : cases) EXPECT_EQ(S(c.got), c.want);
  EXPECT_EQ(s.GetAt(3), '3');
  EXPECT_EQ(s.GetAt(10), 0);
  EXPECT_EQ(s[0], '0');
  s.SetAt(0, 'X');
  // Writing past the end is ignored: neither the text nor its length changes.
  s.SetAt(99, 'Y');
  EXPECT_EQ(S(s), "X123456789");
}

TEST(CString, Find) {
  CString s = "a=b;c=d";
  EXPECT_EQ(s.Find('='), 1);
  // The search starts at index 2, but the result still counts from the start of the string.
  EXPECT_EQ(s.Find('=', 2), 5);
  // The length is 7, so a start there leaves nothing to search.
  EXPECT_EQ(s.Find('=', 7), -1);
  EXPECT_EQ(s.Find('=', -1), -1);
  EXPECT_EQ(s.Find("c="), 4);
  EXPECT_EQ(s.Find("c=", 5), -1);
  // An empty pattern is found at the start, whereas a null one below is not found at all.
  EXPECT_EQ(s.Find(""), 0);
  EXPECT_EQ(s.Find((const char*)nullptr), -1);
  EXPECT_EQ(s.ReverseFind('='), 5);
  EXPECT_EQ(s.ReverseFind('x'), -1);
  // The argument is a set of characters: '=' at 1 comes before ';' at 4 - 1 = 3, whatever their
  // order in the set.
  EXPECT_EQ(s.FindOneOf(";="), 1);
  EXPECT_EQ(s.FindOneOf("xyz"), -1);
  CString path = "c:\\kivo\\中文\\a.ini";
  EXPECT_EQ(S(path.Left(path.ReverseFind('\\') + 1)), "c:\\kivo\\中文\\");
}

TEST(CString, Format) {
  CString s;
  s.Format("%s-%05d-%.2f", "中", 42, 1.5);
  EXPECT_EQ(S(s), "中-00042-1.50");
  s.Format("%s", "");
  EXPECT_TRUE(s.IsEmpty());
  // Long enough to show that the result is not cut to a small fixed buffer: 5000 characters and
  // two brackets make 5002.
  std::string big(5000, 'q');
  s.Format("[%s]", big.c_str());
  EXPECT_EQ(s.GetLength(), 5002);
  s.Format("%d%%", 7);
  EXPECT_EQ(S(s), "7%");
  CString self = "abc";
  // The argument points into the string being written, so the result has to be built before the
  // old text is replaced.
  self.Format("%s%s", self.GetString(), "d");
  EXPECT_EQ(S(self), "abcd") << "formatting from its own text";
}

TEST(CString, Trim) {
  struct {
    const char* in;
    const char* left;
    const char* right;
  } cases[] = {{"  a b \t\r\n", "a b \t\r\n", "  a b"}, {"", "", ""}, {" \t ", "", ""}, {"中 ", "中 ", "中"}};
  for (const auto& c : cases) {
    CString l = c.in, r = c.in;
    l.TrimLeft();
    r.TrimRight();
    EXPECT_EQ(S(l), c.left) << c.in;
    EXPECT_EQ(S(r), c.right) << c.in;
  }
  CString z = "000120";
  z.TrimLeft('0');
  EXPECT_EQ(S(z), "120");
  // The text is a set, not a suffix: from "120" the 0 goes, then the 2, and the 1 stops it.
  z.TrimRight("02");
  EXPECT_EQ(S(z), "1");
}

TEST(CString, ReplaceRemoveInsertDelete) {
  CString s = "a.b.c";
  EXPECT_EQ(s.Replace('.', '-'), 2);
  EXPECT_EQ(S(s), "a-b-c");
  EXPECT_EQ(s.Replace("-", "::"), 2);
  EXPECT_EQ(S(s), "a::b::c");
  EXPECT_EQ(s.Replace("::", ""), 2);
  EXPECT_EQ(S(s), "abc");
  EXPECT_EQ(s.Replace("x", "y"), 0);
  EXPECT_EQ(s.Replace("", "y"), 0);
  // The replacement contains the pattern, so the search must go on after the inserted text;
  // scanning it again would never end.
  EXPECT_EQ(s.Replace("abc", "abcabc"), 1);
  EXPECT_EQ(S(s), "abcabc");
  EXPECT_EQ(s.Remove('b'), 2);
  EXPECT_EQ(S(s), "acac");
  // Insert and Delete return the new length in bytes: 4 plus one double-byte character is 6.
  EXPECT_EQ(s.Insert(1, "中"), 6);
  EXPECT_EQ(S(s), "a中cac");
  // An index past the end appends.
  EXPECT_EQ(s.Insert(99, 'z'), 7);
  EXPECT_EQ(S(s), "a中cacz");
  EXPECT_EQ(s.Delete(1, 2), 5);
  EXPECT_EQ(S(s), "acacz");
  // A count past the end removes what is left, here one byte of five. The negative index below
  // removes nothing.
  EXPECT_EQ(s.Delete(4, 9), 4);
  EXPECT_EQ(s.Delete(-1), 4);
  EXPECT_EQ(S(s), "acac");
}

TEST(CString, CaseChangesLeaveDoubleByteCharactersAlone) {
  // "\xB0\x61" is one GBK character whose trail byte is 'a'.
  CString s = "ab\xB0\x61x中Z";
  // Case must be changed character by character: going byte by byte would turn the trail byte 0x61
  // into 0x41 and so make a different character.
  s.MakeUpper();
  EXPECT_EQ(S(s), "AB\xB0\x61X中Z");
  s.MakeLower();
  EXPECT_EQ(S(s), "ab\xB0\x61x中z");
  CString r = "abc";
  r.MakeReverse();
  EXPECT_EQ(S(r), "cba");
}

TEST(CString, Buffer) {
  CString s = "abc";
  char* p = s.GetBuffer(10);
  EXPECT_STREQ(p, "abc");
  // GetBuffer(10) leaves room for ten characters and the terminator, hence the 11.
  snprintf(p, 11, "%s", "0123456789");
  s.ReleaseBuffer();
  EXPECT_EQ(S(s), "0123456789");
  p = s.GetBuffer(0);
  p[4] = 0;
  // Without an argument the length is measured again up to the first zero, which was just put at
  // index 4.
  s.ReleaseBuffer();
  EXPECT_EQ(s.GetLength(), 4);
  s.GetBuffer(8);
  // An explicit length cuts the text there, with no terminator written by the caller.
  s.ReleaseBuffer(2);
  EXPECT_EQ(S(s), "01");
  CString e;
  e.GetBufferSetLength(3);
  EXPECT_EQ(e.GetLength(), 3);
  // -1 measures up to the first zero. The three bytes were never written by the test, so the
  // result is empty only if they were zeroed.
  e.ReleaseBuffer(-1);
  EXPECT_TRUE(e.IsEmpty()) << "the set length was zero-filled";
}

}  // namespace
