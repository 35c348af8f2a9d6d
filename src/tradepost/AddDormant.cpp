// Routines of tradepost.dll that nothing in the system calls: a verification callback, a JSON
// upload that never sends, and a plain socket connection with its clean-up.
#include <stdio.h>
#include <string.h>

#include "KivoPlatform.h"
#include "NoteLog.h"
#include "Paths.h"
#include "Upload.h"

namespace {
// Independent helpers around the upload's shared globals: one reads a reply through gUploadSsl,
// another leaves a connected socket in gUploadSocket. The connection routine needs Winsock already
// started, and it hands each failure after the socket exists to the clean-up routine, which also
// gives up one Winsock start.
const char kTag[] = "Tradepost";
}

// Passing ok back unchanged lets OpenSSL's own verdict stand; a constant 1 would accept a
// certificate that failed.
int VerifyCallbackStub(int ok, X509_STORE_CTX*) {
  printf("verify_callback\n");
  return ok;
}

int UploadJsonRecords() {
  char path[KIVO_PATH_MAX + 16];
  snprintf(path, sizeof path, "%strade_record", gsBasePath);
  FILE* f = fopen(path, "rb");
  if (!f) {
    LOG_ERROR(kTag, "open %s error.", path);
    return -1;
  }
  fseek(f, 0, SEEK_END);
  long size = ftell(f);
  fclose(f);
  char header[5120];
  snprintf(header, sizeof header,
           "POST /kivo/uploadmessage.json HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: %ld\r\nAccept:*/*\r\n"
           "User-Agent:Mozilla/4.0 (compatible; MSIE 5.00; Windows 98)\r\nConnection:Keep-Alive\r\n\r\n",
           size);
  (void)header;  // built and never sent
  char reply[5120];
  // Without a TLS connection n is -1 and the reply becomes empty text. One byte is kept back for
  // the terminator, so at most 5,119 are read.
  int n = gUploadSsl ? SSL_read(gUploadSsl, reply, (int)sizeof reply - 1) : -1;
  reply[n > 0 ? n : 0] = '\0';
  printf("Got %d chars:'%s'\n", n, reply);
  return 0;
}

int CloseSocketAndCleanup(SOCKET s) {
  closesocket(s);
  WSACleanup();
  return 0;
}

int ConnectPlainSocket(const char* ip, int port, int timeout) {
  SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
  if (s == INVALID_SOCKET) {
    LOG_ERROR(kTag, "socket error.");
    return -1;
  }
  DWORD send = (DWORD)timeout, receive = 3;
  if (setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, (const char*)&send, sizeof send) != 0 ||
      setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, (const char*)&receive, sizeof receive) != 0) {
    LOG_ERROR(kTag, "setsockopt SO_SNDTIMEO/SO_RCVTIMEO error");
    CloseSocketAndCleanup(s);
    return -2;
  }
  // In non-blocking mode connect returns at once, so the select below can limit the wait to 10
  // seconds.
  u_long nonBlocking = 1;
  ioctlsocket(s, FIONBIO, &nonBlocking);
  sockaddr_in addr;
  memset(&addr, 0, sizeof addr);
  addr.sin_family = AF_INET;
  addr.sin_port = htons((u_short)port);
  addr.sin_addr.s_addr = inet_addr(ip ? ip : "");
  connect(s, (sockaddr*)&addr, sizeof addr);
  fd_set writable;
  FD_ZERO(&writable);
  FD_SET(s, &writable);
  timeval wait = {10, 0};
  if (select(0, nullptr, &writable, nullptr, &wait) <= 0) {
    LOG_ERROR(kTag, "socket: not connect error, errno:[%d]", WSAGetLastError());
    CloseSocketAndCleanup(s);
    return -4;
  }
  u_long blocking = 0;
  if (ioctlsocket(s, FIONBIO, &blocking) != 0) {
    LOG_ERROR(kTag, "1 ioctlsocket run error, errno:[%d]", WSAGetLastError());
    CloseSocketAndCleanup(s);
    return -6;
  }
  Sleep(3000);
  // Set only on success; after a failure gUploadSocket keeps its former value.
  gUploadSocket = s;
  return 0;
}
