// Test helpers: a fresh scratch folder per test and byte-exact file access (Windows paths).
#pragma once
#include <string>

namespace testkit {

// A new, empty folder for the running test, as a Windows path with its final backslash.
std::string ScratchDir();
// The same folder name as a Windows path for a sub-item of it.
std::string ScratchPath(const std::string& name);

bool WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);   // empty when missing
bool Exists(const std::string& path);
long FileSize(const std::string& path);          // -1 when missing
bool SetReadOnly(const std::string& path, bool readOnly);

// The folder of the running test program, and the program directory of the build
// (KIVO_PROGRAM_DIR), as Windows paths with their final backslash.
std::string TestsDir();
std::string ProgramDir();
// A Unix folder as the Windows path Wine gives it on drive Z:, with its final backslash.
std::string WinDir(const std::string& unixPath);
// Deletes everything below a folder given with its final backslash (read-only files too); the
// folder itself stays.
void RemoveTree(const std::string& dir);
// Every file below a folder given with its final backslash, as "rel=content" lines ("\n" after
// each, sub-folders as "sub\name"), in byte order of the lines.
std::string ReadTree(const std::string& dir);

// "\r\n"-joined lines, for readable ini fixtures.
std::string Lines(std::initializer_list<const char*> lines);
std::string Hex(const std::string& bytes);

// Today's local date as YYYYMMDD, read from the clock, not from the code under test.
std::string Today();

}  // namespace testkit
