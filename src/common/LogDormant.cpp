// Older logging and dump routines that nothing calls, kept small: every text is built within a
// fixed buffer and cut there.
#include "LogDormant.h"

#include <stdlib.h>
#include <string.h>

#include "KivoPlatform.h"
#include "NoteLog.h"
#include "Paths.h"

namespace {

enum { kKeyMax = 40, kValueMax = 128, kTraceBuf = 8192 };

const char kFixedDumpPath[] = "C:\\velmora\\dump.txt";

// Appends formatted text within a fixed buffer; once full it stays full and terminated.
struct Out {
  // p is the buffer and cap its full size; n counts the characters written without the terminator
  // and stays at most cap - 1.
  char* p;
  size_t cap;
  size_t n;
};

void Put(Out* o, const char* fmt, ...) __attribute__((format(gnu_printf, 2, 3)));
void Put(Out* o, const char* fmt, ...) {
  if (o->n + 1 >= o->cap) return;
  va_list args;
  va_start(args, fmt);
  int m = vsnprintf(o->p + o->n, o->cap - o->n, fmt, args);
  va_end(args);
  if (m < 0) {
    o->p[o->n] = '\0';
    return;
  }
  // vsnprintf returns the length it wanted, not what it stored. With cap 10 and n 6, a text of
  // five characters would give 11, so n becomes 9, the last usable position.
  o->n = o->n + (size_t)m < o->cap ? o->n + (size_t)m : o->cap - 1;
}

bool IsBlankOrTab(char c) { return c == ' ' || c == '\t'; }
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Copies the smallest of n, max and cap - 1 characters and terminates them. cap must be at least
// 1, or cap - 1 would wrap round.
void CopyCut(char* out, size_t cap, const char* from, size_t n, size_t max) {
  if (n > max) n = max;
  if (n > cap - 1) n = cap - 1;
  memcpy(out, from, n);
  out[n] = '\0';
}

// ParseLogLevel gives 1 for DEBUG and 0 for a text that matches no level name, so an unknown level
// lets debug output through.
bool DebugLevel(const char* text) { return ParseLogLevel(text) <= 1; }

}  // namespace

long GetFileLength(const char* path) {
  if (!path) return -1;
  FILE* f = fopen(path, "rb");
  if (!f) return -1;
  long n = fseek(f, 0, SEEK_END) == 0 ? ftell(f) : -1;
  fclose(f);
  return n;
}

// The end is cut first, so a text of nothing but blanks is already empty when the leading blanks
// are counted.
void TrimBlanks(char* text) {
  if (!text) return;
  size_t n = strlen(text);
  while (n > 0 && IsBlankOrTab(text[n - 1])) --n;
  text[n] = '\0';
  size_t lead = 0;
  while (IsBlankOrTab(text[lead])) ++lead;
  // The + 1 moves the terminator too: "  ab " has n 4 and lead 2 here, so three bytes move.
  if (lead) memmove(text, text + lead, n - lead + 1);
}

int SplitKeyValue(const char* line, char* key, size_t keyCap, char* value, size_t valueCap) {
  if (!line || !key || !value || keyCap == 0 || valueCap == 0) return 0;
  // For "PORT = 80" and a line end, k is 4, the blanks around "=" are skipped, and the value is
  // "80". Blanks after the value are kept, since only "=" or a line feed ends it.
  size_t k = strcspn(line, "= ");
  if (k == 0) return 0;
  const char* p = line + k;
  while (IsSpace(*p)) ++p;
  if (*p != '=') return 0;
  ++p;
  while (IsSpace(*p)) ++p;
  size_t v = strcspn(p, "=\n");
  if (v == 0) return 0;
  // Both parts are copied only after both were found, so a result of 0 leaves key and value
  // untouched.
  CopyCut(key, keyCap, line, k, kKeyMax);
  CopyCut(value, valueCap, p, v, kValueMax);
  return 1;
}

int BuildDumpFileName(const char* spec, char* out, size_t outCap) {
  if (gsPOSINI[0] == '\0') return -1;
  char stem[LOG_SETTING_MAX + 1];
  if (LogReadSetting("DUMP_FILE_NAME", stem, sizeof stem) != 0) return -2;
  char tail[256] = "";
  const char* bar = spec ? strchr(spec, '|') : nullptr;
  if (bar) {
    snprintf(tail, sizeof tail, "%s", bar + 1);
    TrimBlanks(tail);
  }
  if (!out || outCap == 0) return -3;
  size_t t = strlen(tail);
  // A tail of "table" gives "able", while "data" has four characters and is used whole.
  const char* suffix = t >= 5 ? tail + t - 4 : tail;
  int n = suffix[0] ? snprintf(out, outCap, "%s.%s", stem, suffix) : snprintf(out, outCap, "%s", stem);
  if (n < 0 || (size_t)n >= outCap) return -3;
  return 0;
}

int DumpToFixedFile(const char* title, const void* data, int length) {
  if (length < 0 || (!data && length > 0)) return -1;
  if (!title) title = "";
  size_t cap;
  // The 64 bytes beyond the title cover the 19 characters of the stamp, the two rows of stars with
  // their line ends, and the terminator.
  char* buf = LogAllocDumpBuffer(strlen(title) + 64, length, &cap);
  if (!buf) return -1;
  char stamp[20];
  FormatNowText(stamp);
  Out o = {buf, cap, 0};
  Put(&o, "%s%s****\n", stamp, title);
  // LogFormatHexBytes writes no terminator, so one byte is held back for the one set on the next
  // line.
  o.n += LogFormatHexBytes(data, length, o.p + o.n, o.cap - o.n - 1);
  o.p[o.n] = '\0';
  Put(&o, "\n****");
  int rc = PlatAppendBytes(kFixedDumpPath, buf, o.n) == 0 ? 0 : -1;
  free(buf);
  return rc;
}

int LogRawBytes(const char* srcFile, unsigned int line, const char* module, const void* data, int length) {
  char levelText[LOG_SETTING_MAX + 1];
  if (LogCachedLevel(levelText, sizeof levelText) != 0) return -1;
  // Levels 0 to 2 pass: no match, DEBUG and INFO.
  if (ParseLogLevel(levelText) > 2) return 0;
  if (length < 0 || (!data && length > 0)) return -1;
  char stem[LOG_SETTING_MAX + 1];
  if (LogReadSetting("DUMP_FILE_NAME", stem, sizeof stem) != 0) return -1;
  char path[LOG_PATH_MAX + 1];
  int rc = LogBuildPath(stem, path, sizeof path);
  if (rc != 0) return rc;
  char rec[LOG_RECORD_MAX + 1];
  char stamp[20];
  FormatNowText(stamp);
  Out o = {rec, sizeof rec, 0};
  Put(&o, "[%s][%s][%s][L%04d][%s][", stamp, module ? module : "", LogBaseName(srcFile), (int)line, levelText);
  // Two bytes stay reserved for the closing bracket and line end, even when the header fills the
  // record.
  size_t head = o.n < LOG_RECORD_MAX - 2 ? o.n : LOG_RECORD_MAX - 2;
  size_t room = LOG_RECORD_MAX - 2 - head;
  size_t take = (size_t)length < room ? (size_t)length : room;
  // The data may contain zero bytes, so it is copied and written by count, not as a string.
  if (take) memcpy(rec + head, data, take);
  size_t n = head + take;
  rec[n++] = ']';
  rec[n++] = '\n';
  return AppendFileBytes(path, rec, (int)n);
}

// Reads the level from the settings file, not from the cache, and leaves the cache unchanged. The
// caller closes the stream, for instance with CloseDebugStream.
FILE* OpenDebugStream(void) {
  char levelText[LOG_SETTING_MAX + 1];
  if (LogReadSetting("LOG_LEVEL", levelText, sizeof levelText) != 0 || !DebugLevel(levelText)) return nullptr;
  char name[LOG_SETTING_MAX + 1];
  if (LogReadSetting("LOG_FILE_NAME", name, sizeof name) != 0) return nullptr;
  return OpenDailyFile(name);
}

int StreamWrite(const char* text, FILE* file) {
  if (!text || !file) return -1;
  fputs(text, file);
  fflush(file);
  return 0;
}

int StreamLogLine(const char* a, const char* b, FILE* file) {
  if (!file) return -1;
  char levelText[LOG_SETTING_MAX + 1];
  if (LogReadSetting("LOG_LEVEL", levelText, sizeof levelText) != 0) return -1;
  // Stored before the filter, so a changed level reaches the later LogCachedLevel calls even when
  // this line is not written.
  LogStoreLevel(levelText);
  if (!DebugLevel(levelText)) return 0;
  char now[20];
  GetLogTime(now);
  char text[LOG_RECORD_MAX + 1];
  int n = snprintf(text, sizeof text, "【%s】[%s][%s]\n", now, a ? a : "", b ? b : "");
  // A cut record has lost its line end; the last character before the terminator is replaced by
  // one.
  if (n >= (int)sizeof text) text[sizeof text - 2] = '\n';
  return StreamWrite(text, file);
}

int CloseDebugStream(FILE* file) {
  if (!file) {
    LogDebug(__FILE__, __LINE__, "log", "error , fpp is null");
    return 0;
  }
  fclose(file);
  return 0;
}

int FormatHexDump(char* out, size_t cap, const void* data, int length) {
  if (!out || cap == 0) return 0;
  out[0] = '\0';
  if (!data || length <= 0) return 0;
  const unsigned char* b = (const unsigned char*)data;
  Out o = {out, cap, 0};
  for (int row = 0; row < length; row += 16) {
    int count = length - row < 16 ? length - row : 16;
    Put(&o, "%.4Xh: ", (unsigned)row);
    for (int i = 0; i < count; ++i) Put(&o, "%.2X ", b[row + i]);
    // Three blanks stand for each absent byte, so the text column of a short last row lines up
    // with the rows above.
    for (int i = count; i < 16; ++i) Put(&o, "   ");
    Put(&o, "; ");
    for (int i = 0; i < count; ++i) {
      unsigned char c = b[row + i];
      Put(&o, "%c", c >= 0x20 && c < 0x7F ? (char)c : '.');
    }
    Put(&o, "\n");
  }
  return (int)o.n;
}

// The message is formatted straight from args, so the caller must not read args again without a
// new va_start. cap must be at least 2 to hold a line end and the terminator.
int FormatTraceHeader(char* out, size_t cap, const char* fmt, va_list args, const char* srcFile,
                      unsigned int line, const char* module) {
  if (!out || cap < 2) return 0;
  char stamp[20];
  FormatNowText(stamp);
  Out o = {out, cap, 0};
  out[0] = '\0';
  Put(&o, "[%s] [%s][%s][L%05d] \n", stamp, module ? module : "", srcFile ? srcFile : "", (int)line);
  if (fmt && o.n + 1 < cap) {
    int m = vsnprintf(out + o.n, cap - o.n, fmt, args);
    if (m > 0) o.n = o.n + (size_t)m < cap ? o.n + (size_t)m : cap - 1;
    else out[o.n] = '\0';
  }
  if (o.n == 0 || out[o.n - 1] != '\n') {
    // With cap 10 and n 9, n steps back to 8, the line end goes to index 8 and the terminator to
    // index 9.
    if (o.n + 1 >= cap) --o.n;  // full: the last character gives way to the line end
    out[o.n++] = '\n';
    out[o.n] = '\0';
  }
  return (int)o.n;
}

int LogDebugHex(const char* srcFile, unsigned int line, const char* module, const void* data, int length,
                const char* fmt, ...) {
  char levelText[LOG_SETTING_MAX + 1];
  if (LogCachedLevel(levelText, sizeof levelText) != 0) return -1;
  if (!DebugLevel(levelText)) return 0;
  char name[LOG_SETTING_MAX + 1];
  if (LogReadSetting("LOG_FILE_NAME", name, sizeof name) != 0) return -1;
  char buf[kTraceBuf];
  va_list args;
  va_start(args, fmt);
  size_t n = (size_t)FormatTraceHeader(buf, sizeof buf, fmt, args, srcFile, line, module);
  va_end(args);
  // The dump starts on the header's terminator and gets only the space that is left, so a long
  // message shortens the dump.
  if (data && length > 0) n += (size_t)FormatHexDump(buf + n, sizeof buf - n, data, length);
  // Adds a blank line between records, dropped when the buffer is full.
  if (n + 1 < sizeof buf) {
    buf[n++] = '\n';
    buf[n] = '\0';
  }
  FILE* f = OpenDailyFile(name);
  if (!f) {
    printf("can not open logfile:[%s]!!", name);
    return -1;
  }
  fputs(buf, f);
  fclose(f);
  return 1;
}
