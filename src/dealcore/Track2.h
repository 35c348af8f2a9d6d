// The reading of a card entry as track 2: the part between the start sentinel ';' and the end
// sentinel '?' (each optional), digits and one '=' after the card number. Pure code.
#pragma once

enum {
  TRACK2_MAX = 37,     // characters of a track
  TRACK2_BUF = 38,     // a track with its terminator
  TRACK2_CODE_BUF = 3, // the two-character result code
  CARDNO_DIGITS_MAX = 19,
  CARDNO_DIGITS_BUF = 20
};

// ParseTrack2 results besides 0; each comes with its code ("N1", "N2", "N3" or "Y1").
enum {
  TRACK2_EMPTY = -4,        // N1
  TRACK2_SHORT = -6,        // N2: 3 characters or fewer
  TRACK2_LATE_START = -12,  // Y1: ';' at position 30 or later
  TRACK2_BAD_END = -14,     // Y1: the end before position 5 or after 37
  TRACK2_BAD_SPAN = -16,    // Y1: longer than 37, or it ends before it starts
  TRACK2_NO_SEPARATOR = -20,  // N3: no '='
  TRACK2_CARD_LENGTH = -22,   // Y1: card number shorter than 5 or longer than 19 digits
  TRACK2_CARD_DIGITS = -26    // Y1: card number not all digits
};

// Reads entry (a terminated text). code gets the two-character code ("" on success, always
// terminated, TRACK2_CODE_BUF bytes); on success track (TRACK2_BUF bytes) gets the track and
// cardno (CARDNO_DIGITS_BUF bytes) the digits before '='. Any output may be null.
int ParseTrack2(const char* entry, char* code, char* track, char* cardno);
