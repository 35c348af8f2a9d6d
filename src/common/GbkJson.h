// JSON texts that carry GBK bytes unchanged. cJSON treats every byte alone, so a double-byte
// character whose trail byte is 0x5C ('\') would be escaped on output and taken for an escape
// on input; these wrappers keep a lead byte and its trail byte together both ways.
#pragma once
#include <stddef.h>

#include <string>

struct cJSON;

// 1 for a byte that starts a GBK double-byte character (0x81-0xFE).
int IsGbkLeadByte(unsigned char c);

// The JSON string literal of text (quotes included): '"', '\' and control characters escaped,
// every other byte, and the trail byte of each double-byte character, copied unchanged.
std::string GbkJsonQuote(const char* text);

// A string item for a cJSON tree that prints as GbkJsonQuote(text). Null when out of memory.
cJSON* GbkJsonCreateString(const char* text);

// Parses a JSON text whose strings hold GBK. Null on a syntax error; errorOffset (may be null)
// then gets the offset in text where the parser stopped. The caller frees the tree with cJSON_Delete.
cJSON* GbkJsonParse(const char* text, size_t* errorOffset);
