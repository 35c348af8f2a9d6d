// One pass over the record file as the upload reads it: lines of up to 5,119 characters from a
// file opened in binary mode, so that every line (its line end included) can be written to the
// temporary file exactly as it was read. Pure file logic.
#pragma once
#include <stddef.h>
#include <stdio.h>

enum { UPLOAD_LINE_MAX = 5119 };  // characters of a line, without its line end

enum UploadLineKind {
  UPLOAD_LINE_EOF = 0,   // nothing more to read
  UPLOAD_LINE_SHORT,     // under 4 characters (its line feed counted): ends the pass
  UPLOAD_LINE_LONG,      // over 5,119 characters; without hasEnd the rest follows (CopyLineRest)
  UPLOAD_LINE_WHOLE      // a line of the file
};

struct UploadLine {
  char raw[UPLOAD_LINE_MAX + 3];  // the bytes as read: the text, its CR LF or LF; terminated
  size_t rawLen;                  // bytes in raw
  size_t textLen;                 // bytes before the line end
  bool hasEnd;                    // the line ends with a line feed
};

UploadLineKind ReadUploadLine(FILE* in, UploadLine* line);

// Copies the rest of the current line, through its line feed, from in to out unchanged. The
// bytes copied, or -1 when a write failed.
long CopyLineRest(FILE* in, FILE* out);
// Copies everything left in in to out unchanged. The bytes copied, or -1 when a write failed.
long CopyFileRest(FILE* in, FILE* out);
