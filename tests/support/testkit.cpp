// Scratch folders live under KIVO_TEST_DATA (a Unix path, reached through Wine's Z: drive).
#include "testkit.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace testkit {
namespace {

// An unset variable and an empty one both fall back to the default, which comes out as
// Z:\tmp\kivo-testdata\.
std::string DataRoot() {
  const char* root = getenv("KIVO_TEST_DATA");
  return WinDir(root && *root ? root : "/tmp/kivo-testdata");
}

// The logger refuses paths over 100 characters, so a long test name is cut and made unique
// with a hash; the root itself is kept short by the build.
std::string ShortName(const std::string& name) {
  const size_t kMax = 40;
  if (name.size() <= kMax) return name;
  // The hash runs over the whole name, so long names that share their first 31 bytes still get
  // different tails unless the hashes collide. The result is exactly 40 bytes: 31 kept, the "~"
  // and 8 hex digits.
  unsigned long h = 2166136261UL;
  for (unsigned char c : name) h = ((h ^ c) * 16777619UL) & 0xFFFFFFFFUL;
  char tail[10];
  snprintf(tail, sizeof tail, "~%08lx", h);
  return name.substr(0, kMax - 9) + tail;
}

}  // namespace

std::string TestsDir() {
  char path[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, path, sizeof path);
  std::string p = path;
  // Without a backslash, find_last_of gives npos, and adding 1 wraps it to 0, so the result is
  // empty.
  return p.substr(0, p.find_last_of('\\') + 1);
}

std::string ProgramDir() {
  const char* dir = getenv("KIVO_PROGRAM_DIR");
  return WinDir(dir && *dir ? dir : "/work/main/build/program");
}

// Expects an absolute path: "/a/b" and "/a/b/" both give Z:\a\b\, and an empty string gives Z:\.
std::string WinDir(const std::string& unixPath) {
  std::string w = "Z:";
  for (char c : unixPath) w += (c == '/') ? '\\' : c;
  if (w.back() != '\\') w += '\\';
  return w;
}

void RemoveTree(const std::string& dir) {
  WIN32_FIND_DATAA fd;
  // Plain joining makes the final backslash essential: "Z:\t\a" would search for Z:\t\a* and match
  // its siblings too.
  HANDLE h = FindFirstFileA((dir + "*").c_str(), &fd);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      std::string n = fd.cFileName;
      // Following these two entries would recurse into the same folder or climb to its parent.
      if (n == "." || n == "..") continue;
      std::string p = dir + n;
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        // The contents go first because RemoveDirectoryA only removes an empty folder.
        RemoveTree(p + "\\");
        RemoveDirectoryA(p.c_str());
      } else {
        // DeleteFileA fails on a read-only file, such as one SetReadOnly has marked.
        SetFileAttributesA(p.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(p.c_str());
      }
    } while (FindNextFileA(h, &fd));
    FindClose(h);
  }
}

namespace {

// dir stays fixed while rel grows by one "name\" per level, so the lines don't depend on where the
// tree lies. A folder without files leaves no line.
void ReadTreeBelow(const std::string& dir, const std::string& rel, std::vector<std::string>& lines) {
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((dir + rel + "*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    std::string name = fd.cFileName;
    if (name == "." || name == "..") continue;
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ReadTreeBelow(dir, rel + name + "\\", lines);
    else lines.push_back(rel + name + "=" + ReadFile(dir + rel + name) + "\n");
  } while (FindNextFileA(h, &fd));
  FindClose(h);
}

}  // namespace

std::string ReadTree(const std::string& dir) {
  std::vector<std::string> lines;
  ReadTreeBelow(dir, "", lines);
  // The search order depends on the file system; sorting lets two trees be compared as plain
  // strings.
  std::sort(lines.begin(), lines.end());
  std::string out;
  for (const std::string& line : lines) out += line;
  return out;
}

std::string ScratchDir() {
  const ::testing::TestInfo* t = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = t ? std::string(t->test_suite_name()) + "." + t->name() : "global";
  // Parameterized tests have a slash in their names, which would otherwise act as a path
  // separator.
  for (char& c : name)
    if (c == '/' || c == '\\' || c == ':') c = '_';
  name = ShortName(name);
  std::string dir = DataRoot() + name + "\\";
  CreateDirectoryA(DataRoot().c_str(), nullptr);
  RemoveTree(dir);
  CreateDirectoryA(dir.c_str(), nullptr);
  return dir;
}

// Empties the folder on every call through ScratchDir, so a second call in the same test deletes
// what was written after the first.
std::string ScratchPath(const std::string& name) { return ScratchDir() + name; }

bool WriteFile(const std::string& path, const std::string& bytes) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose runs even after a short write, and its result counts because buffered bytes may only
  // reach the disk there.
  return fclose(f) == 0 && ok;
}

std::string Today() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  char buf[16];
  snprintf(buf, sizeof buf, "%04u%02u%02u", t.wYear, t.wMonth, t.wDay);
  return buf;
}

std::string ReadFile(const std::string& path) {
  std::string out;
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return out;
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  fclose(f);
  return out;
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

long FileSize(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA d;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &d)) return -1;
  return (long)d.nFileSizeLow;
}

bool SetReadOnly(const std::string& path, bool readOnly) {
  // Replaces the whole attribute set, so a hidden flag, for example, is lost either way.
  return SetFileAttributesA(path.c_str(), readOnly ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL) != 0;
}

// The last line gets its "\r\n" too: {"a", "b"} gives "a\r\nb\r\n", and an empty list gives an
// empty string.
std::string Lines(std::initializer_list<const char*> lines) {
  std::string s;
  for (const char* l : lines) {
    s += l;
    s += "\r\n";
  }
  return s;
}

std::string Hex(const std::string& bytes) {
  static const char d[] = "0123456789ABCDEF";
  std::string s;
  // Unsigned, so that bytes from 0x80 up can't give a negative index: 0xB2 gives d[11] and d[2],
  // "B2".
  for (unsigned char c : bytes) {
    s += d[c >> 4];
    s += d[c & 15];
  }
  return s;
}

}  // namespace testkit
