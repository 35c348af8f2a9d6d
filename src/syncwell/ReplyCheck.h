// The checks of the management server's reply (StatusReply) and the reading of its members.
// Portable (no <windows.h>): the native fuzz build runs the raw checks (ReplyCheck.cpp).
#pragma once

// The raw shape of one member, found by the first occurrence of its key anywhere in the text.
// 0 passes; -1 fails (a missing key too).
int CheckJsonStringValue(const char* text, const char* key);  // "key":"value" with no comma in it
int CheckJsonBoolValue(const char* text, const char* key);    // true, TRUE, false or FALSE
// 0; -1 empty, "{}" or a leading blank; -2 .. -6 frequency, isCheck, isUpgrade, url, versionInfo.
int CheckStatusReply(const char* text);
// One member by cJSON into out (size bytes): the string, or "true"/"false" for isCheck and
// isUpgrade. 0; -1 no JSON, no such member, not a string, or a value that does not fit.
int GetPropertyValueByJson(const char* text, const char* key, char* out, int size);
