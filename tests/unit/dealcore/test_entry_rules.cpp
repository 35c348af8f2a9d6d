// The pure rules behind the engine's operator input: ParseTrack2's checks in their order, the
// card dialog's keystrokes and shown text, the card step's reading of an entry, and the amount.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AmountText.h"
#include "CardEntry.h"
#include "Track2.h"

namespace {

struct TrackCase {
  const char* entry;
  int result;
  const char* code;
  const char* track;
  const char* card;
};

const TrackCase kTrackCases[] = {
    {"", TRACK2_EMPTY, "N1", "", ""},
    {"123", TRACK2_SHORT, "N2", "", ""},
    {"6222021234567890123=4912101", 0, "", "6222021234567890123=4912101", "6222021234567890123"},
    // a reader's sentinels around the track are left out of it
    {";6222021234567890123=4912?", 0, "", "6222021234567890123=4912", "6222021234567890123"},
    {"12345=", 0, "", "12345=", "12345"},
    {"1234=5678", TRACK2_CARD_LENGTH, "Y1", "", ""},
    {"12345678901234567890=1", TRACK2_CARD_LENGTH, "Y1", "", ""},
    {"62220a1234=4912", TRACK2_CARD_DIGITS, "Y1", "", ""},
    {"6222021234567890", TRACK2_NO_SEPARATOR, "N3", "", ""},
    // the end sentinel before position 5, or the text longer than 37 without one
    {"1234?=5678", TRACK2_BAD_END, "Y1", "", ""},
    {"62220212345678901234=12345678901234567", TRACK2_BAD_END, "Y1", "", ""},
    {"6222021234567890123=45678901234567", 0, "", "6222021234567890123=45678901234567",
     "6222021234567890123"},
    {"000000000000000000000000000000;1=2?", TRACK2_LATE_START, "Y1", "", ""},
    {"12345?6;7=8", TRACK2_BAD_SPAN, "Y1", "", ""},
    {"abc;62220212345=1?xyz", 0, "", "62220212345=1", "62220212345"},
};

TEST(ParseTrack2, TableOfEntries) {
  for (const TrackCase& c : kTrackCases) {
    SCOPED_TRACE(c.entry);
    char code[TRACK2_CODE_BUF] = "xx";
    char track[TRACK2_BUF] = "untouched";
    char card[CARDNO_DIGITS_BUF] = "untouched";
    EXPECT_EQ(ParseTrack2(c.entry, code, track, card), c.result);
    EXPECT_STREQ(code, c.code);
    if (c.result == 0) {
      EXPECT_STREQ(track, c.track);
      EXPECT_STREQ(card, c.card);
    } else {
      EXPECT_STREQ(track, "untouched") << "a failure writes no track";
    }
  }
}

// Keys as the card dialog gets them; "\b" is Backspace, "<n>" moves the caret to n first.
std::string Type(const std::string& keys, SwipeEntry* e) {
  for (size_t i = 0; i < keys.size(); ++i) {
    int caret = e->caret;
    if (keys[i] == '<') {
      size_t close = keys.find('>', i);
      caret = std::stoi(keys.substr(i + 1, close - i - 1));
      e->caret = caret;
      i = close;
      continue;
    }
    SwipeEntryKey(e, caret, (unsigned char)keys[i]);
  }
  char shown[SWIPE_ENTRY_MAX + 1];
  SwipeEntryShown(e, shown);
  return shown;
}

struct KeyCase {
  const char* name;
  const char* keys;
  const char* entry;
  const char* shown;
};

const KeyCase kKeyCases[] = {
    {"track shown masked from the separator", "6222021234567890123=4912", "6222021234567890123=4912",
     "6222021234567890123*****"},
    {"sentinels and letters dropped", ";6222021234567890123=4912?", "6222021234567890123=4912",
     "6222021234567890123*****"},
    {"backspace before the separator", "1234\b5", "1235", "1235"},
    {"backspace dead once the separator is there", "1234=56\b\b\b\b", "1234=56", "1234***"},
    {"one separator only", "12=34=56", "12=3456", "12*****"},
    {"entry starting with the separator shown as typed", "=123", "=123", "=123"},
    {"at most 37 characters", "12345678901234567890123456789012345678901", "1234567890123456789012345678901234567",
     "1234567890123456789012345678901234567"},
    {"digits go in at the caret", "1234<2>9", "12934", "12934"},
    {"backspace at the caret", "1234<2>\b", "134", "134"},
    {"backspace at the start does nothing", "12<0>\b", "12", "12"},
    {"control characters dropped", "12\x16\x03\x18" "3", "123", "123"},
};

TEST(SwipeEntry, KeystrokeTable) {
  for (const KeyCase& c : kKeyCases) {
    SCOPED_TRACE(c.name);
    SwipeEntry e;
    SwipeEntryClear(&e);
    std::string shown = Type(c.keys, &e);
    EXPECT_STREQ(e.text, c.entry);
    EXPECT_EQ(shown, c.shown);
  }
}

struct EntryCase {
  const char* entry;
  int minLength, maxLength;
  CardEntryKind kind;
  const char* code;
  const char* cardno;
  const char* other;  // track 2 or track 3
};

const EntryCase kEntryCases[] = {
    {"6222021234567890123=4912", 13, 19, CARD_ENTRY_TRACK2, "", "6222021234567890123", "6222021234567890123=4912"},
    {"622202123456=4912", 13, 19, CARD_ENTRY_BAD, "14", "", ""},      // 12 digits: not a card number
    {"12345=4912", 5, 19, CARD_ENTRY_BAD, "14", "", ""},
    {"6222021234567890123456=1", 13, 19, CARD_ENTRY_BAD, "Y1", "", ""},
    {"62220212=", 13, 19, CARD_ENTRY_BAD, "14", "", ""},
    {"=", 13, 19, CARD_ENTRY_BAD, "N2", "", ""},
    {"1234567890", 13, 19, CARD_ENTRY_TRACK3, "", "", "1234567890"},
    {"13800138000", 13, 19, CARD_ENTRY_INQUIRY, "", "13800138000", ""},
    {"6222021234567890", 13, 19, CARD_ENTRY_KEYED, "", "6222021234567890", ""},
    {"622202123456", 13, 19, CARD_ENTRY_BAD, "14", "", ""},
    {"62220212345678901234", 13, 19, CARD_ENTRY_BAD, "14", "", ""},
    {"62220212345678901234", 13, 25, CARD_ENTRY_KEYED, "", "62220212345678901234", ""},
    // a number longer than the record's card field is refused whatever the limits allow
    {"622202123456789012345", 13, 37, CARD_ENTRY_BAD, "14", "", ""},
    {"", 0, 19, CARD_ENTRY_BAD, "14", "", ""},
    {"123", 0, 19, CARD_ENTRY_KEYED, "", "123", ""},
};

TEST(CardEntry, ReadingOfAFinishedEntry) {
  for (const EntryCase& c : kEntryCases) {
    SCOPED_TRACE(std::string(c.entry) + " " + std::to_string(c.minLength) + ".." + std::to_string(c.maxLength));
    CardEntryResult r;
    ClassifyCardEntry(c.entry, c.minLength, c.maxLength, &r);
    EXPECT_EQ(r.kind, c.kind);
    EXPECT_STREQ(r.code, c.code);
    EXPECT_STREQ(r.cardno, c.cardno);
    if (c.kind == CARD_ENTRY_TRACK2) {
      EXPECT_STREQ(r.track2, c.other);
    }
    if (c.kind == CARD_ENTRY_TRACK3) {
      EXPECT_STREQ(r.track3, c.other);
    }
  }
}

TEST(CardEntry, CardListSplitAtEachBar) {
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"", {}}, {"n1", {"n1"}}, {"n1|n2", {"n1", "n2"}}, {"n1||n3", {"n1", "", "n3"}}, {"|", {"", ""}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    EXPECT_EQ(SplitCardList(c.first), c.second);
  }
}

struct AmountCase {
  const char* text;
  int result;
  const char* fen;
};

const AmountCase kAmountCases[] = {
    {"12.5", AMOUNT_OK, "000000001250"},
    {"1.25", AMOUNT_OK, "000000000125"},
    {"0.07", AMOUNT_OK, "000000000007"},
    {"100", AMOUNT_OK, "000000010000"},
    {".5", AMOUNT_OK, "000000000050"},
    {"7.", AMOUNT_OK, "000000000700"},
    {"", AMOUNT_BAD_FORM, ""},
    {".", AMOUNT_BAD_FORM, ""},
    {"1.2.3", AMOUNT_BAD_FORM, ""},
    {"12a", AMOUNT_BAD_CHAR, ""},
    {"-1", AMOUNT_BAD_CHAR, ""},
    {"1.234", AMOUNT_BAD_DECIMALS, ""},
    {"123456789", AMOUNT_BAD_FORM, ""},
    {"19999999.99", AMOUNT_OK, "001999999999"},
    {"21474836.47", AMOUNT_OK, "002147483647"},
    {"21474836.48", AMOUNT_OVERFLOW, ""},
    {"21999999", AMOUNT_OVERFLOW, ""},
    {"22000000", AMOUNT_TOO_LARGE, ""},
    {"30000000.00", AMOUNT_TOO_LARGE, ""},
    {"01234567.89", AMOUNT_OK, "000123456789"},
};

TEST(AmountText, RuleTable) {
  for (const AmountCase& c : kAmountCases) {
    SCOPED_TRACE(c.text);
    char fen[AMOUNT_FEN_BUF] = "";
    EXPECT_EQ(AmountTextToFen(c.text, fen), c.result);
    EXPECT_STREQ(fen, c.fen);
  }
}

}  // namespace
