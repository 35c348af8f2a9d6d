// The rules of the function grid and of a typed function code, as plain text functions.
#pragma once
#include <stddef.h>

// The title's version part: " Ver" and VER up to its second "." when VER holds exactly two
// ("1.4.2" gives " Ver1.4"), else " Ver" and the whole VER. Cut to fit out (cap bytes).
void VersionSuffix(const char* ver, char* out, size_t cap);

// The grid position a POSITION_ID names: 1 to 15, or 0 when it is not 1 to 7 decimal digits
// naming one of them (empty, blanks, letters, 0, 16, eight digits or more).
int PositionOf(const char* text);

// How many bytes of s remain when it is cut to at most max bytes without splitting a GBK
// character.
size_t GbkCut(const char* s, size_t max);

// Whether a typed function code starts the function configured with code: the same text, or, for
// a code that begins with "0", the code without that zero (so "0" matches an empty box). A typed
// code is never shortened, and an empty configured code matches nothing.
bool CodeMatches(const char* typed, const char* code);
