// The writes of one save, collected page by page and checked all together before the first one
// is made, so a refused save leaves setbench.ini as it was.
#pragma once
#include <string>
#include <vector>

enum SaverId { SAVER_COMM, SAVER_MERCHANT, SAVER_SYSTEM, SAVER_FUNCTION, SAVER_COUNT };

enum {
  WRITE_CREATE_MISSING = 1,   // a missing key is made with the profile write (" ") first
  WRITE_SECTION_OPTIONAL = 2  // a missing section skips the write
};

struct PlannedWrite {
  int saver;
  std::string section;
  std::string key;
  std::string value;
  int code;  // the saver's result when this write fails
  unsigned flags;
};

class SavePlan {
 public:
  void Add(int saver, const char* section, const char* key, const char* value, int code, unsigned flags = 0);
  // Probes the writes of one saver against the file: 0, or the code of the first that would fail.
  int Probe(const char* path, int saver) const;
  // Makes every write in order: 0, or the code of the first that failed and its saver. A write
  // fails here only when the file changed since the probe.
  int Write(const char* path, int* failedSaver) const;
  bool HasWrites(int saver) const;

 private:
  std::vector<PlannedWrite> writes_;
};
