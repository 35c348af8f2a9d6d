// Section key listing over text-mode lines of at most 255 characters, trimmed, comments skipped.
#include "IniSectionKeys.h"

#include <stdio.h>
#include <string.h>

#include <string>

#include "CfgFile.h"

namespace {

// Cuts text to cap - 1 characters and terminates it. A null out or a cap of 0 writes nothing, and
// the return code of the caller stays the same.
void CopyOut(const std::string& text, char* out, size_t cap) {
  if (out == nullptr || cap == 0) return;
  size_t n = text.size() < cap - 1 ? text.size() : cap - 1;
  memcpy(out, text.data(), n);
  out[n] = '\0';
}

bool IsComment(const char* line) { return line[0] == ';' || line[0] == '#'; }

}  // namespace

int ListIniSectionKeys(const char* path, const char* section, char* out, size_t cap) {
  FILE* f = path != nullptr ? fopen(path, "r") : nullptr;
  if (f == nullptr) return INI_KEYS_NO_FILE;
  std::string header = std::string("[") + (section != nullptr ? section : "") + "]";
  char line[256];
  bool found = false;
  while (!found && fgets(line, sizeof line, f) != nullptr) {
    TrimLine(line);
    // The shortest header with a name, such as "[A]", has three characters, so shorter lines need
    // no comparison. An empty section name is therefore never found.
    if (strlen(line) < 3 || IsComment(line)) continue;
    found = header == line;
  }
  if (!found) {
    fclose(f);
    return INI_KEYS_NO_SECTION;
  }
  std::string keys;
  size_t total = 0;
  int count = 0;
  while (fgets(line, sizeof line, f) != nullptr) {
    TrimLine(line);
    size_t len = strlen(line);
    if (len == 0 || IsComment(line)) continue;
    if (line[0] == '[' && line[len - 1] == ']') break;
    const char* eq = strchr(line, '=');
    if (eq == nullptr) continue;
    // Counts the key and its two blanks before they are appended, so the key that passes the limit
    // stays out of keys. "01" and "02" bring total to 8.
    total += (size_t)(eq - line) + 2;
    if (total > INI_KEYS_MAX) {
      fclose(f);
      CopyOut(keys, out, cap);
      return INI_KEYS_TOO_LONG;
    }
    keys.append(line, (size_t)(eq - line));
    keys += "  ";
    ++count;
  }
  fclose(f);
  if (count == 0) return INI_KEYS_NONE;
  // count is at least 1 here, so keys ends with the two blanks of the last append.
  keys.resize(keys.size() - 2);
  CopyOut(keys, out, cap);
  return INI_KEYS_OK;
}
