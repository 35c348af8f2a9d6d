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

// "\r\n"-joined lines, for readable ini fixtures.
std::string Lines(std::initializer_list<const char*> lines);
std::string Hex(const std::string& bytes);

}  // namespace testkit
