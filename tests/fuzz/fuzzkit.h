// Small helpers of the native fuzz targets: the check that ends a run, the cutting of an input
// into parts, and files in the run's scratch folder (KIVO_FUZZ_SCRATCH, else /tmp).
#pragma once
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

// Ends the run with the condition that failed, for the finding's report.
#define Check(cond) ((cond) ? (void)0 : fuzzkit::Fail(#cond, __FILE__, __LINE__))

namespace fuzzkit {
[[noreturn]] inline void Fail(const char* what, const char* file, int line) {
  fprintf(stderr, "fuzz check failed at %s:%d: %s\n", file, line, what);
  abort();
}
}  // namespace fuzzkit

namespace fuzzkit {

// Cuts data at NUL bytes into at most n parts (the last one takes the rest, NULs included).
inline void Split(const uint8_t* data, size_t size, std::string* parts, int n) {
  int i = 0;
  size_t start = 0;
  for (size_t k = 0; k < size && i < n - 1; ++k) {
    if (data[k] == 0) {
      parts[i++].assign((const char*)data + start, k - start);
      start = k + 1;
    }
  }
  parts[i].assign((const char*)data + start, size - start);
}

// A folder of this process below the scratch folder, with a trailing "/".
inline const std::string& ScratchDir() {
  static std::string dir;
  if (dir.empty()) {
    const char* base = getenv("KIVO_FUZZ_SCRATCH");
    dir = std::string(base && *base ? base : "/tmp") + "/p" + std::to_string(getpid()) + "/";
    std::string cmd = "mkdir -p '" + dir + "'";
    Check(system(cmd.c_str()) == 0);
  }
  return dir;
}

inline std::string Scratch(const char* name) { return ScratchDir() + name; }

inline void WriteFile(const std::string& path, const std::string& bytes) {
  FILE* f = fopen(path.c_str(), "wb");
  Check(f != nullptr);
  Check(fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size());
  Check(fclose(f) == 0);
}

// The whole file, or "" when it is missing.
inline std::string ReadFile(const std::string& path) {
  std::string out;
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  fclose(f);
  return out;
}

inline bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

}  // namespace fuzzkit
