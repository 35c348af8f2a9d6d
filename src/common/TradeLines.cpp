// Writers and readers of single detail-file lines; no file access here.
#include "TradeLines.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

// Characters before the line end ("\n" or "\r\n").
size_t TextLength(const char* line) {
  // Strips one "\n" and then one "\r", so "abc\r\n" and "abc" both give 3 and the length limits
  // hold for either line end.
  size_t n = strlen(line);
  if (n > 0 && line[n - 1] == '\n') --n;
  if (n > 0 && line[n - 1] == '\r') --n;
  return n;
}

int CountBars(const char* line, size_t n) {
  int bars = 0;
  for (size_t i = 0; i < n; ++i) bars += line[i] == '|';
  return bars;
}

// The length of the fixed-width field up to its first zero byte.
int FieldLen(const char* field, int width) {
  // A null field counts as empty, and no byte at or past width is read, so fields without a
  // terminator are fine.
  int n = 0;
  while (field && n < width && field[n] != '\0') ++n;
  return n;
}

// snprintf returns the length it needed, so a result equal to cap already means a cut text: a
// 38-character key needs 39 bytes.
int Fits(int written, size_t cap) { return written >= 0 && (size_t)written < cap ? written : -1; }

}  // namespace

int FormatTradeKey(const char* merchantId, const char* terminalId, const char* batchNo, const char* cardTraceNo,
                   char* out, size_t cap) {
  if (!out) return -1;
  // Full fields give 15 + 8 + 6 + 6 characters and three bars, 38 in all. A shorter field shortens
  // the key, and FormatTradeRecordLine then refuses it.
  return Fits(snprintf(out, cap, "%.*s|%.*s|%.*s|%.*s", FieldLen(merchantId, 15), merchantId ? merchantId : "",
                       FieldLen(terminalId, 8), terminalId ? terminalId : "", FieldLen(batchNo, 6),
                       batchNo ? batchNo : "", FieldLen(cardTraceNo, 6), cardTraceNo ? cardTraceNo : ""),
              cap);
}

int TradeKeyEqual(const char* a, const char* b) {
  if (!a || !b) return 0;
  // Both texts must reach 38 characters before memcmp may read that far. What follows is ignored,
  // so a whole list line can be passed as a key.
  if (FieldLen(a, TRADE_KEY_LEN) < TRADE_KEY_LEN || FieldLen(b, TRADE_KEY_LEN) < TRADE_KEY_LEN) return 0;
  return memcmp(a, b, TRADE_KEY_LEN) == 0;
}

int FormatTradeListLine(const char* key, const char* cashTrace, time_t when, const char* code, const char* amount,
                        char* out, size_t cap) {
  if (!key || !out) return -1;
  char stamp[32] = "";
  const struct tm* local = localtime(&when);
  if (local) strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", local);
  // The key brings three bars and the format five, the eight a reader expects. A missing cashTrace
  // becomes six blanks, not an empty field, so ParseTradeListLine still shows the line.
  return Fits(snprintf(out, cap, "%s|%-6.*s|%s|%.*s|%.*s|0\n", key, FieldLen(cashTrace, 6),
                       cashTrace ? cashTrace : "", stamp, FieldLen(code, 2), code ? code : "",
                       FieldLen(amount, 12), amount ? amount : ""),
              cap);
}

int IsTradeListLineKept(const char* line) {
  if (!line) return 0;
  size_t n = TextLength(line);
  return n <= TRADE_LIST_READ_MAX && CountBars(line, n) == TRADE_LIST_BARS;
}

int ParseTradeListLine(const char* line, TradeListEntry* entry) {
  // This test also bounds the copies below: with at most 99 characters in the line, each field
  // fits its 100 bytes, and eight bars guarantee nine fields.
  if (!IsTradeListLineKept(line)) return 0;
  TradeListEntry local;
  TradeListEntry* e = entry ? entry : &local;
  size_t n = TextLength(line);
  size_t start = 0;
  for (int f = 0; f < TRADE_LIST_FIELDS; ++f) {
    size_t end = start;
    while (end < n && line[end] != '|') ++end;
    // An empty field hides the line; entry may by then hold the fields before it, so use it only
    // when the result is 1.
    if (end == start) return 0;
    memcpy(e->field[f], line + start, end - start);
    e->field[f][end - start] = '\0';
    start = end + 1;
  }
  return e->field[TRADE_LIST_FIELDS - 1][0] != '1';
}

int FormatTradeListAmount(const char* amountField, char* out, size_t cap) {
  if (!out) return -1;
  char digits[13] = "";
  if (amountField) snprintf(digits, sizeof digits, "%.12s", amountField);
  // Leading zeros drop out: "000000012345" is 12345 fen and prints as 123.45. An empty or null
  // field prints as 0.00.
  unsigned long long fen = strtoull(digits, nullptr, 10);
  return Fits(snprintf(out, cap, "%llu.%02llu", fen / 100, fen % 100), cap) < 0 ? -1 : 0;
}

int FormatTradeRecordLine(const char* key, const char* json, char* out, size_t cap) {
  if (!key || !json || !out) return -1;
  if (strlen(key) != TRADE_KEY_LEN || strlen(json) > TRADE_GOODS_JSON_MAX) return -1;
  // A bar would upset the count of four that marks a whole line, and a CR or LF would split the
  // record.
  if (strpbrk(json, "|\r\n")) return -1;
  return Fits(snprintf(out, cap, "0%s|%s\n", key, json), cap);
}

int IsTradeRecordLine(const char* line) {
  if (!line) return 0;
  size_t n = TextLength(line);
  // The minimum of 40 is state, key and fourth bar with no JSON, so line + 1 in
  // TradeRecordLineMatches stays inside the text.
  return n >= TRADE_RECORD_MIN && n <= TRADE_RECORD_READ_MAX;
}

int IsTradeRecordLineWhole(const char* line) {
  return IsTradeRecordLine(line) && CountBars(line, TextLength(line)) == TRADE_RECORD_BARS;
}

int TradeRecordLineMatches(const char* line, const char* key) {
  return IsTradeRecordLine(line) && TradeKeyEqual(line + 1, key);
}

const char* TradeRecordJson(const char* line, size_t* length) {
  if (!IsTradeRecordLineWhole(line)) return nullptr;
  size_t n = TextLength(line);
  const char* p = line;
  // p still advances after the fourth bar is counted, so it ends on the first character of the
  // JSON.
  for (int bars = 0; bars < TRADE_RECORD_BARS; ++p)
    if (*p == '|') ++bars;
  // The result points into line and runs on into its line end, so callers must take the length
  // from here and keep line alive.
  if (length) *length = n - (size_t)(p - line);
  return p;
}
