// The balance dialog's figures (see BalanceText.h).
#include "BalanceText.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <cJSON.h>

#include "NoteLog.h"

namespace {

const char kTag[] = "Interface";
const char* const kCodes[BALANCE_CATEGORIES] = {"D01", "D02", "D03", "D04", "D05", "D06"};

// The string member of an item, or NULL.
const char* StringMember(const cJSON* item, const char* name) {
  const cJSON* m = cJSON_GetObjectItemCaseSensitive(item, name);
  return cJSON_IsString(m) ? m->valuestring : NULL;
}

int CategoryOf(const char* code) {
  for (int i = 0; i < BALANCE_CATEGORIES; ++i)
    if (strncmp(code, kCodes[i], 3) == 0) return i;
  return -1;
}

// "%012.0f" of the yuan text x 100 into out. false (out kept) when it is not finite or does
// not fit 12 characters.
bool FormatFen(const char* yuan, char* out) {
  double fen = strtod(yuan, NULL) * 100;
  char text[BALANCE_FEN_BUF];
  int n = isfinite(fen) ? snprintf(text, sizeof text, "%012.0f", fen) : -1;
  if (n < 0 || n >= (int)sizeof text) return false;
  memcpy(out, text, sizeof text);
  return true;
}

// A digit field of the answer read as a decimal number; nothing readable gives 0.
long long FieldNumber(const char* field, size_t width) {
  char text[32];
  if (width >= sizeof text) width = sizeof text - 1;
  memcpy(text, field, width);
  text[width] = '\0';
  return strtoll(text, NULL, 10);
}

}  // namespace

int cJsonSplit46(const char* json, char* const out[BALANCE_CATEGORIES]) {
  cJSON* root = cJSON_Parse(json);
  if (!root) {
    const char* at = cJSON_GetErrorPtr();
    LOG_ERROR(kTag, "cJsonSplit46 46: = [%.200s] (offset %d)", at ? at : "",
              at ? (int)(at - json) : -1);
    return 0;
  }
  int count = cJSON_IsArray(root) ? cJSON_GetArraySize(root) : -1;
  if (count != BALANCE_CATEGORIES) {
    LOG_ERROR(kTag, "cJsonSplit46: %d items, not %d", count, BALANCE_CATEGORIES);
    cJSON_Delete(root);
    return -1;
  }
  const cJSON* item = NULL;
  cJSON_ArrayForEach(item, root) {
    const char* code = StringMember(item, "SortCode");
    const char* amount = StringMember(item, "SortAmt");
    int category = code && amount ? CategoryOf(code) : -1;
    if (category < 0) {
      LOG_WARN(kTag, "cJsonSplit46: item [%.8s] [%.20s] skipped", code ? code : "", amount ? amount : "");
      continue;
    }
    if (!FormatFen(amount, out[category]))
      LOG_ERROR(kTag, "cJsonSplit46: %s amount [%.40s] does not fit 12 digits of fen: refused", kCodes[category],
                amount);
  }
  cJSON_Delete(root);
  return 0;
}

int BuildBalanceTexts(const DynData* dyn, char texts[BALANCE_TEXTS][BALANCE_TEXT_BUF]) {
  char fen[BALANCE_CATEGORIES][BALANCE_FEN_BUF];
  char* slots[BALANCE_CATEGORIES];
  for (int i = 0; i < BALANCE_CATEGORIES; ++i) {
    memcpy(fen[i], "000000000000", BALANCE_FEN_BUF);
    slots[i] = fen[i];
  }
  // The field is not terminated when full: the reader gets a terminated copy of its length.
  char json[1000];
  const int cap = (int)sizeof json - 1;
  int len = dyn->lenF046 < 0 ? 0 : dyn->lenF046 > cap ? cap : dyn->lenF046;
  memcpy(json, dyn->resF046, (size_t)len);
  json[len] = '\0';
  if (cJsonSplit46(json, slots) == -1) return -1;

  long long drug = FieldNumber(dyn->resF054 + 2, 9);
  long long nodrug = FieldNumber(dyn->resF054 + 11, 9);
  long long credit = FieldNumber(dyn->resF061 + 2, 14);
  snprintf(texts[0], BALANCE_TEXT_BUF, "%12.2f", (double)(nodrug + drug) / 100);
  snprintf(texts[1], BALANCE_TEXT_BUF, "%14.2f", (double)credit / 100);
  for (int i = 0; i < BALANCE_CATEGORIES; ++i)
    snprintf(texts[2 + i], BALANCE_TEXT_BUF, "%12.2f", (double)FieldNumber(fen[i], 12) / 100);
  texts[8][0] = '\0';
  return 0;
}
