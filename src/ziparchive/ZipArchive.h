// CZipArchive: read-only access to a zip archive over minizip, reporting by results. Open reads
// the whole central directory and refuses an archive with any unsafe entry path (see
// ZipPath.h); ExtractFile writes one entry below a folder, stored or deflated only, with its
// CRC checked, names from UTF-8 (flag bit 11) or GBK, "/" as "\", no attributes restored.
#pragma once
#include <stddef.h>

#include <string>
#include <vector>

class CZipArchive {
 public:
  CZipArchive();
  ~CZipArchive();
  CZipArchive(const CZipArchive&) = delete;
  CZipArchive& operator=(const CZipArchive&) = delete;

  // false when the file is missing or not a zip archive, or when an entry's path is unsafe or
  // not convertible (LastError tells which).
  bool Open(const char* path);
  void Close();
  bool IsOpen() const { return m_zip != nullptr; }

  // The archive's global comment; false when it cannot be read.
  bool GetGlobalComment(std::string& comment);
  int GetNoEntries() const { return (int)m_entries.size(); }
  // The entry's checked path below the target folder ("a\b.txt"), or "" outside the range.
  std::string GetEntryPath(int index) const;
  bool IsDirectory(int index) const;

  // Writes entry index into folder (with its trailing backslash) at its stored path, making the
  // folders on the way. false on any failure (a partly written file is removed).
  bool ExtractFile(int index, const char* folder);

  // Extraction checks *flag between pieces and gives up while it is 0 (NULL: never).
  void SetStopFlag(volatile int* flag) { m_stop = flag; }

  // The reason of the last failure, for the log.
  const char* LastError() const { return m_error; }

 private:
  struct Entry {
    std::string path;     // checked, "\" separators, GBK
    bool dir;
    unsigned long long pos;
    unsigned long long posFile;
    unsigned long method;
    unsigned long crc;
    unsigned long long size;
    unsigned long flag;
  };
  bool Fail(const char* fmt, ...) __attribute__((format(gnu_printf, 2, 3)));
  bool ReadDirectory();

  void* m_zip;
  std::vector<Entry> m_entries;
  volatile int* m_stop;
  char m_error[256];
};
