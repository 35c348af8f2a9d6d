// The grid's and the request mode's text rules: the title's version part, the positions a
// POSITION_ID may name, the caption cut at a whole character, which typed codes start which
// configured function, and the request kinds with the sections they start.
#include <gtest/gtest.h>

#include <string>

#include "FunctionRules.h"
#include "RequestRules.h"

namespace {

TEST(FunctionRules, VersionPartOfTheTitle) {
  struct {
    const char* ver;
    const char* suffix;
  } cases[] = {{"1.4.2", " Ver1.4"}, {"1.22.3", " Ver1.22"}, {"1.4.2.1", " Ver1.4.2.1"}, {"1.4", " Ver1.4"},
               {"0808", " Ver0808"}, {"..", " Ver."},        {"1..2", " Ver1."},         {"", " Ver"}};
  for (const auto& c : cases) {
    char out[64];
    VersionSuffix(c.ver, out, sizeof out);
    EXPECT_STREQ(out, c.suffix) << c.ver;
  }
  char small[6];
  // Six bytes hold " Ver1" and its terminating zero; uncut, the suffix would be " Ver1.4".
  VersionSuffix("1.4.2", small, sizeof small);
  EXPECT_STREQ(small, " Ver1") << "cut to the buffer";
}

TEST(FunctionRules, PositionsAreOneToFifteenInDigits) {
  struct {
    const char* text;
    // 0 stands for a refused text. Leading zeros are allowed, but the length counts too: the seven
    // digits of "0000012" give 12, while the eight of "00000001" are refused although their value
    // is in range.
    int position;
  } cases[] = {{"1", 1},    {"15", 15}, {"03", 3},  {"0000012", 12}, {"0", 0},  {"16", 0},
               {"1a", 0},   {" 3", 0},  {"3 ", 0},  {"", 0},         {"-1", 0}, {"00000001", 0},
               {"00000000000000000001", 0}};
  for (const auto& c : cases) EXPECT_EQ(PositionOf(c.text), c.position) << "[" << c.text << "]";
}

TEST(FunctionRules, CaptionsAreCutAtAWholeCharacter) {
  std::string title = "1";
  for (int i = 0; i < 100; ++i) title += "消";  // 1 + 200 bytes
  EXPECT_EQ(GbkCut(title.c_str(), 127), 127u) << "the digit and 63 characters";
  // Starting on a two-byte character, an odd limit of 127 would split the 64th one, so the cut
  // falls back to 63 * 2 = 126.
  EXPECT_EQ(GbkCut(title.c_str() + 1, 127), 126u) << "never half a character";
  EXPECT_EQ(GbkCut("ab", 127), 2u);
  EXPECT_EQ(GbkCut("消费", 3), 2u);
}

// A typed code matches when it equals a non-empty configured code, or does so after one "0" is put
// before it. So "1" starts "01" but not "001", nothing typed starts "0", and zeros are never taken
// off what was typed.
TEST(FunctionRules, TypedCodes) {
  struct {
    const char* typed;
    const char* code;
    bool match;
  } cases[] = {{"1", "01", true},  {"01", "01", true}, {"01", "1", false}, {"1", "1", true},
               {"", "0", true},    {"0", "0", true},   {"", "1", false},   {"", "", false},
               {"001", "01", false}, {"1", "001", false}, {"01", "001", true}, {"10", "1", false}};
  for (const auto& c : cases)
    EXPECT_EQ(CodeMatches(c.typed, c.code), c.match) << "typed [" << c.typed << "] code [" << c.code << "]";
}

TEST(RequestRules, KindsOfATradeType) {
  struct {
    const char* tratype;
    // Type 0 reads letters and falls back to 52; type 1 reads one or two digits up to 12 and falls
    // back to 14. With type 2 the text is ignored and the 7 passed in comes back.
    int messageType;
    int kind;
    bool bad;
  } cases[] = {{"C", 0, 50, false}, {"D", 0, 51, false}, {"E", 0, 52, false}, {"X", 0, 52, true},
               {"", 0, 52, true},   {"0", 1, 0, false},  {"3", 1, 3, false},  {"12", 1, 12, false},
               {"03", 1, 3, false}, {"13", 1, 14, true}, {"1a", 1, 14, true}, {"", 1, 14, true},
               {"123", 1, 14, true}, {"C", 2, 7, false}};
  for (const auto& c : cases) {
    // Seeded with the opposite of the expected value, so a call that leaves the flag unwritten
    // fails the row.
    bool bad = !c.bad;
    EXPECT_EQ(RequestKind(c.tratype, c.messageType, 7, &bad), c.kind) << c.tratype << " " << c.messageType;
    EXPECT_EQ(bad, c.bad) << c.tratype << " " << c.messageType;
  }
}

TEST(RequestRules, SectionsOfTheKinds) {
  struct {
    int kind;
    const char* section;
    // Tells the two null results apart: 51 and 52 are valid kinds without a section, 13 or 53 are
    // no kinds.
    bool known;
  } cases[] = {{0, "IDC_CONSUME", true},   {1, "IDC_UNDO", true},     {3, "IDC_BALANCE", true},
               {8, "IDC_SELF_CHECKING", true}, {11, "IDC_RECHARGE", true}, {12, "IDC_EXCHANGE", true},
               {14, "IDC_MANAGEMENT", true}, {50, "IDC_CONSUME", true}, {51, nullptr, true},
               {52, nullptr, true},     {13, nullptr, false},     {15, nullptr, false},
               {53, nullptr, false},    {-1, nullptr, false}};
  for (const auto& c : cases) {
    bool known = !c.known;
    const char* s = RequestSection(c.kind, &known);
    EXPECT_STREQ(s, c.section) << c.kind;
    EXPECT_EQ(known, c.known) << c.kind;
  }
}

}  // namespace
