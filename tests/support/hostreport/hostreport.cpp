/*
 * Parse reads a host's command line; Report and Append then gather lines in one string shared by
 * the whole process, and Write sends them out behind the result. Nothing empties that string, so a
 * second Write repeats the earlier lines.
 */
#include "hostreport.h"

#include <stdio.h>
#include <string.h>

namespace hostreport {

namespace {
std::string g_report;
}  // namespace

Args Parse(int argc, char** argv, const char* flag) {
  Args a;
  if (argc > 1) a.mode = argv[1];
  for (int i = 2; i < argc; ++i) {
    if (strncmp(argv[i], "--out=", 6) == 0)
      a.out = argv[i] + 6;
    else if (flag && strcmp(argv[i], flag) == 0)
      a.flag = true;
    else if (!a.arg)
      a.arg = argv[i];
  }
  return a;
}

void Report(const char* key, const char* value) { g_report += std::string(key) + "=" + (value ? value : "") + "\n"; }

// The text form selects the const char* overload, so this does not call itself.
void Report(const char* key, long value) { Report(key, std::to_string(value).c_str()); }

void Append(const char* lines) { g_report += lines; }

void Write(const char* out, int result) {
  std::string all = "result=" + std::to_string(result) + "\n" + g_report;
  FILE* f = out ? fopen(out, "wb") : stdout;
  if (!f) return;
  fwrite(all.data(), 1, all.size(), f);
  if (f != stdout)
    fclose(f);
  else
    fflush(f);
}

}  // namespace hostreport
