// GBK-aware JSON string output and input over cJSON. GB2312 text never has a trail byte of
// 0x5C, so for it the output is byte for byte what cJSON itself would print.
#include "GbkJson.h"

#include <cJSON.h>
#include <stdio.h>

#include <vector>

namespace {

int IsGbkTrailByte(unsigned char c) { return c >= 0x40 && c <= 0xFE && c != 0x7F; }

// A lead byte followed by a trail byte: one character that no escape rule may split.
int IsGbkPair(const unsigned char* p) { return IsGbkLeadByte(p[0]) && IsGbkTrailByte(p[1]); }

}  // namespace

int IsGbkLeadByte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

std::string GbkJsonQuote(const char* text) {
  std::string out = "\"";
  const unsigned char* p = (const unsigned char*)(text ? text : "");
  while (*p) {
    if (IsGbkPair(p)) {
      out += (char)p[0];
      out += (char)p[1];
      p += 2;
      continue;
    }
    unsigned char c = *p++;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char esc[8];
          snprintf(esc, sizeof esc, "\\u%04x", c);
          out += esc;
        } else {
          out += (char)c;
        }
    }
  }
  out += '"';
  return out;
}

cJSON* GbkJsonCreateString(const char* text) { return cJSON_CreateRaw(GbkJsonQuote(text).c_str()); }

cJSON* GbkJsonParse(const char* text, size_t* errorOffset) {
  if (errorOffset) *errorOffset = 0;
  if (text == nullptr) return nullptr;
  // A copy in which the trail byte 0x5C of a character inside a string is written as the escape
  // "\\", which cJSON turns back into that one byte. origin maps each copied byte to its source.
  std::string copy;
  std::vector<size_t> origin;
  const unsigned char* p = (const unsigned char*)text;
  bool inString = false;
  for (size_t i = 0; p[i];) {
    if (inString && IsGbkPair(p + i)) {
      copy += (char)p[i];
      origin.push_back(i);
      if (p[i + 1] == '\\') {
        copy += '\\';
        origin.push_back(i + 1);
      }
      copy += (char)p[i + 1];
      origin.push_back(i + 1);
      i += 2;
      continue;
    }
    if (inString && p[i] == '\\' && p[i + 1]) {
      copy += (char)p[i];
      copy += (char)p[i + 1];
      origin.push_back(i);
      origin.push_back(i + 1);
      i += 2;
      continue;
    }
    if (p[i] == '"') inString = !inString;
    copy += (char)p[i];
    origin.push_back(i);
    ++i;
  }
  const char* end = nullptr;
  cJSON* tree = cJSON_ParseWithOpts(copy.c_str(), &end, 0);
  if (tree == nullptr && errorOffset) {
    size_t at = end ? (size_t)(end - copy.c_str()) : 0;
    *errorOffset = at < origin.size() ? origin[at] : (origin.empty() ? 0 : origin.back() + 1);
  }
  return tree;
}
