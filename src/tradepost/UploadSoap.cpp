// SOAP body, reply completeness and the acceptance test of the trade-detail upload.
#include "UploadSoap.h"

#include <string.h>

namespace {

// Everything before and after the line; a line feed wherever the XML needs white space between a
// name and an attribute, and after every tag but the opening tag of arg0 and the last.
const char kBefore[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<soapenv:Envelope\n"
    "xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\"\n"
    "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"\n"
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
    "<soapenv:Body>\n"
    "<upTransactionDetails\n"
    "soapenv:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">\n"
    "<arg0\n"
    "xsi:type=\"soapenc:string\"\n"
    "xmlns:soapenc=\"http://schemas.xmlsoap.org/soap/encoding/\">";
const char kAfter[] =
    "</arg0>\n"
    "</upTransactionDetails>\n"
    "</soapenv:Body>\n"
    "</soapenv:Envelope>";
static_assert(sizeof kBefore - 1 + sizeof kAfter - 1 == SOAP_ENVELOPE_BYTES, "envelope size");

// Bounded output with a sticky overflow.
struct Out {
  char* p;
  size_t cap;
  size_t n;
  bool over;
  void Put(const char* s, size_t len) {
    if (over || len > cap - n) {
      over = true;
      return;
    }
    memcpy(p + n, s, len);
    n += len;
  }
};

const char* Entity(char c) {
  switch (c) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    default: return nullptr;
  }
}

// The first occurrence of the needle within the len bytes, or null.
const char* FindBytes(const char* hay, size_t len, const char* needle) {
  size_t n = strlen(needle);
  if (n == 0 || n > len) return nullptr;
  for (size_t i = 0; i + n <= len; ++i)
    if (memcmp(hay + i, needle, n) == 0) return hay + i;
  return nullptr;
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? (char)(c - 'A' + 'a') : c; }

bool StartsNoCase(const char* p, const char* end, const char* word) {
  for (; *word; ++p, ++word)
    if (p >= end || Lower(*p) != *word) return false;
  return true;
}

}  // namespace

long BuildSoapBody(const char* text, size_t len, char* out, size_t cap) {
  if (!out || cap == 0) return -1;
  Out o = {out, cap - 1, 0, false};
  o.Put(kBefore, sizeof kBefore - 1);
  size_t run = 0;  // bytes of text waiting to be copied as they are
  for (size_t i = 0; text && i < len; ++i) {
    const char* entity = Entity(text[i]);
    if (!entity) {
      ++run;
      continue;
    }
    o.Put(text + i - run, run);
    run = 0;
    o.Put(entity, strlen(entity));
  }
  if (text) o.Put(text + len - run, run);
  o.Put(kAfter, sizeof kAfter - 1);
  if (o.over) {
    out[0] = '\0';
    return -1;
  }
  out[o.n] = '\0';
  return (long)o.n;
}

int IsReplyComplete(const char* reply, size_t len) {
  if (!reply) return 0;
  const char* headEnd = FindBytes(reply, len, "\r\n\r\n");
  if (!headEnd) return 0;
  const char* end = headEnd + 2;  // the header's lines, each with its CR LF
  const char* body = headEnd + 4;
  for (const char* line = reply; line < end;) {
    const char* next = FindBytes(line, (size_t)(end - line), "\r\n");
    if (!next) break;
    if (StartsNoCase(line, next, "content-length:")) {
      const char* p = line + strlen("content-length:");
      while (p < next && (*p == ' ' || *p == '\t')) ++p;
      if (p == next || *p < '0' || *p > '9') return 0;
      size_t want = 0;
      for (; p < next && *p >= '0' && *p <= '9'; ++p) {
        want = want * 10 + (size_t)(*p - '0');
        if (want > UPLOAD_REPLY_MAX) return 0;  // more than is ever read: read until the cap
      }
      return (size_t)(reply + len - body) >= want ? 1 : 0;
    }
    line = next + 2;
  }
  return 0;
}

int IsReplyAccepted(const char* reply, size_t len) {
  if (!reply || !FindBytes(reply, len, "200")) return 0;
  const char* code = FindBytes(reply, len, "respcode");
  if (!code) return 0;
  size_t after = (size_t)(reply + len - (code + 8));
  return after >= 6 && memcmp(code + 8, "000000", 6) == 0 ? 1 : 0;
}
