// Masking of card numbers for display, by the STAR_CARD, LEFT_STAR_CARD and RIGHT_STAR_CARD
// settings of section TERMINF. Missing settings switch the masking off; they never fail.
#pragma once

enum { CARD_MASK_MAX = 19 };  // longest number written; longer ones are cut unmasked

// Writes the len characters of pan (not terminated) into out, masked or not, with no
// terminator: the caller clears out first. Settings come from the file named by gsPOSINI.
void getstarcard(const char* pan, int len, char* out);
// The same with the settings read from cfgPath.
void getstarcard(const char* cfgPath, const char* pan, int len, char* out);
// The same rule with the three settings given (STAR_CARD, LEFT_STAR_CARD, RIGHT_STAR_CARD), for
// callers that read them once.
void MaskCardWith(int star, int left, int right, const char* pan, int len, char* out);
