// The card entry: what the card dialog keeps as the keys arrive (digits and one '=', at most 37,
// from a keyboard-emulating reader, a scanner or the keyboard), how it shows it, and how the
// card step reads a finished entry. Pure code.
#pragma once
#include <string>
#include <vector>

enum {
  SWIPE_ENTRY_MAX = 37,  // characters kept
  SWIPE_EDIT_MAX = 39,   // the edit's limit
  SWIPE_ENTRY_BUF = 39   // gszSwipeTrack2
};

struct SwipeEntry {
  char text[SWIPE_ENTRY_MAX + 1];
  int caret;  // 0..length
};

void SwipeEntryClear(SwipeEntry* e);
// One character message at the caret (the dialog passes the edit's caret in): Backspace (8)
// removes the character before it unless the entry holds '='; '=' once; digits; nothing beyond 37;
// anything else is dropped. True when the entry changed.
bool SwipeEntryKey(SwipeEntry* e, int caret, unsigned int ch);
// The shown text: every character from the '=' on as '*' (an entry beginning with '=' as typed).
// out holds SWIPE_ENTRY_MAX + 1 bytes.
void SwipeEntryShown(const SwipeEntry* e, char* out);

// What a finished entry is, by the card step's rules.
enum CardEntryKind {
  CARD_ENTRY_BAD = 0,  // code says why
  CARD_ENTRY_TRACK2,   // holds '=': track and card number
  CARD_ENTRY_TRACK3,   // 10 digits, carried as track 3, no card number
  CARD_ENTRY_INQUIRY,  // 11 digits: an account number the host resolves to a card
  CARD_ENTRY_KEYED     // another length within the configured limits: the card number itself
};

enum { CARD_ENTRY_TEXT_BUF = 41, CARD_ENTRY_CARDNO_MAX = 20 };

struct CardEntryResult {
  CardEntryKind kind;
  char code[3];                      // N1, N2, N3, Y1 or 14 when bad
  int parseResult;                   // ParseTrack2's result for a bad track entry, else 0
  char track2[38];                   // CARD_ENTRY_TRACK2
  char track3[11];                   // CARD_ENTRY_TRACK3
  char cardno[CARD_ENTRY_CARDNO_MAX + 1];  // TRACK2, INQUIRY, KEYED
};

// Reads entry (terminated, at most 40 characters) with the configured card-number limits of
// keyed entries. A track's card number must have 13 to 19 digits, a keyed one fit cardno (20).
void ClassifyCardEntry(const char* entry, int minLength, int maxLength, CardEntryResult* out);

// The card numbers of a card-number inquiry's reply (field 47): the pieces between the "|"s;
// an empty text gives none.
std::vector<std::string> SplitCardList(const std::string& text);
