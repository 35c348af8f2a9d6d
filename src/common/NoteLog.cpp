// The five level writers and the hex dump writer. Each call reads its file name setting, builds
// the whole record in memory and hands it to the disk in one append.
#include "NoteLog.h"

#include <stdarg.h>
#include <stdlib.h>
#include <string.h>

#include "KivoPlatform.h"

namespace {

enum { kDumpLevel = 2 };  // dumps are written at DEBUG, INFO and at a text that names no level

int WriteRecord(int level, const char* word, const char* srcFile, unsigned int line, const char* module,
                const char* fmt, va_list args) {
  char levelText[LOG_SETTING_MAX + 1];
  if (LogCachedLevel(levelText, sizeof levelText) != 0) return -1;
  if (ParseLogLevel(levelText) > level) return 0;
  char stem[LOG_SETTING_MAX + 1];
  if (LogReadSetting("LOG_FILE_NAME", stem, sizeof stem) != 0) return -1;
  char path[LOG_PATH_MAX + 1];
  int rc = LogBuildPath(stem, path, sizeof path);
  if (rc != 0) return rc;

  char stamp[20];
  FormatNowText(stamp);
  char rec[LOG_RECORD_MAX + 1];
  int h = snprintf(rec, sizeof rec, "[%s][%s][%s][L%04d][%s]", stamp, module ? module : "", LogBaseName(srcFile),
                   (int)line, word);
  if (h < 0) h = 0;
  if (h > LOG_RECORD_MAX) h = LOG_RECORD_MAX;
  rec[h] = '\0';
  int m = fmt ? vsnprintf(rec + h, sizeof rec - (size_t)h, fmt, args) : 0;
  size_t len = (size_t)h + (m > 0 ? (size_t)m : 0);
  if (m < 0) rec[h] = '\0';
  // The line end counts as one character of the 5,120: a longer record gives up its last one.
  if (len >= LOG_RECORD_MAX) {
    len = LOG_RECORD_MAX;
    rec[len - 1] = '\n';
  } else {
    rec[len++] = '\n';
  }
  return LogAppendDaily(path, rec, len) == 0 ? 0 : -1;
}

}  // namespace

#define KIVO_LOG_WRITER(Name, level, word)                                                  \
  int Name(const char* srcFile, unsigned int line, const char* module, const char* fmt, ...) { \
    va_list args;                                                                           \
    va_start(args, fmt);                                                                    \
    int rc = WriteRecord(level, word, srcFile, line, module, fmt, args);                    \
    va_end(args);                                                                           \
    return rc;                                                                              \
  }

KIVO_LOG_WRITER(LogDebug, 1, "DEBUG")
KIVO_LOG_WRITER(LogInfo, 2, "INFO")
KIVO_LOG_WRITER(LogWarn, 3, "WARN")
KIVO_LOG_WRITER(LogError, 4, "ERROR")
KIVO_LOG_WRITER(LogFatal, 5, "FATAL")

int LogHexDump(const char* srcFile, unsigned int line, const char* module, const char* title,
               const void* data, int length) {
  char levelText[LOG_SETTING_MAX + 1];
  if (LogCachedLevel(levelText, sizeof levelText) != 0) return -1;
  if (ParseLogLevel(levelText) > kDumpLevel) return 0;
  if (length < 0 || (!data && length > 0)) return -1;
  char stem[LOG_SETTING_MAX + 1];
  if (LogReadSetting("DUMP_FILE_NAME", stem, sizeof stem) != 0) return -1;
  char path[LOG_PATH_MAX + 1];
  int rc = LogBuildPath(stem, path, sizeof path);
  if (rc != 0) return rc;

  if (!module) module = "";
  if (!title) title = "";
  const char* base = LogBaseName(srcFile);
  size_t fixed = strlen(module) + strlen(base) + strlen(levelText) + strlen(title) + 128;
  size_t cap;
  char* buf = LogAllocDumpBuffer(fixed, length, &cap);
  if (!buf) return -1;

  char stamp[20];
  FormatNowText(stamp);
  int h = snprintf(buf, cap, "[%s][%s][%s][L%04d][%s]%s****length=[%d]\n", stamp, module, base, (int)line,
                   levelText, title, length);
  size_t n = h > 0 ? (size_t)h : 0;
  n += LogFormatHexBytes(data, length, buf + n, cap - n);
  buf[n++] = '\n';
  memset(buf + n, '*', 24);
  n += 24;
  buf[n++] = '\n';
  // Binary append: the dump's line ends are single LF bytes, and the file has no daily restart.
  rc = PlatAppendBytes(path, buf, n) == 0 ? 0 : -1;
  free(buf);
  return rc;
}
