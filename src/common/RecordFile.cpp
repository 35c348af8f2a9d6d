// Fixed-record files over binary stdio. A replacement seeks to the record and writes it in one
// go, so the journal is never emptied or copied while a record changes.
#include "RecordFile.h"

#include <stdio.h>
#include <string.h>

#include "NoteLog.h"

namespace {

const char kModule[] = "EMV";

// Takes a 64-bit offset because long is 32 bits on Windows: record 300,000 of 10,240 bytes starts
// at 3,071,989,760, beyond its range.
int SeekTo(FILE* f, long long offset, int whence) {
#if defined(_WIN32)
  return _fseeki64(f, offset, whence);
#else
  return fseeko(f, (off_t)offset, whence);
#endif
}

long long Tell(FILE* f) {
#if defined(_WIN32)
  return _ftelli64(f);
#else
  return (long long)ftello(f);
#endif
}

// The file's length in bytes; a file that cannot be opened counts as empty. -1 when it opens
// but its length cannot be found.
long long LengthOf(const char* path, FILE* open) {
  // A handle passed in is borrowed: it stays open, with its position left at the end of the file.
  FILE* f = open ? open : fopen(path, "rb");
  if (!f) return 0;
  long long len = SeekTo(f, 0, SEEK_END) == 0 ? Tell(f) : -1;
  if (!open) fclose(f);
  return len;
}

}  // namespace

int pfread(const char* path, int index, void* out, int size) {
  LOG_DEBUG(kModule, "pfread len= [%d]", size);
  if (size < 1 || size > REC_MAX_SIZE || !out) {
    LOG_ERROR(kModule, "pfread: record size %d outside 1..%d", size, (int)REC_MAX_SIZE);
    return -3;
  }
  if (!path) return -1;
  FILE* f = fopen(path, "rb");
  if (!f) return -1;
  if (index <= 0) {
    fclose(f);
    memset(out, 0, (size_t)size);
    return 0;
  }
  // Reading into work first leaves out untouched when the record is short or the read fails.
  unsigned char work[REC_MAX_SIZE];
  if (SeekTo(f, (long long)(index - 1) * size, SEEK_SET) != 0) {
    fclose(f);
    return -3;
  }
  size_t got = fread(work, 1, (size_t)size, f);
  if (got != (size_t)size) {
    // A short read at the end of the file gives -4; any other short read is an error.
    int result = feof(f) ? -4 : -3;
    fclose(f);
    return result;
  }
  fclose(f);
  memcpy(out, work, (size_t)size);
  return 0;
}

int pfwrite(const char* path, int index, const void* data, int size) {
  LOG_DEBUG(kModule, "pfwrite len= [%d]", size);
  if (index < 0) return 1;
  if (size < 0) return 2;
  if (!path || (!data && size > 0)) return 2;

  if (index == 0) {
    FILE* f = fopen(path, "ab");
    if (!f) return 2;
    size_t put = size > 0 ? fwrite(data, 1, (size_t)size, f) : 0;
    // fclose writes out what stdio still buffers, so a full disk may show only here.
    int closed = fclose(f);
    if (put != (size_t)size || closed != 0) {
      LOG_ERROR(kModule, "pfwrite: append of %d bytes failed", size);
      return 2;
    }
    return 0;
  }

  if (size < 1 || size > REC_MAX_SIZE) {
    LOG_ERROR(kModule, "pfwrite: record size %d outside 1..%d", size, (int)REC_MAX_SIZE);
    return 2;
  }
  // Mode "r+b" neither creates nor empties the file. If it fails, LengthOf reopens the path for
  // reading, so a missing file counts as length 0 and gives 4 for record 1, 5 for later ones.
  FILE* f = fopen(path, "r+b");
  long long len = LengthOf(path, f);
  long long start = (long long)(index - 1) * size;
  if (len < 0) {
    if (f) fclose(f);
    return 6;
  }
  // With 100-byte records and a 200-byte file, record 3 starts at 200 and gives 4; record 4 starts
  // at 300 and gives 5.
  if (len < start + size) {
    if (f) fclose(f);
    return len >= start ? 4 : 5;
  }
  if (!f) return 6;
  // The seek is needed even for the last record, since LengthOf moved the position to the end.
  bool ok = SeekTo(f, start, SEEK_SET) == 0 && fwrite(data, 1, (size_t)size, f) == (size_t)size;
  // The call stands before "&& ok" so that flush and close still run after a failure.
  ok = fflush(f) == 0 && ok;
  ok = fclose(f) == 0 && ok;
  if (!ok) {
    LOG_ERROR(kModule, "pfwrite: writing record %d failed", index);
    return 6;
  }
  return 0;
}

int ClearFile(const char* path) {
  if (!path) return 1;
  FILE* f = fopen(path, "wb");
  if (!f) return 1;
  return fclose(f) == 0 ? 0 : 1;
}
