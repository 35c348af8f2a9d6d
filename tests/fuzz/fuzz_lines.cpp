// libFuzzer target: the line and record readers. Byte 0 picks one: a parameter-queue line; a
// tradelist.dat line; a record\traderecord.txt line; a card entry as track 2; an amount typed
// in yuan; a journal tradelog or a pending reversal tmplog made of the input (byte 1 gives its
// length in whole records and a tail). Each result is held to what its readers rely on.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <string>

#include "AmountText.h"
#include "EngineGlobals.h"
#include "ParamQueue.h"
#include "Paths.h"
#include "PendingReversal.h"
#include "Track2.h"
#include "TradeLines.h"
#include "TradeLog.h"
#include "fuzzkit.h"

namespace {

// The input as a line reader hands it over: up to its first NUL, and up to its first LF with it.
std::string AsLine(const std::string& text) {
  std::string line = text.c_str();
  size_t lf = line.find('\n');
  return lf == std::string::npos ? line : line.substr(0, lf + 1);
}

bool Digits(const std::string& s) { return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos; }

void Queue(std::string line) {
  line.resize(strlen(line.c_str()));
  std::string original = line;
  QueueChange c = {};
  QueueLineKind kind = ParseQueueLine(&line[0], &c);
  if (kind != QUEUE_CHANGE) return;
  // Four non-empty fields of the line, in order; the file a bare name of the program folder.
  for (const char* f : {c.file, c.section, c.key, c.value}) {
    Check(f != nullptr && *f != '\0' && f >= line.data() && f < line.data() + line.size());
    Check(original.find(f) != std::string::npos);
  }
  Check(IsBareFileName(c.file));
  std::string file = c.file;
  Check(file.find_first_of("\\/:") == std::string::npos && file.find("..") == std::string::npos);
  Check(strpbrk(c.value, "\r\n") == nullptr);
}

void ListLine(const std::string& text) {
  std::string line = AsLine(text);
  TradeListEntry e;
  int shown = ParseTradeListLine(line.c_str(), &e);
  int kept = IsTradeListLineKept(line.c_str());
  Check(shown == 0 || shown == 1);
  if (shown) {
    Check(kept == 1);
    for (int i = 0; i < TRADE_LIST_FIELDS; ++i) Check(e.field[i][0] != '\0' && strlen(e.field[i]) <= TRADE_LIST_READ_MAX);
  }
  char yuan[24];
  Check(FormatTradeListAmount(line.c_str(), yuan, sizeof yuan) == 0 && memchr(yuan, '\0', sizeof yuan));
}

void RecordLine(const std::string& text) {
  std::string line = AsLine(text);
  size_t len = 0;
  const char* json = TradeRecordJson(line.c_str(), &len);
  int whole = IsTradeRecordLineWhole(line.c_str());
  Check((json != nullptr) == (whole == 1));
  if (json) {
    Check(json >= line.c_str() && json + len <= line.c_str() + line.size());
    Check(memchr(json, '\n', len) == nullptr);
  }
  TradeRecordLineMatches(line.c_str(), "123456789012345|12345678|000001|000123");
  // A record line made from a key and a JSON text reads back as that text.
  std::string key = (line + std::string(TRADE_KEY_LEN, '0')).substr(0, TRADE_KEY_LEN);
  char out[TRADE_RECORD_READ_MAX + 2];
  int n = FormatTradeRecordLine(key.c_str(), line.c_str(), out, sizeof out);
  if (n > 0) {
    Check(TradeRecordLineMatches(out, key.c_str()) == 1);
    const char* back = TradeRecordJson(out, &len);
    if (IsTradeRecordLineWhole(out)) Check(back && std::string(back, len) == line);
  }
}

void Track(const std::string& text) {
  std::string entry = text.c_str();
  char code[TRACK2_CODE_BUF], track[TRACK2_BUF], card[CARDNO_DIGITS_BUF];
  memset(code, 'x', sizeof code);
  int rc = ParseTrack2(entry.c_str(), code, track, card);
  Check(memchr(code, '\0', sizeof code) != nullptr);
  if (rc != 0) {
    Check(strlen(code) == 2);
    return;
  }
  std::string t = track, c = card;
  Check(code[0] == '\0' && t.size() <= TRACK2_MAX && c.size() >= 5 && c.size() <= CARDNO_DIGITS_MAX && Digits(c));
  Check(t.compare(0, c.size() + 1, c + "=") == 0 && entry.find(t) != std::string::npos);
}

void Amount(const std::string& text) {
  std::string t = text.c_str();
  char fen[AMOUNT_FEN_BUF];
  int rc = AmountTextToFen(t.c_str(), fen);
  if (rc != AMOUNT_OK) return;
  // 12 digits of fen that say the same amount as the text.
  Check(strlen(fen) == 12 && Digits(fen));
  size_t dot = t.find('.');
  std::string whole = t.substr(0, dot), cents = dot == std::string::npos ? "" : t.substr(dot + 1);
  Check(cents.size() <= 2 && (whole.empty() || Digits(whole)) && (cents.empty() || Digits(cents)));
  cents.resize(2, '0');
  long long want = (whole.empty() ? 0 : std::stoll(whole)) * 100 + std::stoll(cents);
  Check(std::stoll(fen) == want);
}

bool CountRecords(const DynData&, long long, void* ctx) {
  ++*(long long*)ctx;
  return true;
}

void Journal(const std::string& bytes, uint8_t shape) {
  snprintf(gsTRADELOG, KIVO_PATH_MAX, "%s", fuzzkit::Scratch("tradelog").c_str());
  snprintf(gsTmpLog, KIVO_PATH_MAX, "%s", fuzzkit::Scratch("tmplog").c_str());
  size_t whole = shape % 4, tail = (size_t)(shape >> 2) * 97;
  bool tmplog = shape & 0x80;
  size_t unit = tmplog ? sizeof(PendingReversal) : sizeof(DynData);
  std::string file;
  for (size_t i = 0; i < whole * unit + tail % unit; ++i) file += bytes.empty() ? '\0' : bytes[i % bytes.size()];
  if (tmplog) {
    file.resize(whole ? unit + tail % 3 : tail % unit);  // whole, a little longer, or short
    fuzzkit::WriteFile(gsTmpLog, file);
    int rc = ReadTmpLog();
    if (file.size() >= unit) {
      Check(rc == 0 && memcmp(&gsTerm, file.data(), sizeof gsTerm) == 0 &&
            memcmp(&gsInData, file.data() + sizeof gsTerm, sizeof gsInData) == 0);
    } else {
      Check(rc == TMPLOG_NO_TERM || rc == TMPLOG_NO_IN);
    }
    return;
  }
  fuzzkit::WriteFile(gsTRADELOG, file);
  long long n = 0;
  long long walked = WalkTradeLog(CountRecords, &n);
  Check(walked == (long long)whole && n == (long long)whole && TradeLogCount() == (long long)whole);
  int found = FindTradeLog("000000");
  Check(whole ? found == TRADELOG_FOUND : found != TRADELOG_FOUND);
  if (whole) Check(giRecNo == (int)whole && memcmp(&dynData, file.data() + (whole - 1) * unit, unit) == 0);
  Check(fuzzkit::ReadFile(gsTRADELOG) == file);  // readers leave the journal as it was
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  std::string text((const char*)data + 2, size - 2);
  switch (data[0] % 6) {
    case 0: Queue(text); break;
    case 1: ListLine(text); break;
    case 2: RecordLine(text); break;
    case 3: Track(text); break;
    case 4: Amount(text); break;
    default: Journal(text, data[1]); break;
  }
  return 0;
}
