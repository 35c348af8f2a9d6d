// Reading the record file's lines for the upload, and copying what is not sent unchanged.
#include "UploadLines.h"

#include <string.h>

UploadLineKind ReadUploadLine(FILE* in, UploadLine* line) {
  line->rawLen = 0;
  line->textLen = 0;
  line->hasEnd = false;
  line->raw[0] = '\0';
  // Room for the longest line with its CR LF; a line that fills it without its line feed is long.
  const size_t room = UPLOAD_LINE_MAX + 2;
  int c = EOF;
  while (line->rawLen < room && (c = getc(in)) != EOF) {
    line->raw[line->rawLen++] = (char)c;
    if (c == '\n') break;
  }
  line->raw[line->rawLen] = '\0';
  if (line->rawLen == 0) return UPLOAD_LINE_EOF;
  size_t text = line->rawLen;
  if (line->raw[text - 1] == '\n') {
    line->hasEnd = true;
    --text;
    if (text > 0 && line->raw[text - 1] == '\r') --text;
  } else if (line->rawLen == room) {
    line->textLen = line->rawLen;  // the rest of the line is still in the file
    return UPLOAD_LINE_LONG;
  }
  line->textLen = text;
  if (text > UPLOAD_LINE_MAX) return UPLOAD_LINE_LONG;
  // As a text-mode read counts it: the characters and the line feed, not the CR.
  if (text + (line->hasEnd ? 1 : 0) < 4) return UPLOAD_LINE_SHORT;
  return UPLOAD_LINE_WHOLE;
}

long CopyLineRest(FILE* in, FILE* out) {
  long n = 0;
  int c;
  while ((c = getc(in)) != EOF) {
    if (putc(c, out) == EOF) return -1;
    ++n;
    if (c == '\n') break;
  }
  return n;
}

long CopyFileRest(FILE* in, FILE* out) {
  char buf[4096];
  long n = 0;
  size_t got;
  while ((got = fread(buf, 1, sizeof buf, in)) > 0) {
    if (fwrite(buf, 1, got, out) != got) return -1;
    n += (long)got;
  }
  return n;
}
