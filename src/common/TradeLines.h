// The lines of the detail files: TradeKey (merchant|terminal|batch|voucher of the host's answer),
// TradeListLine of tradelist.dat and TradeRecordLine of record\traderecord.txt, their
// writers' forms and their readers' rules. Lines are held with their "\n"; text-mode files
// store it as CR LF.
#pragma once
#include <stddef.h>
#include <time.h>

enum {
  TRADE_KEY_LEN = 38,
  TRADE_LIST_LINE_LEN = 84,        // with its "\n"
  TRADE_LIST_BARS = 8,
  TRADE_LIST_FIELDS = 9,
  TRADE_LIST_READ_MAX = 99,        // characters of a list line a reader takes
  TRADE_RECORD_BARS = 4,
  TRADE_RECORD_MIN = 40,           // a shorter record line is no record
  TRADE_RECORD_READ_MAX = 4095,    // characters of a record line a reader takes
  TRADE_GOODS_JSON_MAX = 4000
};

// The key from the four fixed-width fields of a TradeResponse (MerchantID 15, TerminalID 8,
// BathNo 6, CardTraceNo 6), each up to its first zero byte. out: at least TRADE_KEY_LEN + 1.
// The key's length (38 for full fields), or -1 when out is too small.
int FormatTradeKey(const char* merchantId, const char* terminalId, const char* batchNo, const char* cardTraceNo,
                   char* out, size_t cap);

// 1 when both texts start with the same TRADE_KEY_LEN characters (neither ending earlier), else 0.
int TradeKeyEqual(const char* a, const char* b);

// key|cashTrace|time|code|amount|0\n: cashTrace (6 bytes, up to a zero byte; null for none)
// left-aligned and blank-padded to 6, when as "%Y-%m-%d %H:%M:%S" local time, the 2 bytes of
// code and the 12 of amount (each up to a zero byte). The length, or -1 when out is too small.
int FormatTradeListLine(const char* key, const char* cashTrace, time_t when, const char* code, const char* amount,
                        char* out, size_t cap);

// The nine fields of a list line, each the text between its bars.
struct TradeListEntry {
  char field[TRADE_LIST_FIELDS][TRADE_LIST_READ_MAX + 1];
};

// 1 when a reader keeps the line: at most TRADE_LIST_READ_MAX characters (its "\n" aside)
// holding exactly 8 "|". Such a line survives rewrites of the list even when it is not listed.
int IsTradeListLineKept(const char* line);
// 1 when the line is kept and shown: all nine fields non-empty (entry filled, may be null) and
// the flag not beginning with "1". 0 otherwise.
int ParseTradeListLine(const char* line, TradeListEntry* entry);

// The amount field of a list line (its first 12 characters, a whole number of fen) as yuan,
// "%llu.%02llu". out: at least 24 bytes. 0, or -1 when out is too small.
int FormatTradeListAmount(const char* amountField, char* out, size_t cap);

// "0" key "|" json "\n". The length, or -1: key not TRADE_KEY_LEN characters, json over
// TRADE_GOODS_JSON_MAX characters or holding "|", CR or LF (the line would not read back), or
// out too small.
int FormatTradeRecordLine(const char* key, const char* json, char* out, size_t cap);

// 1 when the record line (with or without its "\n") counts as the record of a trade for the
// "filled" test: TRADE_RECORD_MIN to TRADE_RECORD_READ_MAX characters.
int IsTradeRecordLine(const char* line);
// 1 when the record line is one that replace and load take: a record line with exactly 4 "|".
int IsTradeRecordLineWhole(const char* line);
// 1 when the record line belongs to the key (characters 1 to 38), whatever its state.
int TradeRecordLineMatches(const char* line, const char* key);
// The goods JSON of a whole record line: the text after its fourth "|", without the line end.
// Null when the line is not whole.
const char* TradeRecordJson(const char* line, size_t* length);
