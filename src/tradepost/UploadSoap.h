// The text of one upload exchange: the SOAP body that carries a record line, when the back
// office's reply is complete and whether it accepted the line. Pure text logic.
#pragma once
#include <stddef.h>

enum {
  UPLOAD_REQUEST_MAX = 5119,  // header and body of one request together
  UPLOAD_REPLY_MAX = 5119,    // bytes of a reply that are read and judged
  SOAP_ENVELOPE_BYTES = 476   // the body without the line
};

// The body for text (len bytes: the record line in UTF-8 from its second character through its
// line feed), "&", "<" and ">" written as entities, terminated in out. Its length, or -1 (out
// emptied) when it does not fit cap bytes with the terminator.
long BuildSoapBody(const char* text, size_t len, char* out, size_t cap);

// 1 when the len bytes of reply hold the whole of it: a header with a Content-Length and that
// many bytes after it. 0 while more may come (no header end yet, or no Content-Length: the
// reply then ends when the peer closes).
int IsReplyComplete(const char* reply, size_t len);

// 1 when the len bytes of reply hold "200" and the six bytes right after the first "respcode"
// are "000000"; else 0.
int IsReplyAccepted(const char* reply, size_t len);
