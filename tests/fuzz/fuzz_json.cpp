// libFuzzer target: the JSON texts. Byte 0 picks one of: a balance answer's category list and
// the balance dialog's texts; a purchase record turned into the item list and the category
// sums; a GBK text quoted and read back; a management server's reply read member by member.
// Byte 1 gives buffer sizes. Every output stays in its buffer, and what is written reads back
// when it was whole GBK text (the goods grid and the dialogs hold no other).
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <cJSON.h>

#include <set>
#include <string>
#include <vector>

#include "BalanceText.h"
#include "GbkJson.h"
#include "GoodsJson.h"
#include "ReplyCheck.h"
#include "fuzzkit.h"

namespace {

bool Digits(const char* s, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (s[i] < '0' || s[i] > '9') return false;
  return true;
}

void Balance(const std::string& text, uint8_t room) {
  char bufs[BALANCE_CATEGORIES][BALANCE_FEN_BUF];
  char* out[BALANCE_CATEGORIES];
  for (int i = 0; i < BALANCE_CATEGORIES; ++i) {
    memset(bufs[i], 0, sizeof bufs[i]);
    out[i] = bufs[i];
  }
  int rc = cJsonSplit46(text.c_str(), out);
  Check(rc == 0 || rc == -1);
  // "%012.0f" of the fen: 12 characters, digits after an optional sign.
  for (int i = 0; i < BALANCE_CATEGORIES; ++i) {
    bool sign = bufs[i][0] == '-';
    Check(bufs[i][0] == '\0' || (strlen(bufs[i]) == 12 && Digits(bufs[i] + sign, 12 - sign)));
  }

  static DynData dyn;
  memset(&dyn, 0, sizeof dyn);
  size_t n = text.size() < sizeof dyn.resF046 ? text.size() : sizeof dyn.resF046;
  memcpy(dyn.resF046, text.data(), n);
  dyn.lenF046 = (room & 0x80) ? (int32_t)n : (int32_t)(room * 9) - 300;  // also lengths past the member
  for (size_t i = 0; i < sizeof dyn.resF054; ++i) dyn.resF054[i] = (char)('0' + (room + i) % 11);
  for (size_t i = 0; i < sizeof dyn.resF061; ++i) dyn.resF061[i] = (char)('0' + (room * 3 + i) % 10);
  char texts[BALANCE_TEXTS][BALANCE_TEXT_BUF];
  memset(texts, 'x', sizeof texts);
  rc = BuildBalanceTexts(&dyn, texts);
  Check(rc == 0 || rc == -1);
  if (rc == 0)
    for (int i = 0; i < BALANCE_TEXTS; ++i) Check(memchr(texts[i], '\0', BALANCE_TEXT_BUF) != nullptr);
}

// Text a GBK edit control can hold: every lead byte has its trail byte.
bool WholeGbk(const std::string& t) {
  for (size_t i = 0; i < t.size(); ++i) {
    if (!IsGbkLeadByte((unsigned char)t[i])) continue;
    unsigned char trail = i + 1 < t.size() ? (unsigned char)t[i + 1] : 0;
    if (trail < 0x40 || trail == 0x7F || trail == 0xFF) return false;
    ++i;
  }
  return true;
}

void Goods(const std::string& text, uint8_t room) {
  std::string record = text.c_str();
  size_t rows = 1;
  for (char c : record) rows += c == '|';
  std::vector<char> work(record.begin(), record.end());
  work.push_back('\0');
  size_t sumsCap = (room & 1) ? GOODS_SUMS_CAP : 1 + room;
  size_t listCap = (room & 2) ? GOODS_LIST_CAP : 1 + room * 8;
  std::vector<char> sums(sumsCap + 1, '\x7f'), list(listCap + 1, '\x7f');
  int rc = BuildGoodsJson(work.data(), sums.data(), sumsCap, list.data(), listCap);
  Check(sums[sumsCap] == '\x7f' && list[listCap] == '\x7f');
  if (rc != 0) {
    Check(rc == -1 && sums[0] == '\0' && list[0] == '\0');
    return;
  }
  Check(strlen(list.data()) <= GOODS_LIST_MAX);
  if (!WholeGbk(record)) return;
  // The list holds one item per row, each name as the row gave it.
  cJSON* items = GbkJsonParse(list.data(), nullptr);
  Check(cJSON_IsArray(items) && (size_t)cJSON_GetArraySize(items) == rows);
  size_t from = 0;
  for (size_t r = 0; r < rows; ++r) {
    size_t bar = record.find('|', from);
    std::string row = record.substr(from, bar == std::string::npos ? std::string::npos : bar - from);
    from = bar + 1;
    std::string name = row.substr(row.find(',') + 1);
    name = name.substr(0, name.find(','));
    const cJSON* got = cJSON_GetObjectItemCaseSensitive(cJSON_GetArrayItem(items, (int)r), "name");
    Check(cJSON_IsString(got) && name == got->valuestring);
  }
  cJSON_Delete(items);
  // The sums: at most one entry per category, each above nothing.
  cJSON* s = GbkJsonParse(sums.data(), nullptr);
  Check(cJSON_IsArray(s) && cJSON_GetArraySize(s) <= 6);
  std::set<std::string> codes;
  const cJSON* e;
  cJSON_ArrayForEach(e, s) {
    const cJSON* code = cJSON_GetObjectItemCaseSensitive(e, "SortCode");
    const cJSON* amount = cJSON_GetObjectItemCaseSensitive(e, "SortAmount");
    Check(cJSON_IsString(code) && GoodsCategoryName(code->valuestring) && codes.insert(code->valuestring).second);
    Check(cJSON_IsString(amount) && amount->valuestring[0] != '-');
  }
  cJSON_Delete(s);
}

void Quote(const std::string& text) {
  std::string plain = text.c_str();
  std::string quoted = GbkJsonQuote(plain.c_str());
  size_t at = 0;
  cJSON* v = GbkJsonParse(quoted.c_str(), &at);
  if (WholeGbk(plain)) Check(cJSON_IsString(v) && plain == v->valuestring);
  cJSON_Delete(v);
}

void Reply(const std::string& text, uint8_t room) {
  std::string body = text.c_str();
  int check = CheckStatusReply(body.c_str());
  Check(check <= 0 && check >= -6);
  static const char* const kKeys[] = {"frequency", "isCheck", "isUpgrade", "url", "versionInfo"};
  int size = room % 120;
  for (const char* key : kKeys) {
    std::vector<char> out((size_t)(size ? size : 1) + 1, '\x7f');
    int rc = GetPropertyValueByJson(body.c_str(), key, out.data(), size);
    Check(out[(size_t)(size ? size : 1)] == '\x7f');
    if (rc != 0) continue;
    Check(rc == 0 && size > 0 && memchr(out.data(), '\0', (size_t)size) != nullptr);
    if (key[0] == 'i') Check(strcmp(out.data(), "true") == 0 || strcmp(out.data(), "false") == 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  std::string text((const char*)data + 2, size - 2);
  switch (data[0] % 4) {
    case 0: Balance(text, data[1]); break;
    case 1: Goods(text, data[1]); break;
    case 2: Quote(text); break;
    default: Reply(text, data[1]); break;
  }
  return 0;
}
