// The routines under the log writers: the cached level, the settings and paths, the clock texts
// and the daily file. A record reaches the disk in one append-only write, so records of several
// processes appending to one daily file never overwrite or split each other.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <mutex>

#include "CfgFile.h"
#include "KivoPlatform.h"
#include "NoteLog.h"
#include "Paths.h"
#include "TimeUtil.h"

namespace {

// The module's LOG_LEVEL text; one per module, since the library is linked into each one.
char gszLogLevel[LOG_SETTING_MAX + 1];
// Guards gszLogLevel. It is not recursive, so code that holds it must not call the level functions
// below.
std::mutex gLevelLock;

bool LocalNow(struct tm* out) {
  time_t now = time(nullptr);
#ifdef _WIN32
  struct tm* t = localtime(&now);  // per-thread buffer in the Windows runtime
  if (!t) return false;
  *out = *t;
  return true;
#else
  return localtime_r(&now, out) != nullptr;
#endif
}

// The first line of an existing file carries another date than today's.
bool IsOtherDay(const char* path) {
  FILE* f = fopen(path, "r");
  if (!f) return false;
  // Twelve bytes hold the opening bracket, the ten characters of the date and the terminator;
  // ReadJoinedLine need not return the whole line.
  char first[12];
  int got = ReadJoinedLine(first, sizeof first, f);
  fclose(f);
  // A missing or empty file counts as today's, so it is simply appended to.
  if (!got) return false;
  char now[20];
  GetLogTime(now);
  // Skips the bracket that opens a record. A first line without today's date at this place counts
  // as another day, and the callers then empty the file.
  const char* date = first[0] ? first + 1 : first;
  return strncmp(date, now, 10) != 0;
}

}  // namespace

void ResetLogLevelCache(void) {
  std::lock_guard<std::mutex> hold(gLevelLock);
  gszLogLevel[0] = '\0';
}

void LogStoreLevel(const char* text) {
  std::lock_guard<std::mutex> hold(gLevelLock);
  snprintf(gszLogLevel, sizeof gszLogLevel, "%s", text ? text : "");
}

// The lock is released while the settings file is read, so a slow read does not hold up other
// threads. The second check under the lock lets a level stored in the meantime win over the text
// just read.
int LogCachedLevel(char* out, size_t cap) {
  {
    std::lock_guard<std::mutex> hold(gLevelLock);
    if (gszLogLevel[0]) {
      snprintf(out, cap, "%s", gszLogLevel);
      return 0;
    }
  }
  char text[LOG_SETTING_MAX + 1];
  if (LogReadSetting("LOG_LEVEL", text, sizeof text) != 0) return -1;
  std::lock_guard<std::mutex> hold(gLevelLock);
  // An empty value leaves the cache empty, so the next call reads the key again.
  if (!gszLogLevel[0]) snprintf(gszLogLevel, sizeof gszLogLevel, "%s", text);
  snprintf(out, cap, "%s", gszLogLevel[0] ? gszLogLevel : text);
  return 0;
}

// Reads from section TERMINF of the file named by gsPOSINI; out is left untouched on failure.
int LogReadSetting(const char* key, char* out, size_t cap) {
  char value[LOG_SETTING_MAX + 1];
  if (CfgReadValue(gsPOSINI, "TERMINF", key, value, sizeof value, 1) != 0) return -1;
  snprintf(out, cap, "%s", value);
  return 0;
}

// Puts the file in the log folder beside the settings file: with gsPOSINI "C:\app\pos.ini" and
// stem "view", the path is "C:\app\log\view_", the date and ".txt". The folder is not created
// here.
int LogBuildPath(const char* stem, char* out, size_t cap) {
  size_t len = strnlen(gsPOSINI, sizeof gsPOSINI);
  size_t folder = len;
  while (folder > 0 && gsPOSINI[folder - 1] != '\\') --folder;
  // Without a backslash in gsPOSINI there is no folder to build on.
  if (folder == 0) return -3;
  char date[9];
  if (GetCurDate(date) != 0) return -1;
  char path[KIVO_PATH_MAX + LOG_SETTING_MAX + 32];
  int n = snprintf(path, sizeof path, "%.*slog\\%s_%s.txt", (int)folder, gsPOSINI, stem ? stem : "", date);
  if (n < 0 || n > LOG_PATH_MAX || (size_t)n >= cap) return -1;
  memcpy(out, path, (size_t)n + 1);
  return 0;
}

// Returns a pointer into srcFile, not a copy, so it lives only as long as that text.
const char* LogBaseName(const char* srcFile) {
  if (!srcFile) return "";
  const char* base = srcFile;
  for (const char* p = srcFile; *p; ++p)
    if (*p == '\\' || *p == '/') base = p + 1;
  return base;
}

char* LogAllocDumpBuffer(size_t fixed, int length, size_t* cap) {
  // Written as a division so that the check cannot overflow itself. Four bytes per data byte cover
  // two digits, a blank and the line feed after every eighth.
  if (length < 0 || (size_t)length > (SIZE_MAX - fixed) / 4) return nullptr;
  *cap = fixed + 4 * (size_t)length;
  return (char*)malloc(*cap);
}

size_t LogFormatHexBytes(const void* data, int length, char* out, size_t cap) {
  static const char kHex[] = "0123456789ABCDEF";
  const unsigned char* bytes = (const unsigned char*)data;
  size_t n = 0;
  for (int i = 0; bytes && out && i < length; ++i) {
    bool lineEnd = i % 8 == 7;
    // Stops before a byte that does not fit whole, so n never passes cap and cap - n cannot wrap.
    // The result is not terminated.
    if (cap - n < (lineEnd ? 4u : 3u)) break;
    out[n++] = kHex[bytes[i] >> 4];
    out[n++] = kHex[bytes[i] & 15];
    out[n++] = ' ';
    if (lineEnd) out[n++] = '\n';
  }
  return n;
}

int LogAppendDaily(const char* path, const void* data, size_t count) {
  if (!path || (!data && count)) return -1;
  if (IsOtherDay(path)) {
    FILE* w = fopen(path, "wb");  // the new day starts an empty file
    if (w) fclose(w);
  }
  const char* in = (const char*)data;
  size_t lf = 0;
  for (size_t i = 0; i < count; ++i)
    if (in[i] == '\n') ++lf;
  // Each line feed grows to CR LF, because the append writes the bytes as they are. The size is
  // counted beforehand so that one buffer and one write suffice.
  size_t size = count + lf;
  // Holds a full record even if every byte were a line feed; only larger data goes to the heap.
  char local[2 * LOG_RECORD_MAX + 2];
  char* buf = size <= sizeof local ? local : (char*)malloc(size ? size : 1);
  if (!buf) return -1;
  size_t o = 0;
  for (size_t i = 0; i < count; ++i) {
    if (in[i] == '\n') buf[o++] = '\r';
    buf[o++] = in[i];
  }
  int rc = PlatAppendBytes(path, buf, size) == 0 ? 0 : -1;
  if (buf != local) free(buf);
  return rc;
}

// out must hold at least 256 bytes.
int ReadLogCfgItem(const char* path, const char* section, const char* key, char* out) {
  return CfgReadValue(path, section, key, out, 256, 1);
}

int ParseLogLevel(const char* text) {
  static const char* const kNames[] = {"DEBUG", "INFO", "WARN", "ERROR", "FATAL"};
  if (!text) text = "";
  size_t n = strlen(text);
  int level = 0;
  for (int i = 0; i < 5; ++i)
    if (strncmp(kNames[i], text, n) == 0) level = i + 1;
  return level;
}

// out must hold 20 bytes: 19 characters and the terminator.
int FormatNowText(char* out) {
  struct tm t;
  if (!LocalNow(&t)) {
    out[0] = '\0';
    return -1;
  }
  snprintf(out, 20, "%04d-%02d-%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
           t.tm_min, t.tm_sec);
  return 0;
}

// Returns 0 even when the clock cannot be read; out is then empty. %X follows the C locale
// setting, and the text is cut at 19 characters.
int GetLogTime(char* out) {
  struct tm t;
  char text[64] = "";
  if (LocalNow(&t) && strftime(text, sizeof text, "%Y-%m-%d %X", &t) == 0) text[0] = '\0';
  snprintf(out, 20, "%s", text);
  return 0;
}

FILE* OpenDailyFile(const char* path) {
  if (!path) return nullptr;
  // Mode "w" empties a file from another day. The caller closes the stream.
  return fopen(path, IsOtherDay(path) ? "w" : "a");
}

int AppendFileText(const char* path, const char* text) {
  if (!text) return -1;
  return LogAppendDaily(path, text, strlen(text));
}

int AppendFileBytes(const char* path, const void* data, int count) {
  // A negative count would become a huge size in the cast below.
  if (count < 0) return -1;
  return LogAppendDaily(path, data, (size_t)count);
}

// Joins lines that end in a backslash: "ab\" followed by "cd" gives "abcd" with the final line end
// kept. Returns 0 when the file ends before a line is complete, though out may then hold a part.
int ReadJoinedLine(char* out, int capacity, FILE* file) {
  if (!out || capacity <= 0) return 0;
  out[0] = '\0';
  if (!file || capacity < 2) return 0;
  char* piece = (char*)malloc((size_t)capacity);
  if (!piece) return 0;
  size_t used = 0;
  int done = 0;
  while (fgets(piece, capacity, file)) {
    size_t n = strlen(piece);
    bool more = n >= 2 && piece[n - 2] == '\\';
    if (more) n -= 2;  // the backslash and what follows it
    // Joined text beyond capacity - 1 is dropped, while reading goes on to the end of the
    // continued line.
    size_t room = (size_t)capacity - 1 - used;
    if (n > room) n = room;
    memcpy(out + used, piece, n);
    used += n;
    out[used] = '\0';
    if (!more) {
      done = 1;
      break;
    }
  }
  free(piece);
  return done;
}
