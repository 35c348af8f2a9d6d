// The categories of goods and the JSON texts of a consume's purchase record (host fields 46
// and 47). Category sums are kept in whole fen, 64 bits, so no float error reaches the sums.
#include "GoodsJson.h"

#include <cJSON.h>
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "GbkJson.h"
#include "NoteLog.h"

namespace {

const char kLogTag[] = "View";

// The order matters: SumsArray derives each code from the index, so entry i must carry the code D0
// followed by i + 1.
struct Category {
  const char* code;
  const char* name;
};
const Category kCategories[] = {
    {"D01", "药品"},     {"D02", "保健品"},   {"D03", "医疗器械"},
    {"D04", "保健服务"}, {"D05", "健身服务"}, {"D06", "体检服务"},
};
const int kCategoryCount = (int)(sizeof kCategories / sizeof kCategories[0]);

// Cuts text at every sep, keeping empty pieces; at most max pieces. The count, or -1 when
// there are more.
int SplitExact(char* text, char sep, char** pieces, int max) {
  int n = 0;
  for (char* p = text;;) {
    // The check comes before the store, so pieces is never written past max. An empty text still
    // gives one empty piece, and on -1 the text has already been cut at the first max separators.
    if (n == max) return -1;
    pieces[n++] = p;
    char* at = strchr(p, sep);
    if (!at) return n;
    *at = '\0';
    p = at + 1;
  }
}

int CountChar(const char* text, char c) {
  int n = 0;
  for (; *text; ++text) n += *text == c;
  return n;
}

// Rounding matters because a decimal such as 0.29 times 100 may land just below 29 in a double,
// and plain truncation would lose a fen. "15.50" gives 1550.
int64_t YuanTextToFen(const char* text) {
  double v = atof(text);
  // The negated test also turns NaN into 0. The upper bound keeps v * 100 at 9e17 or less, which
  // fits 64 bits.
  if (!(v > 0) || v > 9e15) return 0;
  return (int64_t)llround(v * 100.0);
}

// Copies a cJSON print into out when it fits; frees the print. 0 or -1.
int TakePrint(char* printed, char* out, size_t cap, size_t maxLen) {
  if (!printed) return -1;
  size_t n = strlen(printed);
  int rc = -1;
  // n < cap leaves room for the terminator; a longer text is refused whole, never cut, since cut
  // JSON would not parse.
  if (n <= maxLen && n < cap) {
    memcpy(out, printed, n + 1);
    rc = 0;
  }
  cJSON_free(printed);
  return rc;
}

// Takes the first four fields of a row; the fifth, the amount, goes only into the sums.
cJSON* ListItem(char** f) {
  cJSON* item = cJSON_CreateObject();
  if (!item) return nullptr;
  cJSON_AddItemToObject(item, "code", GbkJsonCreateString(f[0]));
  cJSON_AddItemToObject(item, "name", GbkJsonCreateString(f[1]));
  cJSON_AddItemToObject(item, "price", GbkJsonCreateString(f[2]));
  cJSON_AddItemToObject(item, "number", GbkJsonCreateString(f[3]));
  return item;
}

cJSON* SumsArray(const int64_t* sums) {
  cJSON* array = cJSON_CreateArray();
  for (int i = 0; array && i < kCategoryCount; ++i) {
    if (sums[i] <= 0) continue;
    char code[8], amount[32];
    snprintf(code, sizeof code, "D0%d", i + 1);
    // The remainder is padded to two digits: 1505 fen prints as "15.05", not "15.5".
    snprintf(amount, sizeof amount, "%lld.%02lld", (long long)(sums[i] / 100), (long long)(sums[i] % 100));
    cJSON* item = cJSON_CreateObject();
    cJSON_AddItemToObject(item, "SortCode", cJSON_CreateString(code));
    cJSON_AddItemToObject(item, "SortAmount", cJSON_CreateString(amount));
    cJSON_AddItemToArray(array, item);
  }
  return array;
}

// The rows into the list array and the sums; -1 on a malformed row.
int AddRows(char** rows, int count, cJSON* list, int64_t* sums) {
  for (int r = 0; r < count; ++r) {
    // Counting first guarantees that SplitExact fills all five pointers, and it lets the log show
    // the row before it is cut up.
    if (CountChar(rows[r], ',') != 4) {
      LOG_ERROR(kLogTag, "row %d has not five fields: [%s]", r + 1, rows[r]);
      return -1;
    }
    char* f[5];
    SplitExact(rows[r], ',', f, 5);
    cJSON* item = ListItem(f);
    if (!item) return -1;
    // From here the list owns the item, so a later -1 needs no clean-up here: BuildGoodsJson
    // deletes the whole list.
    cJSON_AddItemToArray(list, item);
    int64_t fen = YuanTextToFen(f[4]);
    for (int i = 0; i < kCategoryCount; ++i) {
      // Only the first three characters are compared. A row with an unknown code stays in the list
      // but adds to no sum.
      if (strncmp(f[0], kCategories[i].code, 3) != 0) continue;
      // Tested before adding, because signed overflow is undefined. fen is never negative, so the
      // subtraction itself cannot overflow.
      if (sums[i] > INT64_MAX - fen) {
        LOG_ERROR(kLogTag, "row %d: the sum of %s goes beyond 64 bits of fen", r + 1, kCategories[i].code);
        return -1;
      }
      sums[i] += fen;
    }
  }
  return 0;
}

}  // namespace

const char* GoodsCategoryName(const char* code) {
  for (const Category& c : kCategories)
    if (code && strcmp(code, c.code) == 0) return c.name;
  return nullptr;
}

const char* GoodsCategoryCode(const char* name) {
  for (const Category& c : kCategories)
    if (name && strcmp(name, c.name) == 0) return c.code;
  return nullptr;
}

int BuildGoodsJson(char* record, char* sumsOut, size_t sumsCap, char* listOut, size_t listCap) {
  if (!record || !sumsOut || !listOut || sumsCap == 0 || listCap == 0) return -1;
  sumsOut[0] = '\0';
  listOut[0] = '\0';
  int bars = CountChar(record, '|');
  if (bars == 0 && record[0] == '\0') return -1;
  LOG_DEBUG(kLogTag, "the list number: = [%d]", bars + 1);
  char* rows[GOODS_MAX_ROWS];
  int count = SplitExact(record, '|', rows, GOODS_MAX_ROWS);
  if (count < 0) {
    LOG_ERROR(kLogTag, "more than %d rows in the purchase record", GOODS_MAX_ROWS);
    return -1;
  }
  int64_t sums[kCategoryCount] = {0};
  cJSON* list = cJSON_CreateArray();
  int rc = list ? AddRows(rows, count, list, sums) : -1;
  if (rc == 0) rc = TakePrint(cJSON_PrintUnformatted(list), listOut, listCap, GOODS_LIST_MAX);
  cJSON_Delete(list);
  if (rc == 0) {
    cJSON* array = SumsArray(sums);
    rc = array ? TakePrint(cJSON_PrintUnformatted(array), sumsOut, sumsCap, sumsCap - 1) : -1;
    cJSON_Delete(array);
  }
  // The list text may already be in place when the sums fail, so both outputs are emptied
  // together.
  if (rc != 0) {
    listOut[0] = '\0';
    sumsOut[0] = '\0';
    return -1;
  }
  LOG_DEBUG(kLogTag, "the out46 : = [%s]", sumsOut);
  LOG_DEBUG(kLogTag, "the out47 : = [%s]", listOut);
  return 0;
}
