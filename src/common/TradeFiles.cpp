// Appends, reads and whole-file rewrites of the detail files.
#include "TradeFiles.h"

#include <stdio.h>
#include <string.h>

#include "KivoPlatform.h"
#include "TradeLines.h"

namespace {

int CountBars(const std::string& line) {
  int n = 0;
  for (char c : line) n += c == '|';
  return n;
}

// Writes the lines to path in text mode and closes it. 0 or -1.
int WriteAll(const std::string& path, const std::vector<std::string>& lines) {
  // Text mode turns each "\n" into CR LF on Windows, so the lines must carry a bare "\n".
  FILE* f = fopen(path.c_str(), "w");
  if (!f) return -1;
  bool ok = true;
  // After the first failed write the remaining lines are skipped, but the flush and the close
  // below still run, so the file is not left open.
  for (const std::string& line : lines) ok = ok && fputs(line.c_str(), f) >= 0;
  ok = fflush(f) == 0 && ok;
  return fclose(f) == 0 && ok ? 0 : -1;
}

}  // namespace

int ReadTextLines(const char* path, std::vector<std::string>* lines) {
  if (!path || !lines) return -1;
  FILE* f = fopen(path, "r");
  if (!f) return -1;
  // Cleared only once the file is open, so a failed open leaves the caller's lines alone.
  lines->clear();
  std::string line;
  char buf[1024];
  // A line longer than the buffer arrives in pieces and is joined until its "\n" shows up: 2,500
  // characters take three reads.
  while (fgets(buf, sizeof buf, f)) {
    line += buf;
    if (!line.empty() && line.back() == '\n') {
      lines->push_back(line);
      line.clear();
    }
  }
  if (!line.empty()) lines->push_back(line + "\n");
  fclose(f);
  return 0;
}

int RewriteTextLines(const char* path, const std::vector<std::string>& lines) {
  if (!path) return -1;
  if (lines.empty()) {
    if (remove(path) == 0) return 0;
    // A failed remove may just mean there was no file, so a trial open decides: if it opens, the
    // file is still there and the result is -2.
    FILE* f = fopen(path, "r");
    if (!f) return 0;  // already gone
    fclose(f);
    return -2;
  }
  std::string tmp = std::string(path) + ".tmp";
  // The old file is not touched until the new content is completely written and closed; both
  // failure paths remove the temporary file.
  if (WriteAll(tmp, lines) != 0) {
    remove(tmp.c_str());
    return -1;
  }
  if (PlatReplaceFile(tmp.c_str(), path) != 0) {
    remove(tmp.c_str());
    return -2;
  }
  return 0;
}

int AppendTextLine(const char* path, const char* line) {
  if (!path || !line) return -1;
  FILE* f = fopen(path, "a+");
  if (!f) return -1;
  bool ok = fputs(line, f) >= 0;
  ok = fflush(f) == 0 && ok;
  return fclose(f) == 0 && ok ? 0 : -1;
}

int LoadTradeList(const char* listPath, std::vector<std::string>* lines) {
  std::vector<std::string> all;
  if (!lines || ReadTextLines(listPath, &all) != 0) return -1;
  // Cleared after the read has succeeded, so on -1 the caller keeps its former list.
  lines->clear();
  for (const std::string& line : all)
    if (IsTradeListLineKept(line.c_str())) lines->push_back(line);
  return 0;
}

int HasTradeRecord(const char* recordPath, const char* listLine) {
  std::vector<std::string> all;
  if (ReadTextLines(recordPath, &all) != 0) return -1;
  for (const std::string& line : all)
    if (TradeRecordLineMatches(line.c_str(), listLine)) return 1;
  return 0;
}

int SaveTradeRecord(const char* recordPath, const char* key, const char* json, int replace) {
  if (!recordPath) return -1;
  // The longest line takes 4,041 characters (state, key, bar, 4,000 of JSON, line end) and a
  // terminator; the buffer has 4,046 bytes.
  std::vector<char> fresh(TRADE_GOODS_JSON_MAX + TRADE_KEY_LEN + 8);
  if (FormatTradeRecordLine(key, json, fresh.data(), fresh.size()) < 0) return -1;
  std::vector<std::string> all, kept;
  // Missing (or unreadable: never replace what could not be read): append.
  if (!replace || ReadTextLines(recordPath, &all) != 0) return AppendTextLine(recordPath, fresh.data());
  bool placed = false;
  for (const std::string& line : all) {
    // Runs before the key test, so a damaged line of this key is dropped and does not count as its
    // place.
    if (CountBars(line) != TRADE_RECORD_BARS) continue;
    if (TradeRecordLineMatches(line.c_str(), key)) {
      if (!placed) kept.push_back(fresh.data());
      placed = true;
      continue;
    }
    kept.push_back(line);
  }
  if (!placed) kept.push_back(fresh.data());
  return RewriteTextLines(recordPath, kept) == 0 ? 0 : -1;
}

int LoadTradeRecord(const char* recordPath, const char* key, std::string* json) {
  std::vector<std::string> all;
  if (!json || ReadTextLines(recordPath, &all) != 0) return -1;
  for (const std::string& line : all) {
    size_t n = 0;
    const char* text = TradeRecordJson(line.c_str(), &n);
    // A line of the key without exactly four bars gives no text and is passed over, so a later
    // whole one can still be found.
    if (text && TradeRecordLineMatches(line.c_str(), key)) {
      json->assign(text, n);
      return 1;
    }
  }
  return 0;
}

int ReconcileTradeFiles(const char* listPath, const char* recordPath, std::vector<std::string>* listLines,
                        int* retained) {
  if (retained) *retained = 0;
  std::vector<std::string> records;
  if (!listLines || ReadTextLines(recordPath, &records) != 0) return -1;
  // Works on a copy, so listLines still matches the file on disk if the rewrite below fails.
  std::vector<std::string> remaining = *listLines, kept;
  for (const std::string& line : records) {
    if (line == "\n") continue;
    // State "0" is still waiting for upload: the line stays, and so does its trade in the list.
    if (line[0] == '0') {
      kept.push_back(line);
      continue;
    }
    for (size_t i = 0; i < remaining.size(); ++i) {
      if (line.size() > 1 && TradeKeyEqual(remaining[i].c_str(), line.c_str() + 1)) {
        // One uploaded line takes out one list line; two list lines with the same key need two
        // uploaded lines.
        remaining.erase(remaining.begin() + (long)i);
        break;
      }
    }
  }
  // The list goes first. In the reverse order, a failed list rewrite would leave uploaded trades
  // in the list with no record line left to remove them.
  if (RewriteTextLines(listPath, remaining) != 0) return -2;
  *listLines = remaining;
  if (retained) *retained = (int)kept.size();
  return RewriteTextLines(recordPath, kept) == 0 ? 0 : -3;
}
