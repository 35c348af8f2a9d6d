// The old trace log and the debug hex dump, both in the current folder. Nothing in the
// system calls them; they stay bounded and never fail the caller.
#include "TraceLog.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "TimeUtil.h"

namespace {

const char* BaseName(const char* path) {
  const char* base = path;
  for (const char* p = path; *p != '\0'; ++p) {
    if (*p == '/' || *p == '\\') base = p + 1;
  }
  return base;
}

long FileLength(FILE* file) {
  if (fseek(file, 0, SEEK_END) != 0) return -1;
  return ftell(file);
}

}  // namespace

int TraceLog(char level, const char* path, int line, const char* fmt, ...) {
  if (level == '0') return 0;
  char date[9];
  if (GetCurDate(date) != 0) return -1;
  char dayFile[64];
  snprintf(dayFile, sizeof dayFile, "log\\log_%s.txt", date);
  FILE* file = fopen(dayFile, "a");
  if (file == nullptr) return -1;
  long length = FileLength(file);
  if (level == '2' && length > TRACE_SMALL_MAX) {
    fclose(file);
    return 0;
  }
  if (length > TRACE_FILE_MAX) {
    // An overgrown day file is left alone; the record starts the file named by path afresh.
    fclose(file);
    if (path == nullptr || path[0] == '\0') return -1;
    file = fopen(path, "w");
    if (file == nullptr) return -1;
  }
  char message[TRACE_MESSAGE_MAX];
  message[0] = '\0';
  if (fmt != nullptr) {
    va_list args;
    va_start(args, fmt);
    vsnprintf(message, sizeof message, fmt, args);
    va_end(args);
  }
  int written = fprintf(file, "%s\t[%s] [%04d] %s", GetBracketTime(), BaseName(__FILE__), __LINE__,
                        message);
  fflush(file);
  int closed = fclose(file);
  return (written < 0 || closed != 0) ? -1 : 0;
}

int TraceLogAlways(const char* path, int line, const char* text) {
  return TraceLog('3', path, line, "%s", text != nullptr ? text : "");
}

void DumpDebugHex(const void* data, int length) {
  FILE* file = fopen(".debug.hex", "a");
  if (file == nullptr) return;
  fprintf(file, "^%s[debug]\n\t", GetBracketTime());
  const unsigned char* bytes = static_cast<const unsigned char*>(data);
  if (bytes != nullptr) {
    for (int i = 0; i < length; ++i) fprintf(file, "%02x ", bytes[i]);
  }
  fputc('\n', file);
  fclose(file);
}
