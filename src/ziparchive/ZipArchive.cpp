// CZipArchive over minizip's unzip with the Win32 file functions (see ZipArchive.h).
#include "ZipArchive.h"

#include <windows.h>

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "ZipPath.h"
// unzip.h first: it brings the zlib macros iowin32.h is written with.
#include "unzip.h"
#include "iowin32.h"

namespace {

// Reads zip archives through minizip and unpacks single entries to disk. Open walks the central
// directory once and stores each entry's checked path, position, method and size in m_entries;
// ExtractFile later uses an index into that list to jump straight to the data. Names are converted
// to the system code page before ZipSafePath judges them, so the checked text is the one used for
// creating files. Failures pass through Fail, which keeps the reason for LastError. An object
// holds one archive at a time, and Close empties the list.
const size_t kNameMax = 1024;
// Also sets how often the stop flag is looked at: once before each piece.
const DWORD kPiece = 64 * 1024;
const unsigned long kUtf8Names = 1u << 11;
const unsigned long kEncrypted = 1u << 0;

// The stored name in the system's code page (GBK).
bool ToAnsi(const char* raw, bool utf8, std::string& out) {
  if (!utf8) {
    out = raw;
    return true;
  }
  // The length of -1 makes the count include the terminator, so "ab" gives 3. MB_ERR_INVALID_CHARS
  // turns malformed UTF-8 into a 0 result, which refuses the name instead of altering it.
  int wide = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, raw, -1, NULL, 0);
  if (wide <= 0) return false;
  std::vector<wchar_t> w((size_t)wide);
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, raw, -1, w.data(), wide);
  BOOL lost = FALSE;
  // lost is set when a character has no counterpart in the code page and a default character would
  // stand in for it. Two different names could then become the same file, so the name is refused.
  int bytes = WideCharToMultiByte(CP_ACP, 0, w.data(), wide, NULL, 0, NULL, &lost);
  if (bytes <= 0 || lost) return false;
  std::vector<char> a((size_t)bytes);
  WideCharToMultiByte(CP_ACP, 0, w.data(), wide, a.data(), bytes, NULL, NULL);
  out = a.data();
  return true;
}

// Creates every folder of path below base (path relative, "\" separated, the last part
// excluded unless dirToo).
bool MakeFolders(const std::string& base, const std::string& rel, bool dirToo) {
  // For "a\b\c.txt" without dirToo this makes "a", then "a\b", and returns at the last part. With
  // dirToo the last part is made as well, with sep set to the full length. base is joined as it is
  // and needs its trailing backslash.
  size_t from = 0;
  for (;;) {
    size_t sep = rel.find('\\', from);
    if (sep == std::string::npos) {
      if (!dirToo) return true;
      sep = rel.size();
    }
    std::string dir = base + rel.substr(0, sep);
    DWORD a = GetFileAttributesA(dir.c_str());
    if (a == INVALID_FILE_ATTRIBUTES) {
      // CreateDirectoryA makes one level only, which is why the loop goes from the outermost
      // folder inwards.
      if (!CreateDirectoryA(dir.c_str(), NULL)) return false;
    } else if (!(a & FILE_ATTRIBUTE_DIRECTORY)) {
      // A file already stands where a folder is needed; it is left alone and the call fails.
      return false;
    }
    if (sep >= rel.size()) return true;
    from = sep + 1;
  }
}

}  // namespace

CZipArchive::CZipArchive() : m_zip(nullptr), m_stop(nullptr) { m_error[0] = '\0'; }

CZipArchive::~CZipArchive() { Close(); }

// Always returns false, so a caller can record the reason and return in one statement. Text longer
// than m_error is cut off.
bool CZipArchive::Fail(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  vsnprintf(m_error, sizeof m_error, fmt, args);
  va_end(args);
  return false;
}

bool CZipArchive::Open(const char* path) {
  // A previous archive is closed first, so after a failed Open the object is closed and does not
  // fall back to the old one. The stop flag is kept.
  Close();
  m_error[0] = '\0';
  if (!path) return Fail("no path");
  zlib_filefunc64_def io;
  fill_win32_filefunc64A(&io);
  m_zip = unzOpen2_64(path, &io);
  if (!m_zip) return Fail("not a zip archive or not readable: %s", path);
  if (!ReadDirectory()) {
    // Drops the entries collected before the refused one, so no part of a refused archive can be
    // extracted. m_error keeps the reason.
    unzClose((unzFile)m_zip);
    m_zip = nullptr;
    m_entries.clear();
    return false;
  }
  return true;
}

// Every entry of the central directory, in index order; the first unsafe one refuses all.
bool CZipArchive::ReadDirectory() {
  unzFile zip = (unzFile)m_zip;
  int r = unzGoToFirstFile(zip);
  for (int index = 0; r == UNZ_OK; ++index, r = unzGoToNextFile(zip)) {
    unz_file_info64 info;
    char raw[kNameMax + 1];
    if (unzGetCurrentFileInfo64(zip, &info, raw, sizeof raw, NULL, 0, NULL, 0) != UNZ_OK)
      return Fail("entry %d: its directory record cannot be read", index);
    // size_filename is the stored length even when the copy into raw was cut, so this catches
    // names that did not fit. It also keeps the terminator written next inside raw, at index 1024
    // at most.
    if (info.size_filename > kNameMax) return Fail("entry %d: its name is over %u bytes", index, (unsigned)kNameMax);
    raw[info.size_filename] = '\0';
    // A name such as "a.txt", NUL, ".exe" has 10 stored bytes but a strlen of 5; the checks below
    // would see only its first part.
    if (strlen(raw) != info.size_filename) return Fail("entry %d: its name holds a NUL byte", index);
    std::string name;
    if (!ToAnsi(raw, (info.flag & kUtf8Names) != 0, name)) return Fail("entry %d: its name is not convertible", index);
    char safe[MAX_PATH];
    int isDir = 0;
    int rule = ZipSafePath(name.c_str(), safe, sizeof safe, &isDir);
    if (rule != ZIP_PATH_OK) return Fail("entry %d [%s]: %s", index, name.c_str(), ZipPathError(rule));
    unz64_file_pos pos;
    unzGetFilePos64(zip, &pos);
    m_entries.push_back({safe, isDir != 0, pos.pos_in_zip_directory, pos.num_of_file, info.compression_method,
                         info.crc, info.uncompressed_size, info.flag});
  }
  // Reaching the end of the list is the only normal way out of the loop; any other code means the
  // walk broke off early.
  if (r != UNZ_END_OF_LIST_OF_FILE) return Fail("the central directory is damaged (%d)", r);
  return true;
}

void CZipArchive::Close() {
  if (m_zip) unzClose((unzFile)m_zip);
  m_zip = nullptr;
  m_entries.clear();
}

bool CZipArchive::GetGlobalComment(std::string& comment) {
  comment.clear();
  if (!m_zip) return Fail("not open");
  unz_global_info64 info;
  if (unzGetGlobalInfo64((unzFile)m_zip, &info) != UNZ_OK) return Fail("no global information");
  // The extra byte leaves room for a terminator and keeps the buffer non-empty when the comment is
  // empty.
  std::vector<char> buf((size_t)info.size_comment + 1);
  int n = unzGetGlobalComment((unzFile)m_zip, buf.data(), (uLong)buf.size());
  if (n < 0) return Fail("the global comment cannot be read (%d)", n);
  comment.assign(buf.data(), (size_t)n);
  return true;
}

std::string CZipArchive::GetEntryPath(int index) const {
  if (index < 0 || index >= (int)m_entries.size()) return "";
  return m_entries[(size_t)index].path;
}

bool CZipArchive::IsDirectory(int index) const {
  return index >= 0 && index < (int)m_entries.size() && m_entries[(size_t)index].dir;
}

bool CZipArchive::ExtractFile(int index, const char* folder) {
  if (!m_zip) return Fail("not open");
  if (index < 0 || index >= (int)m_entries.size()) return Fail("no entry %d", index);
  const Entry& e = m_entries[(size_t)index];
  std::string base = folder ? folder : "";
  if (e.dir) {
    if (!MakeFolders(base, e.path, true)) return Fail("entry %d [%s]: the folder cannot be made", index, e.path.c_str());
    return true;
  }
  // Method 0 is stored data. This test and the encryption test come before any folder is made, so
  // a refused entry leaves nothing on disk.
  if (e.method != 0 && e.method != Z_DEFLATED) return Fail("entry %d [%s]: method %lu", index, e.path.c_str(), e.method);
  if (e.flag & kEncrypted) return Fail("entry %d [%s]: encrypted", index, e.path.c_str());
  // CreateFileA does not create missing parent folders.
  if (!MakeFolders(base, e.path, false)) return Fail("entry %d [%s]: its folder cannot be made", index, e.path.c_str());
  unzFile zip = (unzFile)m_zip;
  unz64_file_pos pos = {e.pos, e.posFile};
  if (unzGoToFilePos64(zip, &pos) != UNZ_OK || unzOpenCurrentFile(zip) != UNZ_OK)
    return Fail("entry %d [%s]: its data cannot be opened", index, e.path.c_str());
  std::string target = base + e.path;
  // CREATE_ALWAYS empties an existing file of that name, and a later failure deletes it, so its
  // earlier content does not survive a failed extraction.
  HANDLE out = CreateFileA(target.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
  if (out == INVALID_HANDLE_VALUE) {
    unzCloseCurrentFile(zip);
    return Fail("entry %d [%s]: the file cannot be made, error %lu", index, target.c_str(),
                (unsigned long)GetLastError());
  }
  std::vector<char> piece(kPiece);
  unsigned long long total = 0;
  bool ok = true;
  for (;;) {
    // A null m_stop means extraction cannot be stopped. Stopping is treated as a failure, so the
    // partial file is removed below.
    if (m_stop && *m_stop == 0) {
      ok = Fail("entry %d [%s]: stopped", index, e.path.c_str());
      break;
    }
    int n = unzReadCurrentFile(zip, piece.data(), kPiece);
    if (n < 0) {
      ok = Fail("entry %d [%s]: %s (%d)", index, e.path.c_str(), n == UNZ_CRCERROR ? "CRC mismatch" : "damaged data", n);
      break;
    }
    if (n == 0) break;
    DWORD written = 0;
    // A short write counts as a failure even if WriteFile reports success.
    if (!WriteFile(out, piece.data(), (DWORD)n, &written, NULL) || written != (DWORD)n) {
      ok = Fail("entry %d [%s]: write failed, error %lu", index, e.path.c_str(), (unsigned long)GetLastError());
      break;
    }
    total += (unsigned long long)n;
  }
  // Called after a failed read too, to release minizip's state for this entry. minizip compares
  // the CRC here, once all the data has been read.
  int closed = unzCloseCurrentFile(zip);
  if (ok && closed == UNZ_CRCERROR) ok = Fail("entry %d [%s]: CRC mismatch", index, e.path.c_str());
  // Catches data that ends before the size given in the directory.
  if (ok && total != e.size) ok = Fail("entry %d [%s]: %llu bytes instead of %llu", index, e.path.c_str(), total, e.size);
  // CloseHandle stands first so that it runs even when ok is already false; its own failure is
  // reported only if no earlier reason exists.
  if (!CloseHandle(out) && ok) ok = Fail("entry %d [%s]: close failed", index, e.path.c_str());
  // Must come after CloseHandle: the file was opened without sharing, so deleting it while open
  // would fail.
  if (!ok) DeleteFileA(target.c_str());
  return ok;
}
