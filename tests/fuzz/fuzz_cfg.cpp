// libFuzzer target: the settings files. The input is a file, a section, a key and a value
// (separated by NUL bytes) and a byte of reading room. SetCfgItem and its no-write probe must
// agree; a refused change leaves the file byte for byte; an accepted one changes exactly one
// line into key=value and that value reads back; GetCfgItem, GetCfgItemN, LoadCfgTable and
// GetCfgValue stay within their buffers.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "CfgFile.h"
#include "FlatCfg.h"
#include "fuzzkit.h"

namespace {

// after == before[0, a) + key=value + blanks [+ CR LF] + before[b, end), where before[a, b)
// holds no LF but maybe one at its end (the one line changed, or none: an insertion).
bool OneLineChanged(const std::string& before, const std::string& after, const std::string& line) {
  for (size_t a = after.find(line); a != std::string::npos; a = after.find(line, a + 1)) {
    if (a > before.size() || before.compare(0, a, after, 0, a) != 0) break;
    size_t e = a + line.size();
    while (e < after.size() && after[e] == ' ') ++e;
    for (int crlf = 0; crlf < 2; ++crlf) {
      size_t end = e;
      if (crlf) {
        if (after.compare(e, 2, "\r\n") != 0) continue;
        end = e + 2;
      }
      size_t rest = after.size() - end;
      if (rest > before.size() - a) continue;
      size_t b = before.size() - rest;
      if (before.compare(b, rest, after, end, rest) != 0) continue;
      std::string old = before.substr(a, b - a);
      // A lone CR is text to the reader; only LF ends a line.
      size_t eol = old.find('\n');
      if (eol == std::string::npos || eol + 1 == old.size()) return true;
    }
  }
  return false;
}

bool Terminated(const char* buf, size_t cap) { return memchr(buf, '\0', cap) != nullptr; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  size_t room = data[0];
  std::string parts[4];
  fuzzkit::Split(data + 1, size - 1, parts, 4);
  const std::string& file = parts[0];
  const char* section = parts[1].c_str();
  const char* key = parts[2].c_str();
  const char* value = parts[3].c_str();
  std::string path = fuzzkit::Scratch("set.ini");
  fuzzkit::WriteFile(path, file);

  int probe = ProbeCfgItem(path.c_str(), section, key, value);
  std::string before = fuzzkit::ReadFile(path);
  Check(before == file);
  int rc = SetCfgItem(path.c_str(), section, key, value);
  Check(rc == probe && rc <= 0 && rc >= -3);
  std::string after = fuzzkit::ReadFile(path);
  if (rc != 0) {
    Check(after == before);
  } else {
    std::string line = std::string(key) + "=" + value;
    Check(OneLineChanged(before, after, line));
    // A key the reader can find (not a comment, no leading blank) gives back the value
    // without its trailing blanks.
    if (key[0] != ';' && key[0] != '#' && key[0] != ' ') {
      char out[256];
      Check(GetCfgItem(path.c_str(), section, key, out) == 0);
      std::string want = value;
      while (!want.empty() && want.back() == ' ') want.pop_back();
      Check(want == out);
    }
  }

  char out[256];
  memset(out, 'x', sizeof out);
  int got = GetCfgItem(path.c_str(), section, key, out);
  Check(got <= 0 && got >= -3);
  if (got == 0) Check(strlen(key) + 1 + strlen(out) <= CFG_PIECE_MAX);  // one piece of a line
  char* small = (char*)malloc(room ? room : 1);
  got = GetCfgItemN(path.c_str(), section, key, room ? small : nullptr, room);
  Check(got <= 0 && got >= -4);
  if (got == 0) Check(room > 0 && Terminated(small, room));
  free(small);

  CfgTableEntry table[4] = {{key, {0}}, {section, {0}}, {"A", {0}}, {nullptr, {0}}};
  got = LoadCfgTable(path.c_str(), table, room & 1);
  for (int i = 0; i < 3; ++i) Check(Terminated(table[i].value, CFG_ENTRY_VALUE));
  memset(out, 'x', sizeof out);
  got = GetCfgValue(path.c_str(), key, out);
  if (got == 0) Check(Terminated(out, sizeof out));
  return 0;
}
