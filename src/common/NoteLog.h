// The levelled daily logger and the hex dump writer every deliverable carries. Settings come
// from section TERMINF of the file named by gsPOSINI: LOG_LEVEL, LOG_FILE_NAME, DUMP_FILE_NAME.
#pragma once
#include <stddef.h>
#include <stdio.h>

enum { LOG_RECORD_MAX = 5120, LOG_PATH_MAX = 100, LOG_SETTING_MAX = 80 };

// Results: 0 written or filtered out; -1 a setting unreadable or the file cannot be opened;
// -3 gsPOSINI holds no backslash.
int LogDebug(const char* srcFile, unsigned int line, const char* module, const char* fmt, ...)
    __attribute__((format(gnu_printf, 4, 5)));
int LogInfo(const char* srcFile, unsigned int line, const char* module, const char* fmt, ...)
    __attribute__((format(gnu_printf, 4, 5)));
int LogWarn(const char* srcFile, unsigned int line, const char* module, const char* fmt, ...)
    __attribute__((format(gnu_printf, 4, 5)));
int LogError(const char* srcFile, unsigned int line, const char* module, const char* fmt, ...)
    __attribute__((format(gnu_printf, 4, 5)));
int LogFatal(const char* srcFile, unsigned int line, const char* module, const char* fmt, ...)
    __attribute__((format(gnu_printf, 4, 5)));
int LogHexDump(const char* srcFile, unsigned int line, const char* module, const char* title,
               const void* data, int length);

// The call forms used throughout the system.
#define LOG_DEBUG(mod, ...) LogDebug(__FILE__, __LINE__, mod, __VA_ARGS__)
#define LOG_INFO(mod, ...) LogInfo(__FILE__, __LINE__, mod, __VA_ARGS__)
#define LOG_WARN(mod, ...) LogWarn(__FILE__, __LINE__, mod, __VA_ARGS__)
#define LOG_ERROR(mod, ...) LogError(__FILE__, __LINE__, mod, __VA_ARGS__)
#define LOG_FATAL(mod, ...) LogFatal(__FILE__, __LINE__, mod, __VA_ARGS__)
#define LOG_HEX(mod, title, data, len) LogHexDump(__FILE__, __LINE__, mod, title, data, len)

// Routines under the writers.
int ReadLogCfgItem(const char* path, const char* section, const char* key, char* out);
int ParseLogLevel(const char* text);
int FormatNowText(char* out);   // 20 bytes: "YYYY-MM-DD hh:mm:ss"
int GetLogTime(char* out);      // 20 bytes: "%Y-%m-%d %X"
FILE* OpenDailyFile(const char* path);
int AppendFileText(const char* path, const char* text);
int AppendFileBytes(const char* path, const void* data, int count);
int ReadJoinedLine(char* out, int capacity, FILE* file);

// Forgets the module's cached LOG_LEVEL (as unloading the module would).
void ResetLogLevelCache(void);

// Shared by the logger's own files.
// The module's cached LOG_LEVEL text, read from gsPOSINI when the cache is empty. 0, or -1 when
// it cannot be read (a value over 80 characters counts as unreadable).
int LogCachedLevel(char* out, size_t cap);
// Replaces the cached text (the stream logger re-reads LOG_LEVEL into it on every line).
void LogStoreLevel(const char* text);
// A key of section TERMINF of gsPOSINI, at most 80 characters. 0 or -1.
int LogReadSetting(const char* key, char* out, size_t cap);
// The folder of gsPOSINI + "log\" + stem + "_" + YYYYMMDD + ".txt". 0; -3 gsPOSINI holds no
// backslash; -1 no date or the path over 100 characters.
int LogBuildPath(const char* stem, char* out, size_t cap);
// The source file's name after its last "\" or "/".
const char* LogBaseName(const char* srcFile);
// The daily restart rule, then the bytes with each LF written as CR LF, in one append. 0 or -1.
int LogAppendDaily(const char* path, const void* data, size_t count);
// The dump body: each byte as "XX ", a line end after every eighth. Writes whole bytes only and
// stops where the next would not fit in cap (4 * length always fits); the count written, no
// terminator.
size_t LogFormatHexBytes(const void* data, int length, char* out, size_t cap);
// A buffer for a dump record: fixed bytes of text plus the hex of length bytes. Null when the
// size would overflow or memory runs out; the caller frees it.
char* LogAllocDumpBuffer(size_t fixed, int length, size_t* cap);
