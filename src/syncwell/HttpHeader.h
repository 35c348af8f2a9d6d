// Searches in a received HTTP response header. The header need not be terminated: every
// search stays within its size, so a full 1,024-byte header is never read past its end.
#pragma once

// Offset of the first occurrence of name (case-sensitive) within header[0, size), or -1.
int HeaderFind(const char* header, int size, const char* name);
// The value of the first field called name: from skip characters after the name up to the next
// CR LF (or the end of the header), copied with a terminator into out (at most cap - 1
// characters). The number of characters copied, or -1 when the field is absent or cap < 1.
int HeaderFieldValue(const char* header, int size, const char* name, int skip, char* out, int cap);
// The status code: the number written by the characters at offsets 9 to 11 (as far as the
// header reaches), as in "HTTP/1.1 200 OK". -1 when size < 0.
int HeaderStatusCode(const char* header, int size);
// The line at *cursor, up to and including its LF, or to the end of the header, or cap
// characters, copied without a terminator; the cursor moves past it. At or beyond the end the
// cursor goes back to 0 and the result is -1.
int HeaderNextLine(const char* header, int size, int* cursor, char* out, int cap);
