// Parsing of the parameter queue's lines (see ParamQueue.h).
#include "ParamQueue.h"

#include <string.h>

#include "TextUtil.h"

bool IsBareFileName(const char* name) {
  if (!name || !*name) return false;
  if (strpbrk(name, "\\/:")) return false;
  return strstr(name, "..") == NULL;
}

QueueLineKind ParseQueueLine(char* line, QueueChange* change) {
  if (!line || CountSubstring(line, ",") != 3) return QUEUE_NOT_A_CHANGE;
  line[strcspn(line, "\r\n")] = '\0';
  char* pieces[4] = {NULL, NULL, NULL, NULL};
  // Consecutive commas count as one, so fewer than four pieces means an empty field.
  if (SplitString(pieces, line, ",", 4) < 4) return QUEUE_EMPTY_FIELD;
  if (!IsBareFileName(pieces[0])) return QUEUE_BAD_FILE;
  change->file = pieces[0];
  change->section = pieces[1];
  change->key = pieces[2];
  change->value = pieces[3];
  return QUEUE_CHANGE;
}
