// The lines of the parameter queue tunewise.ini: "file,section,key,value", the value up to the
// first CR or LF. Pure text logic.
#pragma once

enum { QUEUE_LINE_MAX = 511 };  // a longer line does not fit the 512-byte line buffer

enum QueueLineKind {
  QUEUE_CHANGE = 0,       // four fields, cut into change
  QUEUE_NOT_A_CHANGE,     // not exactly three commas (comments, blank lines ...)
  QUEUE_EMPTY_FIELD,      // three commas, but a field is empty
  QUEUE_BAD_FILE          // the file field is not the bare name of a file of the program folder
};

struct QueueChange {
  const char* file;
  const char* section;
  const char* key;
  const char* value;
};

// Classifies one line as read (its line end may be there) and, for a change, cuts it in place
// into the four fields that change then points at.
QueueLineKind ParseQueueLine(char* line, QueueChange* change);

// A bare file name: not empty, no "\", "/", ":" and no "..".
bool IsBareFileName(const char* name);
