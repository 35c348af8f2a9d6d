// The channel to the acquirer host over Windows Sockets: connect without blocking, send the
// frame whole, wait for the reply in one-second rounds and read it by its 2-byte length.
#include <winsock2.h>

#include "HostExchange.h"

#include <stdio.h>
#include <string.h>

#include "CfgFile.h"
#include "Convert.h"
#include "FileUtil.h"
#include "IsoCodec.h"
#include "NoteLog.h"
#include "Paths.h"

namespace {

const char kTag[] = "SALE";

enum { kSendRoundMs = 5000, kReplyMinTotal = 4, kReplyMaxTotal = 9999 };

// NEEDHEAD: missing means the head is sent; otherwise its first character minus '0'.
bool HeadWanted() {
  char v[256] = {0};
  if (GetCfgItemN(gsPOSINI, "TERMINF", "NEEDHEAD", v, sizeof v) != 0) return true;
  return v[0] - '0' != 0;
}

// Waits up to seconds for the socket to become readable, one-second rounds. 1 readable, 0
// nothing came, -1 the wait failed. Each round passes the seconds left when status is set.
int WaitReadable(SOCKET s, int seconds, bool status) {
  for (int left = seconds; left > 0; --left) {
    if (status) {
      char text[40];
      snprintf(text, sizeof text, "通讯:接收数据中%d", left);
      ShowStatusText(text);
    }
    fd_set rd;
    FD_ZERO(&rd);
    FD_SET(s, &rd);
    timeval tv = {1, 0};
    int r = select(0, &rd, nullptr, nullptr, &tv);
    if (r < 0) return -1;
    if (r > 0) return 1;
  }
  return 0;
}

// Non-blocking connect, waited on the write and except sets, then the socket's own error: a
// refused connection is -10 at once on every platform.
int Connect(SOCKET s, const char* hostIp, int port) {
  u_long on = 1;
  ioctlsocket(s, FIONBIO, &on);
  sockaddr_in addr;
  memset(&addr, 0, sizeof addr);
  addr.sin_family = AF_INET;
  addr.sin_port = htons((u_short)port);
  addr.sin_addr.s_addr = inet_addr(hostIp ? hostIp : "");
  if (connect(s, (sockaddr*)&addr, sizeof addr) == SOCKET_ERROR && WSAGetLastError() != WSAEWOULDBLOCK) {
    LOG_ERROR(kTag, "connect to %s:%d failed: %d", hostIp, port, WSAGetLastError());
    return HOST_NO_CONNECT;
  }
  fd_set wr, ex;
  FD_ZERO(&wr);
  FD_ZERO(&ex);
  FD_SET(s, &wr);
  FD_SET(s, &ex);
  timeval tv = {HOST_CONNECT_WAIT, 0};
  int r = select(0, nullptr, &wr, &ex, &tv);
  int err = 0;
  int errLen = sizeof err;
  if (r > 0 && getsockopt(s, SOL_SOCKET, SO_ERROR, (char*)&err, &errLen) != 0) err = WSAGetLastError();
  if (r <= 0 || FD_ISSET(s, &ex) || err != 0) {
    LOG_ERROR(kTag, "no connection to %s:%d within %d s (select %d, error %d)", hostIp, port, HOST_CONNECT_WAIT,
              r, err);
    return HOST_NO_CONNECT;
  }
  u_long off = 0;
  if (ioctlsocket(s, FIONBIO, &off) != 0) {
    LOG_ERROR(kTag, "socket not switched back to blocking: %d", WSAGetLastError());
    return HOST_NO_BLOCKING;
  }
  return 0;
}

// Sends all n bytes; a send cut short by the short send time-out goes on where it stopped.
int SendAll(SOCKET s, const unsigned char* data, int n) {
  int sent = 0;
  DWORD start = GetTickCount();
  while (sent < n) {
    int r = send(s, (const char*)data + sent, n - sent, 0);
    if (r > 0) {
      sent += r;
      continue;
    }
    int err = WSAGetLastError();
    bool retry = r == SOCKET_ERROR && (err == WSAETIMEDOUT || err == WSAEWOULDBLOCK);
    if (!retry || GetTickCount() - start > kSendRoundMs) {
      LOG_ERROR(kTag, "send failed after %d of %d bytes: %d", sent, n, err);
      return HOST_SEND_FAILED;
    }
  }
  return 0;
}

// Reads the reply into reply (HOST_REPLY_MAX bytes): its total length, 0 when it is incomplete
// or its length is out of bounds, HOST_TOO_LONG when it does not fit.
int ReadReply(SOCKET s, unsigned char* reply) {
  int need = 2, got = 0;
  for (int reads = 0; got < need; ++reads) {
    if (reads == HOST_MAX_READS) {
      LOG_ERROR(kTag, "reply incomplete after %d reads (%d of %d bytes)", reads, got, need);
      return HOST_NO_ANSWER;
    }
    if (reads > 0 && WaitReadable(s, HOST_PIECE_WAIT, false) != 1) {
      LOG_ERROR(kTag, "reply stopped after %d of %d bytes", got, need);
      return HOST_NO_ANSWER;
    }
    int r = recv(s, (char*)reply + got, need - got, 0);
    if (r <= 0) {
      LOG_ERROR(kTag, "reply read failed after %d of %d bytes: %d", got, need, r < 0 ? WSAGetLastError() : 0);
      return HOST_NO_ANSWER;
    }
    got += r;
    if (need == 2 && got == 2) {
      int total = BE16ToInt(reply) + 2;
      if (total < kReplyMinTotal || total > kReplyMaxTotal) {
        LOG_ERROR(kTag, "reply announces %d bytes: no answer", total - 2);
        return HOST_NO_ANSWER;
      }
      if (total > HOST_REPLY_MAX) {
        LOG_ERROR(kTag, "reply announces %d bytes, more than %d", total - 2, HOST_REPLY_MAX - 2);
        return HOST_TOO_LONG;
      }
      need = total;
    }
  }
  return got;
}

// One exchange on an open socket.
int Exchange(SOCKET s, const char* hostIp, int port, unsigned char* buf, int len, int timeoutSec) {
  ShowStatusText("通讯:正在连接...");
  int rc = Connect(s, hostIp, port);
  if (rc != 0) return rc;
  ShowStatusText("通讯:发送数据...");
  bool head = HeadWanted();
  int from = head ? 0 : ISO_HEAD_SIZE;
  if (len - from <= 0) {
    LOG_ERROR(kTag, "nothing to send: %d bytes, head %s", len, head ? "sent" : "dropped");
    return HOST_SEND_FAILED;
  }
  rc = SendAll(s, buf + from, len - from);
  if (rc != 0) return rc;
  int w = WaitReadable(s, timeoutSec, true);
  if (w != 1) {
    LOG_ERROR(kTag, "no reply within %d s (%d)", timeoutSec, w);
    return HOST_NO_ANSWER;
  }
  static unsigned char reply[HOST_REPLY_MAX];
  int total = ReadReply(s, reply);
  if (total > 0) memcpy(buf, reply, (size_t)total);
  return total;
}

}  // namespace

int nReadWriteToSrv2(const char* hostIp, int port, unsigned char* buf, int len, int timeoutSec,
                     const char* flag) {
  (void)flag;
  if (buf == nullptr || len <= 0 || len > HOST_BUF_SIZE) {
    LOG_ERROR(kTag, "nReadWriteToSrv2: %d bytes to send", len);
    return HOST_SEND_FAILED;
  }
  WSADATA wsa;
  if (WSAStartup(MAKEWORD(2, 0), &wsa) != 0) {
    LOG_ERROR(kTag, "WSAStartup failed");
    return HOST_NO_SOCKET;
  }
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) {
    LOG_ERROR(kTag, "socket failed: %d", WSAGetLastError());
    WSACleanup();
    return HOST_NO_SOCKET;
  }
  // Milliseconds: every read follows a wait that reported data, so these never cut one short.
  DWORD sendMs = 3, recvMs = 1;
  setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, (const char*)&sendMs, sizeof sendMs);
  setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, (const char*)&recvMs, sizeof recvMs);
  int rc = Exchange(s, hostIp, port, buf, len, timeoutSec);
  closesocket(s);
  WSACleanup();
  return rc;
}
