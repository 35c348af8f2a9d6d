// File checks and appends of the common library, and the engine's progress-text display hook.
#pragma once

// 0 when path names an existing file (not a folder), -1 when not.
int FileExists(const char* path);
// Appends "a b\n" (text mode, so CR LF on disk), creating the file. Writes nothing when b is
// null. 0 written or nothing to write; -1 the file cannot be opened or written.
int AppendPairLine(const char* path, const char* a, const char* b);
// The engine's status display for its progress texts: shows nothing. Always 0.
int ShowStatusText(const char* text);
