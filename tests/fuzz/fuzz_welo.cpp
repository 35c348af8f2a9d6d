// libFuzzer target: the agent's raw checks of a management-server reply, the header searches of
// its HTTP client on a header that is not terminated, and the zip entry-path rule. The first
// byte picks which; each result is held to the bounds its caller relies on.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "HttpHeader.h"
#include "ReplyCheck.h"
#include "ZipPath.h"

namespace {

void Check(bool ok) {
  if (!ok) abort();
}

void Reply(const uint8_t* data, size_t size) {
  std::string text((const char*)data, size);
  text = text.c_str();  // as the body is handed over: up to its first NUL
  int r = CheckStatusReply(text.c_str());
  Check(r <= 0 && r >= -6);
  for (const char* key : {"frequency", "isCheck", "isUpgrade", "url", "versionInfo", ""}) {
    int s = CheckJsonStringValue(text.c_str(), key);
    int b = CheckJsonBoolValue(text.c_str(), key);
    Check((s == 0 || s == -1) && (b == 0 || b == -1));
    if (s == 0) Check(text.find(key) != std::string::npos);
  }
  if (r == 0) Check(text[0] != ' ' && text.compare(0, 2, "{}") != 0);
}

void Header(const uint8_t* data, size_t size) {
  if (size < 2) return;
  int cap = data[0] % 40;
  int skip = data[1] % 3;
  // The header in a buffer of exactly its size: any read past it is caught.
  std::vector<char> header(data + 2, data + size);
  int n = (int)header.size();
  const char* h = header.empty() ? "" : header.data();
  for (const char* name : {"Content-Length", "C", "\r\n", "HTTP/1.1"}) {
    std::vector<char> out((size_t)(cap > 0 ? cap : 1), 'x');
    int len = HeaderFieldValue(h, n, name, skip, cap > 0 ? out.data() : nullptr, cap);
    if (len >= 0) {
      Check(cap > 0 && len <= cap - 1 && out[(size_t)len] == '\0');
    }
    int at = HeaderFind(h, n, name);
    Check(at == -1 || (at >= 0 && at + (int)strlen(name) <= n));
  }
  HeaderStatusCode(h, n);
  int cursor = 0;
  std::vector<char> line((size_t)(cap > 0 ? cap : 1));
  int total = 0;
  for (int i = 0; i <= n + 1; ++i) {
    int got = HeaderNextLine(h, n, &cursor, line.data(), cap);
    if (got < 0) {
      Check(cursor == 0);
      break;
    }
    Check(got <= cap);
    total += got;
    if (got == 0) break;  // a zero cap copies nothing
  }
  Check(total <= n);
}

void EntryPath(const uint8_t* data, size_t size) {
  std::string name((const char*)data, size);
  name = name.c_str();
  char out[64];
  int dir = 0;
  int r = ZipSafePath(name.c_str(), out, sizeof out, &dir);
  if (r != ZIP_PATH_OK) return;
  std::string path = out;
  Check(!path.empty() && path.size() < sizeof out);
  Check(path[0] != '\\' && path.find(':') == std::string::npos);
  // No part of the result is "." or "..", so it cannot leave the folder. Parts split as GBK is
  // read: a lead byte with a trail byte is one character, whatever the trail byte looks like.
  std::vector<std::string> parts(1);
  for (size_t i = 0; i < path.size(); ++i) {
    unsigned char c = (unsigned char)path[i];
    unsigned char t = i + 1 < path.size() ? (unsigned char)path[i + 1] : 0;
    if (c >= 0x81 && c <= 0xFE && t >= 0x40 && t <= 0xFE && t != 0x7F) {
      parts.back() += path.substr(i++, 2);
    } else if (c == '\\') {
      parts.emplace_back();
    } else {
      parts.back() += (char)c;
    }
  }
  for (const std::string& part : parts) Check(part != ".." && part != "." && !part.empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  switch (data[0] % 3) {
    case 0: Reply(data + 1, size - 1); break;
    case 1: Header(data + 1, size - 1); break;
    default: EntryPath(data + 1, size - 1); break;
  }
  return 0;
}
