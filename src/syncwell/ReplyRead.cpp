// GetPropertyValueByJson: one member of the reply by cJSON (see ReplyCheck.h). Log module tag "CWelo".
#include <string.h>

#include "NoteLog.h"
#include "ReplyCheck.h"
#include "cJSON.h"

namespace {
// Parses the reply afresh for the one member asked for, copies its text to the caller's buffer and
// frees the parsed tree on each way out after a good parse.
const char kTag[] = "CWelo";
}  // namespace

int GetPropertyValueByJson(const char* text, const char* key, char* out, int size) {
  if (!text || !text[0] || strncmp(text, "{}", 2) == 0) {
    LOG_ERROR(kTag, "GetPropertyValueByJson return: sReceiveJsonDate:[%s]", text ? text : "");
    return -1;
  }
  if (!key || !out || size <= 0) return -1;
  cJSON* root = cJSON_Parse(text);
  if (!root) {
    const char* where = cJSON_GetErrorPtr();
    LOG_ERROR(kTag, "GetPropertyValueByJson %s error: = [%.64s]", key, where ? where : "");
    return -1;
  }
  cJSON* item = cJSON_GetObjectItem(root, key);
  const char* value = nullptr;
  if (item) {
    // The two flags skip the string test: a value that is not a JSON true, even the string "true",
    // reads as "false".
    if (strcmp(key, "isCheck") == 0 || strcmp(key, "isUpgrade") == 0) value = cJSON_IsTrue(item) ? "true" : "false";
    else if (cJSON_IsString(item) && item->valuestring) value = item->valuestring;
  }
  if (!value) {
    LOG_ERROR(kTag, "cJSON_GetObjectItem %s error", key);
    cJSON_Delete(root);
    return -1;
  }
  // The value and its terminator must fit.
  if (strlen(value) >= (size_t)size) {
    LOG_ERROR(kTag, "input len error");
    cJSON_Delete(root);
    return -1;
  }
  // value may point into the tree, so the copy comes before cJSON_Delete. A size of 100 takes 99
  // characters and the terminator.
  memcpy(out, value, strlen(value) + 1);
  cJSON_Delete(root);
  return 0;
}
