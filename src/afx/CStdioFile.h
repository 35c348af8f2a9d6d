// Text files over the C runtime's streams: text mode turns CR LF into a line end on reading
// and back on writing. No member throws; Open reports failure by its result.
#pragma once
#include <stdio.h>

#include "CString.h"

class CFile {
 public:
  enum OpenFlags {
    modeRead = 0x0000,
    modeWrite = 0x0001,
    modeReadWrite = 0x0002,
    shareDenyNone = 0x0000,  // the runtime's streams share always
    shareDenyWrite = 0x0000,
    shareExclusive = 0x0000,
    modeCreate = 0x0100,      // create, or truncate an existing file
    modeNoTruncate = 0x0200,  // with modeCreate: keep an existing file's content
    typeText = 0x0000,
    typeBinary = 0x0400,
  };
  enum SeekPosition { begin = SEEK_SET, current = SEEK_CUR, end = SEEK_END };
};

class CStdioFile : public CFile {
 public:
  CStdioFile() : m_pStream(nullptr) {}
  ~CStdioFile() { Close(); }
  CStdioFile(const CStdioFile&) = delete;
  CStdioFile& operator=(const CStdioFile&) = delete;

  // FALSE when the file cannot be opened as asked (modeWrite without modeCreate needs an
  // existing file) or another file is open.
  bool Open(const char* path, unsigned int flags);
  void Close();
  bool IsOpen() const { return m_pStream != nullptr; }

  // The next line without its line end; false at the end of the file with nothing read.
  bool ReadString(CString& line);
  // At most max - 1 bytes of the next line, its line end kept when it fits; NULL at the end.
  char* ReadString(char* buffer, unsigned int max);
  // false when the write fails.
  bool WriteString(const char* text);

  long GetLength() const;  // bytes on disk, -1 when closed
  long GetPosition() const;
  long Seek(long offset, unsigned int from);  // the new position, -1 on failure
  void SeekToBegin() { Seek(0, begin); }
  long SeekToEnd() { return Seek(0, end); }
  void Flush();

  FILE* m_pStream;
};
