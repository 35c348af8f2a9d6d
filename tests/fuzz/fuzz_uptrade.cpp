// libFuzzer target: the upload's judgement of a back-office reply, the SOAP body of a record
// line and the pass's line reader, on arbitrary bytes. The first byte picks which, and a buffer
// size for the body; each result is checked against a plain restatement of its rule.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "UploadLines.h"
#include "UploadSoap.h"

namespace {

void Check(bool ok) {
  if (!ok) abort();
}

size_t Find(const std::string& s, const char* needle) { return s.find(needle); }

void Reply(const uint8_t* data, size_t size) {
  // The judged bytes sit in a buffer that goes on: nothing past them may count.
  std::string buf((const char*)data, size);
  std::string padded = buf + "200respcode000000";
  int accepted = IsReplyAccepted(padded.data(), size);
  size_t code = Find(buf, "respcode");
  bool want = Find(buf, "200") != std::string::npos && code != std::string::npos &&
              buf.compare(code + 8, 6, "000000") == 0 && code + 14 <= size;
  Check(accepted == (want ? 1 : 0));
  int complete = IsReplyComplete(padded.data(), size);
  if (complete) Check(Find(buf, "\r\n\r\n") != std::string::npos);
}

void Body(const uint8_t* data, size_t size, size_t cap) {
  std::string out(cap + 1, '\x7f');
  long n = BuildSoapBody((const char*)data, size, &out[0], cap);
  size_t escaped = 0;
  for (size_t i = 0; i < size; ++i)
    escaped += data[i] == '&' ? 5 : (data[i] == '<' || data[i] == '>') ? 4 : 1;
  size_t want = SOAP_ENVELOPE_BYTES + escaped;
  Check(out[cap] == '\x7f');  // nothing beyond the buffer
  if (want + 1 > cap) {
    Check(n == -1 && (cap == 0 || out[0] == '\0'));
    return;
  }
  Check(n == (long)want && out[(size_t)n] == '\0');
  // Between the tags of arg0 no raw "<" or ">" is left, and every "&" starts an entity.
  const size_t before = 409, after = 67;  // the envelope's bytes before and after arg0's text
  Check(out.compare(before - 2, 2, "\">") == 0 && out.compare((size_t)n - after, 7, "</arg0>") == 0);
  std::string arg = out.substr(before, (size_t)n - after - before);
  Check(arg.find('<') == std::string::npos && arg.find('>') == std::string::npos);
  for (size_t at = arg.find('&'); at != std::string::npos; at = arg.find('&', at + 1))
    Check(arg.compare(at, 5, "&amp;") == 0 || arg.compare(at, 4, "&lt;") == 0 || arg.compare(at, 4, "&gt;") == 0);
}

void Lines(const uint8_t* data, size_t size) {
  if (size == 0) return;
  FILE* in = fmemopen((void*)data, size, "rb");
  FILE* out = tmpfile();
  if (!in || !out) abort();
  static UploadLine line;
  size_t total = 0;
  for (;;) {
    UploadLineKind kind = ReadUploadLine(in, &line);
    if (kind == UPLOAD_LINE_EOF) break;
    Check(line.rawLen <= UPLOAD_LINE_MAX + 2 && line.textLen <= line.rawLen && line.raw[line.rawLen] == '\0');
    fwrite(line.raw, 1, line.rawLen, out);
    total += line.rawLen;
    if (kind == UPLOAD_LINE_LONG && !line.hasEnd) total += (size_t)CopyLineRest(in, out);
    if (kind == UPLOAD_LINE_SHORT) total += (size_t)CopyFileRest(in, out);
  }
  // Every byte was read or copied once, in order.
  Check(total == size);
  rewind(out);
  std::string back(size, '\0');
  Check(fread(&back[0], 1, size, out) == size && memcmp(back.data(), data, size) == 0);
  fclose(out);
  fclose(in);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  uint8_t mode = data[0];
  ++data;
  --size;
  switch (mode % 3) {
    case 0: Reply(data, size); break;
    case 1: Body(data, size, (size_t)(mode / 3) * 24); break;
    default: Lines(data, size); break;
  }
  return 0;
}
