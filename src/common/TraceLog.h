// The old trace log (log\log_<date>.txt in the current folder) and the debug hex dump
// (.debug.hex). Kept for completeness: the system logs through NoteLog.h.
#pragma once

enum {
  TRACE_SMALL_MAX = 4096,         // level '2' stops writing once the file is above this
  TRACE_FILE_MAX = 20480000,      // above this the record goes to path instead (emptied first)
  TRACE_MESSAGE_MAX = 4096        // longest formatted message; longer ones are cut
};

// level '0' writes nothing. The record: bracket time, tab, "[TraceLog.cpp] [line] " and the
// message, no line end. 0 written or filtered out; -1 no file could be opened or written.
int TraceLog(char level, const char* path, int line, const char* fmt, ...)
    __attribute__((format(gnu_printf, 4, 5)));
// TraceLog at level '3' with text written as it stands.
int TraceLogAlways(const char* path, int line, const char* text);
// Appends "^<bracket time>[debug]\n\t", each byte as "%02x " and a line end to .debug.hex.
void DumpDebugHex(const void* data, int length);
