// Files of the engine's folder beside the path table, and the plain copy, cut and length helpers
// over the C runtime that the journal, the receipts and the settlement share.
#include "EngineFiles.h"

#include <errno.h>
#include <string.h>
#if defined(_WIN32)
#include <direct.h>
#include <io.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "NoteLog.h"
#include "Paths.h"

namespace {

// Builds paths under gsBasePath and wraps copying, cutting and measuring of files, hiding the
// differences between Windows and POSIX calls. SettleDir builds on EngineFilePath; the others work
// on the paths or open streams they are given. Each reports failure as -1.
const char kTag[] = "SALE";

enum { kCopyBlock = 64 * 1024 };

}  // namespace

int EngineFilePath(const char* name, char* out, size_t cap) {
  if (out == nullptr || cap == 0) return -1;
  int n = snprintf(out, cap, "%s%s", gsBasePath, name ? name : "");
  // An empty base path is refused, since the bare name would otherwise refer to the current
  // folder.
  if (n < 0 || (size_t)n >= cap || gsBasePath[0] == '\0') {
    out[0] = '\0';
    return -1;
  }
  return 0;
}

int CopyEngineFile(const char* src, const char* dst, int append) {
  FILE* in = fopen(src, "rb");
  if (in == nullptr) return -1;
  FILE* out = fopen(dst, append ? "ab" : "wb");
  if (out == nullptr) {
    fclose(in);
    return -1;
  }
  // Static to keep 64 KiB off the stack, so two copies must not run at once.
  static unsigned char block[kCopyBlock];
  bool ok = true;
  size_t n;
  while (ok && (n = fread(block, 1, sizeof block, in)) > 0) ok = fwrite(block, 1, n, out) == n;
  // fread returns 0 at the end and on an error alike; ferror tells them apart.
  ok = !ferror(in) && ok;
  fclose(in);
  // fclose stands first so that it runs even after a failure, and its result catches a failed last
  // flush.
  ok = fclose(out) == 0 && ok;
  if (!ok) LOG_ERROR(kTag, "copy of %s to %s failed", src, dst);
  return ok ? 0 : -1;
}

int TruncateOpenFile(FILE* f, long long size) {
  // Flushed first, or buffered bytes could be written after the cut.
  if (f == nullptr || size < 0 || fflush(f) != 0) return -1;
#if defined(_WIN32)
  return _chsize_s(_fileno(f), size) == 0 ? 0 : -1;
#else
  return ftruncate(fileno(f), (off_t)size) == 0 ? 0 : -1;
#endif
}

long long OpenFileLength(FILE* f) {
  if (f == nullptr) return -1;
#if defined(_WIN32)
  // Leaves the stream at its end, so callers must seek before reading on.
  if (_fseeki64(f, 0, SEEK_END) != 0) return -1;
  return _ftelli64(f);
#else
  if (fseeko(f, 0, SEEK_END) != 0) return -1;
  return (long long)ftello(f);
#endif
}

int SettleDir(char* out, size_t cap, int make) {
  if (EngineFilePath("settle\\", out, cap) != 0) return -1;
  if (!make) return 0;
  char dir[KIVO_PATH_MAX];
  snprintf(dir, sizeof dir, "%s", out);
  // Drops the final backslash for the mkdir call only; out keeps it, ready for a file name.
  dir[strlen(dir) - 1] = '\0';
#if defined(_WIN32)
  int rc = _mkdir(dir);
#else
  int rc = mkdir(dir, 0777);
#endif
  // A folder that already exists counts as success.
  if (rc != 0 && errno != EEXIST) {
    LOG_ERROR(kTag, "folder %s not made", dir);
    return -1;
  }
  return 0;
}
