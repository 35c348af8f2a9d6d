// The few Win32 calls that the socket client and the zip layer make, over POSIX, for their
// native fuzz builds only: files by "\" or "/" paths, sockets with millisecond time-outs, and
// the UTF-8 to GBK name conversion through iconv. Nothing here is built into a deliverable.
#pragma once
#include <errno.h>
#include <fcntl.h>
#include <iconv.h>
#include <stdint.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <string>

#define WINAPI
// Expands to nothing, so a Win32 declaration such as __declspec(dllexport) compiles here without
// its attribute.
#define __declspec(x)
typedef uint32_t DWORD;
typedef int BOOL;
typedef void* HANDLE;
typedef const char* LPCSTR;
#define TRUE 1
#define FALSE 0
#define INFINITE 0xFFFFFFFFu
#define MAX_PATH 260

// Monotonic time cut to 32 bits: 2 s and 345000000 ns give 2345. It wraps after about 49.7 days,
// so intervals need unsigned subtraction.
inline DWORD GetTickCount() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (DWORD)(t.tv_sec * 1000 + t.tv_nsec / 1000000);
}
inline void Sleep(DWORD ms) { usleep(ms * 1000); }

namespace win32shim {
// One slot for the whole process, written by CreateFileA; the other file calls here leave it
// alone.
inline int& LastError() {
  static int e = 0;
  return e;
}
// Null becomes "", which then fails in stat or open like a missing file.
inline std::string Path(const char* p) {
  std::string s = p ? p : "";
  for (char& c : s)
    if (c == '\\') c = '/';
  return s;
}
}  // namespace win32shim
inline DWORD GetLastError() { return (DWORD)win32shim::LastError(); }

// Files and folders.
#define INVALID_FILE_ATTRIBUTES 0xFFFFFFFFu
#define FILE_ATTRIBUTE_DIRECTORY 0x10u
#define FILE_ATTRIBUTE_NORMAL 0x80u
#define GENERIC_WRITE 0x40000000u
#define CREATE_ALWAYS 2
#define INVALID_HANDLE_VALUE ((HANDLE)(intptr_t)-1)
inline DWORD GetFileAttributesA(const char* p) {
  struct stat st;
  if (stat(win32shim::Path(p).c_str(), &st) != 0) return INVALID_FILE_ATTRIBUTES;
  return S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
}
inline BOOL CreateDirectoryA(const char* p, void*) { return mkdir(win32shim::Path(p).c_str(), 0755) == 0; }
// The access, sharing and disposition arguments are ignored: the file is opened write-only,
// created if missing and emptied if present.
inline HANDLE CreateFileA(const char* p, DWORD, DWORD, void*, DWORD, DWORD, HANDLE) {
  int fd = open(win32shim::Path(p).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  win32shim::LastError() = errno;
  // The handle is the descriptor plus one, so descriptor 0 does not become a NULL handle;
  // descriptor 3 gives handle 4. WriteFile and CloseHandle subtract the one again.
  return fd < 0 ? INVALID_HANDLE_VALUE : (HANDLE)(intptr_t)(fd + 1);
}
// A short write returns FALSE, with the bytes that did go out still counted in *written.
inline BOOL WriteFile(HANDLE h, const void* data, DWORD n, DWORD* written, void*) {
  ssize_t w = write((int)(intptr_t)h - 1, data, n);
  *written = w < 0 ? 0 : (DWORD)w;
  return w == (ssize_t)n;
}
inline BOOL CloseHandle(HANDLE h) { return close((int)(intptr_t)h - 1) == 0; }
inline BOOL DeleteFileA(const char* p) { return unlink(win32shim::Path(p).c_str()) == 0; }

// Code pages: UTF-8 names become GBK.
#define CP_UTF8 65001u
#define CP_ACP 0u
#define MB_ERR_INVALID_CHARS 8u
// Code page, flags and length are ignored: src must be NUL-terminated UTF-8. The terminator is
// converted too, so "ab" returns 3, and malformed input returns 0.
inline int MultiByteToWideChar(DWORD, DWORD, const char* src, int, wchar_t* out, int cap) {
  iconv_t cd = iconv_open("WCHAR_T", "UTF-8");
  std::string in = src;
  in.push_back('\0');
  std::wstring buf(in.size() + 1, L'\0');
  char* ip = &in[0];
  char* op = (char*)&buf[0];
  size_t il = in.size(), ol = buf.size() * sizeof(wchar_t);
  size_t r = iconv(cd, &ip, &il, &op, &ol);
  iconv_close(cd);
  if (r == (size_t)-1) return 0;
  int n = (int)((wchar_t*)op - &buf[0]);
  // A null or too small buffer gets nothing, yet the needed count is returned, so a first call can
  // measure.
  if (out && cap >= n) memcpy(out, buf.data(), (size_t)n * sizeof(wchar_t));
  return n;
}
// n must be a real count, with the terminator included if the output needs one. When iconv fails,
// *lost is set and the result is 0.
inline int WideCharToMultiByte(DWORD, DWORD, const wchar_t* src, int n, char* out, int cap, const char*, BOOL* lost) {
  iconv_t cd = iconv_open("GBK", "WCHAR_T");
  std::wstring in(src, (size_t)n);
  // A GBK character takes at most two bytes.
  std::string buf((size_t)n * 2 + 2, '\0');
  char* ip = (char*)&in[0];
  char* op = &buf[0];
  size_t il = in.size() * sizeof(wchar_t), ol = buf.size();
  size_t r = iconv(cd, &ip, &il, &op, &ol);
  iconv_close(cd);
  if (lost) *lost = r == (size_t)-1;
  if (r == (size_t)-1) return 0;
  int m = (int)(op - &buf[0]);
  if (out && cap >= m) memcpy(out, buf.data(), (size_t)m);
  return m;
}
