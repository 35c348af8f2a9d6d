// Small text routines over char buffers. PadRight and FieldToStr return one static buffer
// each, overwritten by the next call: copy the result first.
#pragma once
#include <stddef.h>

char* TrimSpaces(char* s);                   // leading and trailing spaces, in place
const char* PadRight(const char* s, int width);          // cut or blank-padded, width <= 1,023
const char* FieldToStr(const void* src, int n);          // null when n > 256
int ReplaceChar(char* s, char from, char to);
int CountSubstring(const char* text, const char* pattern);  // overlapping finds count; "" gives 0
// Cuts text in place at every delimiter and stores each non-empty piece; stores at most
// maxPieces pointers and returns how many it stored.
int SplitString(char** pieces, char* text, const char* delims, int maxPieces);
// Moves at most width bytes of src into dst (terminated) without cutting a double-byte
// character; src keeps the rest. dst holds at least width + 1 bytes.
void split_name(char* src, char* dst, int width);
