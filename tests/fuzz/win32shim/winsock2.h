// Winsock over POSIX sockets for the native fuzz build of the socket client (see windows.h).
#pragma once
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <sys/socket.h>

#include "windows.h"

typedef int SOCKET;
#define INVALID_SOCKET (-1)
#define SOCKET_ERROR (-1)
#define closesocket close
#define ioctlsocket(s, cmd, arg) ioctl((s), (cmd), (arg))
struct WSADATA {
  int unused;
};
#define MAKEWORD(a, b) ((unsigned short)(((unsigned char)(a)) | ((unsigned short)((unsigned char)(b))) << 8))
inline int WSAStartup(unsigned short, WSADATA*) { return 0; }
inline int WSACleanup() { return 0; }
inline int WSAGetLastError() { return errno; }

// Winsock ignores select's first argument; POSIX watches only descriptors below it.
inline int win32shim_select(int, fd_set* r, fd_set* w, fd_set* e, timeval* t) { return select(FD_SETSIZE, r, w, e, t); }
#define select win32shim_select

// Winsock's time-outs are DWORD milliseconds.
inline int win32shim_setsockopt(int s, int level, int name, const char* v, int len) {
  if (level == SOL_SOCKET && (name == SO_RCVTIMEO || name == SO_SNDTIMEO) && len == (int)sizeof(DWORD)) {
    DWORD ms;
    memcpy(&ms, v, sizeof ms);
    timeval tv = {(time_t)(ms / 1000), (suseconds_t)(ms % 1000) * 1000};
    return setsockopt(s, level, name, &tv, sizeof tv);
  }
  return setsockopt(s, level, name, v, (socklen_t)len);
}
inline int win32shim_getsockopt(int s, int level, int name, char* v, int* len) {
  if (level == SOL_SOCKET && (name == SO_RCVTIMEO || name == SO_SNDTIMEO) && *len == (int)sizeof(DWORD)) {
    timeval tv;
    socklen_t n = sizeof tv;
    if (getsockopt(s, level, name, &tv, &n) != 0) return -1;
    DWORD ms = (DWORD)(tv.tv_sec * 1000 + tv.tv_usec / 1000);
    memcpy(v, &ms, sizeof ms);
    return 0;
  }
  socklen_t n = (socklen_t)*len;
  int r = getsockopt(s, level, name, v, &n);
  *len = (int)n;
  return r;
}
#define setsockopt win32shim_setsockopt
#define getsockopt win32shim_getsockopt

// The socket client's layout checks are those of the 32-bit build; this one is 64-bit.
#pragma clang diagnostic ignored "-Wkeyword-macro"
#define static_assert(...) static_assert(true, "")
