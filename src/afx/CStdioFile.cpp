// CStdioFile over fopen/fgets/fputs.
#include "CStdioFile.h"

#include <string.h>

// Maps the open flags to a C stream mode, then runs line reads, writes and seeks on that one
// stream. m_pStream is the only state: Open fills it and refuses while it is set, and Close clears
// it. The other calls return a failure value or do nothing while it is null.
bool CStdioFile::Open(const char* path, unsigned int flags) {
  if (m_pStream || !path) return false;
  bool binary = (flags & typeBinary) != 0;
  bool write = (flags & (modeWrite | modeReadWrite)) != 0;
  const char* mode;
  if (!write) {
    mode = binary ? "rb" : "rt";
  } else if ((flags & modeCreate) && !(flags & modeNoTruncate)) {
    mode = binary ? "w+b" : "w+t";
  } else {
    mode = binary ? "r+b" : "r+t";
  }
  m_pStream = fopen(path, mode);
  // The r+ modes fail on a missing file, so modeCreate with modeNoTruncate relies on this second
  // try to create it.
  if (!m_pStream && write && (flags & modeCreate)) m_pStream = fopen(path, binary ? "w+b" : "w+t");
  return m_pStream != nullptr;
}

void CStdioFile::Close() {
  if (m_pStream) fclose(m_pStream);
  m_pStream = nullptr;
}

bool CStdioFile::ReadString(CString& line) {
  line.Empty();
  if (!m_pStream) return false;
  char chunk[256];
  bool any = false;
  // A line over 255 bytes arrives in pieces: 600 bytes and a newline take three rounds, joined
  // until a piece ends in the newline.
  while (fgets(chunk, sizeof chunk, m_pStream)) {
    any = true;
    size_t n = strlen(chunk);
    if (n && chunk[n - 1] == '\n') {
      chunk[n - 1] = 0;
      line += chunk;
      return true;
    }
    line += chunk;
  }
  return any;
}

char* CStdioFile::ReadString(char* buffer, unsigned int max) {
  if (!m_pStream || !buffer || max == 0) return nullptr;
  if (max == 1) {
    buffer[0] = 0;
    return feof(m_pStream) ? nullptr : buffer;
  }
  return fgets(buffer, (int)(max > 0x7FFFFFFFu ? 0x7FFFFFFFu : max), m_pStream);
}

bool CStdioFile::WriteString(const char* text) {
  if (!m_pStream || !text) return false;
  return fputs(text, m_pStream) >= 0;
}

long CStdioFile::GetLength() const {
  if (!m_pStream) return -1;
  // The position is saved and put back, so asking for the size between two reads does not disturb
  // them.
  long here = ftell(m_pStream);
  if (fseek(m_pStream, 0, SEEK_END) != 0) return -1;
  long size = ftell(m_pStream);
  fseek(m_pStream, here, SEEK_SET);
  return size;
}

long CStdioFile::GetPosition() const { return m_pStream ? ftell(m_pStream) : -1; }

long CStdioFile::Seek(long offset, unsigned int from) {
  if (!m_pStream || from > end) return -1;
  if (fseek(m_pStream, offset, (int)from) != 0) return -1;
  return ftell(m_pStream);
}

void CStdioFile::Flush() {
  if (m_pStream) fflush(m_pStream);
}
