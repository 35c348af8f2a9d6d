// Older logging and dump routines kept beside the logger; nothing in the system calls them.
// Every one is bounded by the buffers it is given.
#pragma once
#include <stdarg.h>
#include <stddef.h>
#include <stdio.h>

// The file's size, -1 when it cannot be examined.
long GetFileLength(const char* path);
// Leading and trailing blanks and tabs, in place.
void TrimBlanks(char* text);
// "key = value": a key without blanks or "=", an "=" with optional white space around it, a value
// up to the next "=" or line end. Copies at most 40 characters of the key and 128 of the value,
// within the capacities. 1 when both were found, else 0.
int SplitKeyValue(const char* line, char* key, size_t keyCap, char* value, size_t valueCap);
// out = DUMP_FILE_NAME, then "." and the trimmed text after the first "|" of spec (its last four
// characters when it has five or more) when that text is not empty. -1 gsPOSINI empty;
// -2 DUMP_FILE_NAME unreadable; -3 out too small; else 0.
int BuildDumpFileName(const char* spec, char* out, size_t outCap);
// Appends stamp, title, "****", the bytes eight a line and "****" to C:\velmora\dump.txt,
// whatever the level. 0, -1 when it cannot open or write.
int DumpToFixedFile(const char* title, const void* data, int length);
// At DEBUG, INFO or no level: "[stamp][module][file][Lnnnn][level][" + the raw bytes + "]" and a
// line end to the dump file, through the daily file; the bytes are cut so that the record stays
// within 5,120 bytes. 0, -1, -3 as the writers.
int LogRawBytes(const char* srcFile, unsigned int line, const char* module, const void* data, int length);
// At DEBUG (or no level, read afresh): the daily file whose path is the LOG_FILE_NAME value
// itself, open for appending; else null.
FILE* OpenDebugStream(void);
// "【time】[a][b]" and a line end through StreamWrite when LOG_LEVEL (re-read into the cache) is
// DEBUG or names no level. 0 written or filtered; -1 null file or a setting unreadable.
int StreamLogLine(const char* a, const char* b, FILE* file);
// Writes the text and flushes. 0; -1 for a null text or file.
int StreamWrite(const char* text, FILE* file);
// Closes the file; a null file is logged. 0.
int CloseDebugStream(FILE* file);
// At DEBUG or no level: the trace header, the message and (data given) the hex dump, in at most
// 8,192 bytes, appended to the file whose path is the LOG_FILE_NAME value. 1 written, 0 filtered,
// -1 a setting unreadable or the file cannot be opened (told on standard output).
int LogDebugHex(const char* srcFile, unsigned int line, const char* module, const void* data, int length,
                const char* fmt, ...) __attribute__((format(gnu_printf, 6, 7)));
// Rows of 16: "%.4Xh: ", "%.2X " a byte, "; ", the printable characters (else "."), a line end.
// Writes at most cap bytes (terminated); the result is the length written.
int FormatHexDump(char* out, size_t cap, const void* data, int length);
// "[stamp] [module][source path][Lnnnnn] \n", the formatted message, and a line end unless the
// message ends with one, all within cap. The result is the length written.
int FormatTraceHeader(char* out, size_t cap, const char* fmt, va_list args, const char* srcFile,
                      unsigned int line, const char* module);
