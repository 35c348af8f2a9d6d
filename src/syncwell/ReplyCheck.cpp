// The raw checks of the reply (see ReplyCheck.h). Log module tag "CWelo".
#include "ReplyCheck.h"

#include <string.h>

#include "NoteLog.h"

namespace {

const char kTag[] = "CWelo";

// Where the value begins: two characters after the key (past its closing quote and the colon),
// or null when the key is missing or the text ends first.
const char* ValueStart(const char* text, const char* key) {
  if (!text || !key || !key[0]) return nullptr;
  const char* at = strstr(text, key);
  if (!at) return nullptr;
  size_t rest = strlen(at);
  size_t skip = strlen(key) + 2;
  if (skip >= rest) return nullptr;
  return at + skip;
}

}  // namespace

int CheckJsonStringValue(const char* text, const char* key) {
  const char* v = ValueStart(text, key);
  if (!v || *v != '"') return -1;
  const char* comma = strchr(v, ',');
  if (comma) return comma[-1] == '"' ? 0 : -1;
  const char* brace = strchr(v, '}');
  return brace && brace[-1] == '"' ? 0 : -1;
}

int CheckJsonBoolValue(const char* text, const char* key) {
  const char* v = ValueStart(text, key);
  if (!v) return -1;
  if (!strchr(v, ',') && !strchr(v, '}')) return -1;
  static const char* const kWords[] = {"true", "TRUE", "fals", "FALS"};
  for (const char* w : kWords)
    if (strncmp(v, w, 4) == 0) return 0;
  return -1;
}

int CheckStatusReply(const char* text) {
  if (!text || !text[0] || strncmp(text, "{}", 2) == 0 || text[0] == ' ') {
    LOG_ERROR(kTag, "recv json data is null.");
    return -1;
  }
  if (CheckJsonStringValue(text, "frequency") != 0) {
    LOG_ERROR(kTag, "recv frequency of json data format error.");
    return -2;
  }
  if (CheckJsonBoolValue(text, "isCheck") != 0) {
    LOG_ERROR(kTag, "recv isCheck of json data format error.");
    return -3;
  }
  if (CheckJsonBoolValue(text, "isUpgrade") != 0) {
    LOG_ERROR(kTag, "recv isUpgrade of json data format error.");
    return -4;
  }
  if (CheckJsonStringValue(text, "url") != 0) {
    LOG_ERROR(kTag, "recv url of json data format error.");
    return -5;
  }
  if (CheckJsonStringValue(text, "versionInfo") != 0) {
    LOG_ERROR(kTag, "recv versionInfo of json data format error.");
    return -6;
  }
  return 0;
}
