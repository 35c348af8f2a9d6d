// CHttpSocket (see HttpSocket.h). Log module tag "WeloSocket".
#include "HttpSocket.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "HttpHeader.h"
#include "NoteLog.h"

namespace {

// Carries one HTTP exchange over a Winsock socket: create, connect, format the request, send it,
// read the response header, then take lines and fields from the stored header and the body from
// the socket. Connecting, pausing and waiting for data run in short steps, so that a stop flag
// shared by the objects can end them early. A handle of 0 means that no socket is held, and
// m_Connected becomes 1 only when connecting has fully succeeded. In the default form each socket
// holds one Winsock start-up, which closing the socket gives back; in the upload form the caller
// handles Winsock.
const char kTag[] = "WeloSocket";
const DWORD kStepMs = 500;
const int kSocketTries = 10;
const DWORD kSocketRetryMs = 3000;
const DWORD kConnectWaitMs = 10000;
#ifdef KIVO_HTTPSOCKET_UPLOAD
const DWORD kAfterConnectMs = 10000;
const int kFieldSkip = 0;
#else
const DWORD kAfterConnectMs = 3000;
const int kFieldSkip = 2;  // a colon and a blank are assumed after the name
#endif
const int kHeaderWaitSeconds = 60;
// Send time-out set at connect, in milliseconds as the option counts.
const DWORD kConnectSendTimeout = 3;

// Not owned here: the variable behind the pointer has to live as long as a wait may run. Nonzero
// means carry on, 0 means stop.
volatile int* g_stopFlag = NULL;

bool Stopping() { return g_stopFlag && *g_stopFlag == 0; }

// Sleeps ms in steps that look at the stop flag. false when a stop ended it.
bool Pause(DWORD ms) {
  DWORD start = GetTickCount();
  for (;;) {
    if (Stopping()) return false;
    // Unsigned subtraction stays right when the tick counter wraps: a start of 0xFFFFFF00 and a
    // reading of 0x100 give 0x200, so 512 ms.
    DWORD spent = GetTickCount() - start;
    if (spent >= ms) return true;
    DWORD step = ms - spent < kStepMs ? ms - spent : kStepMs;
    Sleep(step);
  }
}

// Waits until the socket is readable (or writable), at most ms (INFINITE: no bound).
// 1 ready; 0 time passed; -1 wait error; -2 stopped.
int WaitSocket(SOCKET s, bool write, DWORD ms) {
  DWORD start = GetTickCount();
  for (;;) {
    // The stop is looked at before the socket, so a stopped wait gives -2 even when data is ready.
    if (Stopping()) return -2;
    DWORD spent = GetTickCount() - start;
    if (ms != INFINITE && spent >= ms) return 0;
    DWORD step = kStepMs;
    if (ms != INFINITE && ms - spent < step) step = ms - spent;
    // select overwrites the set it is given, and leaves it empty when the time passes, so each
    // step has to build a new one.
    fd_set set;
    FD_ZERO(&set);
    FD_SET(s, &set);
    timeval tv;
    tv.tv_sec = (long)(step / 1000);
    // The step is at most 500 ms: tv_sec is then 0 and tv_usec 500 * 1000 = 500000.
    tv.tv_usec = (long)(step % 1000) * 1000;
    int r = write ? select(0, NULL, &set, NULL, &tv) : select(0, &set, NULL, NULL, &tv);
    if (r == SOCKET_ERROR) return -1;
    if (r > 0) return 1;
  }
}

// The receive time-out of the socket in milliseconds (INFINITE when none is set).
DWORD ReceiveTimeout(SOCKET s) {
  DWORD ms = 0;
  int len = sizeof ms;
  // Winsock uses 0 for "no time-out", so 0 has to become INFINITE; passed on as 0 it would make
  // WaitSocket give up at once.
  if (getsockopt(s, SOL_SOCKET, SO_RCVTIMEO, (char*)&ms, &len) != 0 || ms == 0) return INFINITE;
  return ms;
}

// Appends formatted text to buf (capacity cap, terminated). false when it did not fit whole.
bool Append(char* buf, size_t cap, const char* fmt, ...) __attribute__((format(gnu_printf, 3, 4)));
bool Append(char* buf, size_t cap, const char* fmt, ...) {
  size_t used = strlen(buf);
  if (used + 1 >= cap) return false;
  va_list args;
  va_start(args, fmt);
  int n = vsnprintf(buf + used, cap - used, fmt, args);
  va_end(args);
  // vsnprintf returns the length the whole text needs, without the terminator. With 24 bytes left,
  // a text of 23 fits; one of 24 loses its last character to the terminator and counts as cut.
  return n >= 0 && (size_t)n < cap - used;
}

}  // namespace

void HttpSocketSetStopFlag(volatile int* flag) { g_stopFlag = flag; }

CHttpSocket::CHttpSocket()
    : m_Port(0), m_Connected(0), m_s(0), m_HostEntry(NULL), m_LineCursor(0), m_HeaderRead(0), m_HeaderSize(-1) {
  memset(m_RequestBuffer, 0, sizeof m_RequestBuffer);
  memset(m_ResponseHeader, 0, sizeof m_ResponseHeader);
  memset(m_IpText, 0, sizeof m_IpText);
}

// Member-wise, the socket handle too: two objects then share one socket.
CHttpSocket::CHttpSocket(const CHttpSocket& other) { *this = other; }

CHttpSocket& CHttpSocket::operator=(const CHttpSocket& other) {
  if (this == &other) return *this;
  memcpy(m_RequestBuffer, other.m_RequestBuffer, sizeof m_RequestBuffer);
  memcpy(m_ResponseHeader, other.m_ResponseHeader, sizeof m_ResponseHeader);
  m_Port = other.m_Port;
  memcpy(m_IpText, other.m_IpText, sizeof m_IpText);
  m_Connected = other.m_Connected;
  m_s = other.m_s;
  m_HostEntry = other.m_HostEntry;
  m_LineCursor = other.m_LineCursor;
  m_HeaderRead = other.m_HeaderRead;
  m_HeaderSize = other.m_HeaderSize;
  return *this;
}

CHttpSocket::~CHttpSocket() { CloseSocket(); }

int CHttpSocket::nInitialTcpEnv() {
  WSADATA data;
  return WSAStartup(MAKEWORD(2, 0), &data) == 0 ? 0 : -1;
}

// A result of 1 leaves a new, unconnected socket in m_s. In the default form the start-up made
// here is given back on both failure paths below; after success it belongs to the socket, and
// CloseSocket releases it.
int CHttpSocket::Socket() {
  if (m_Connected == 1) return 0;
  // A socket made earlier and never connected goes first, so start-ups and releases stay paired.
  if (m_s != 0) CloseSocket();
#ifdef KIVO_HTTPSOCKET_UPLOAD
  const int proto = 0;
#else
  nInitialTcpEnv();
  protoent* entry = getprotobyname("tcp");
  if (!entry) {
    LOG_ERROR(kTag, "getprotobyname(tcp) run error, errno:[%d]", WSAGetLastError());
    WSACleanup();
    return 0;
  }
  const int proto = entry->p_proto;
#endif
  for (int i = 0; i < kSocketTries; ++i) {
    SOCKET s = socket(AF_INET, SOCK_STREAM, proto);
    if (s != INVALID_SOCKET) {
      m_s = s;
      return 1;
    }
    // Read before the pause and the log call, which could change the thread's last error.
    int err = WSAGetLastError();
    // The pause comes first in the condition, so it also follows the last attempt: ten failures
    // take about 30 seconds. A stop during a pause ends the attempts at once.
    if (!Pause(kSocketRetryMs) || i == kSocketTries - 1) {
      LOG_ERROR(kTag, "socket() run error, errno:[%d]", err);
      break;
    }
  }
#ifndef KIVO_HTTPSOCKET_UPLOAD
  WSACleanup();
#endif
  return 0;
}

int CHttpSocket::Connect(char* host, int port) {
  if (!host || !host[0]) return 0;
  if (m_Connected == 1) CloseSocket();
  // The upload form's Host line prints this port, so there Connect has to run before
  // FormatRequestHeader.
  m_Port = port;
  sockaddr_in addr;
  memset(&addr, 0, sizeof addr);
  addr.sin_family = AF_INET;
  addr.sin_port = htons((u_short)port);
#ifdef KIVO_HTTPSOCKET_UPLOAD
  unsigned long ip = inet_addr(host);
  if (ip == INADDR_NONE) {
    LOG_ERROR(kTag, "connect: [%s] is not a dotted IPv4 address", host);
    return 0;
  }
  addr.sin_addr.s_addr = ip;
#else
  // The entry belongs to Winsock and a later lookup on the same thread may overwrite it, which is
  // why the address is copied out below instead of being read again through m_HostEntry.
  m_HostEntry = gethostbyname(host);
  if (!m_HostEntry || !m_HostEntry->h_addr_list || !m_HostEntry->h_addr_list[0] || m_HostEntry->h_length != 4) {
    LOG_ERROR(kTag, "gethostbyname(%s) run errno:[%d]", host, WSAGetLastError());
    return 0;
  }
  memcpy(&addr.sin_addr, m_HostEntry->h_addr_list[0], 4);
#endif
  DWORD sendTimeout = kConnectSendTimeout;
  if (setsockopt(m_s, SOL_SOCKET, SO_SNDTIMEO, (const char*)&sendTimeout, sizeof sendTimeout) != 0)
    LOG_WARN(kTag, "setsockopt SO_SNDTIMEO, errno:[%d]", WSAGetLastError());
  // A blocking connect could hold the thread far longer than kConnectWaitMs. In non-blocking mode
  // it returns at once, normally with SOCKET_ERROR and WSAEWOULDBLOCK, so r is only logged and the
  // wait for writability decides.
  u_long nonBlocking = 1;
  ioctlsocket(m_s, FIONBIO, &nonBlocking);
  // The address is in network order, so its bytes in memory are already in the order of the dotted
  // text.
  const unsigned char* b = (const unsigned char*)&addr.sin_addr;
  snprintf(m_IpText, sizeof m_IpText, "%d.%d.%d.%d", b[0], b[1], b[2], b[3]);
  int r = connect(m_s, (const sockaddr*)&addr, sizeof addr);
#ifdef KIVO_HTTPSOCKET_UPLOAD
  LOG_INFO(kTag, "connect warning info,iRet:[%d] errno=[%d]", r, r == 0 ? 0 : WSAGetLastError());
#else
  LOG_INFO(kTag, "connect info,iRet:[%d] errno=[%d]", r, r == 0 ? 0 : WSAGetLastError());
#endif
  if (WaitSocket(m_s, true, kConnectWaitMs) != 1) {
    // Kept before CloseSocket, whose own Winsock calls may replace the error code.
    int err = WSAGetLastError();
    CloseSocket();
    LOG_ERROR(kTag, "socket: not connect error, errno:[%d]", err);
    return 0;
  }
  // SendRequest and Receive take an error from send or recv as final, so the socket has to block
  // again; left non-blocking, a mere "would block" would close the connection.
  u_long blocking = 0;
  if (ioctlsocket(m_s, FIONBIO, &blocking) != 0) {
    int err = WSAGetLastError();
    CloseSocket();
    LOG_ERROR(kTag, "1 ioctlsocket run error, errno:[%d]", err);
    return 0;
  }
  if (!Pause(kAfterConnectMs)) {
    CloseSocket();
    LOG_WARN(kTag, "connect: stopped during the pause after connecting");
    return 0;
  }
  // Set only after the pause, so a stop during it leaves the object unconnected and its socket
  // closed.
  m_Connected = 1;
  return 1;
}

// Each piece is appended only while everything before it fitted, so a text that is too long ends
// at the cut and nothing follows the gap. length is the size of the body that the caller sends
// after the header, not of the header itself.
const char* CHttpSocket::FormatRequestHeader(char* server, char* object, long length, long& headerLength,
                                             char* cookie, char* referer, long from, long to, int) {
  const size_t cap = sizeof m_RequestBuffer;
  m_RequestBuffer[0] = '\0';
  bool fits = true;
#ifdef KIVO_HTTPSOCKET_UPLOAD
  (void)object;
  (void)cookie;
  (void)referer;
  (void)from;
  (void)to;
  fits = Append(m_RequestBuffer, cap, "POST /services/HostkeepImpl?wsdl HTTP/1.0\r\n") &&
         Append(m_RequestBuffer, cap, "Content-Type: text/xml; charset=utf-8\r\n") &&
         Append(m_RequestBuffer, cap, "Accept:application/soap+xml, application/dime, multipart/related, text/*\r\n") &&
         Append(m_RequestBuffer, cap, "Host:%s:%d\r\n", server ? server : "", m_Port) &&
         Append(m_RequestBuffer, cap, "User-Agent: Axis/1.4\r\n") &&
         Append(m_RequestBuffer, cap, "Cache-Control: no-cache\r\n") &&
         Append(m_RequestBuffer, cap, "Pragma: no-cache\r\n") && Append(m_RequestBuffer, cap, "SOAPAction: \r\n") &&
         Append(m_RequestBuffer, cap, "Content-Length: %ld\r\n", length) && Append(m_RequestBuffer, cap, "\r\n");
#else
  fits = Append(m_RequestBuffer, cap, "POST %s HTTP/1.1\r\n", object ? object : "") &&
         Append(m_RequestBuffer, cap, "Content-Length: %ld\r\n", length) &&
         Append(m_RequestBuffer, cap, "Host:%s\r\n", server ? server : "");
  if (fits && referer) fits = Append(m_RequestBuffer, cap, "Referer:%s\r\n", referer);
  fits = fits && Append(m_RequestBuffer, cap, "Accept:*/*\r\n") &&
         Append(m_RequestBuffer, cap, "User-Agent:Mozilla/4.0 (compatible; MSIE 5.00; Windows 98)\r\n") &&
         Append(m_RequestBuffer, cap, "Connection:Keep-Alive\r\n");
  if (fits && cookie) fits = Append(m_RequestBuffer, cap, "Set Cookie:0%s\r\n", cookie);
  // from 100 with to 199 gives "Range: bytes=100-199"; from 100 with to 0 gives the open range
  // "bytes=100-"; from 0 writes no Range line, which asks for the whole object.
  if (fits && from > 0) {
    fits = Append(m_RequestBuffer, cap, "Range: bytes=%ld-", from);
    if (fits && from < to) fits = Append(m_RequestBuffer, cap, "%ld", to);
    fits = fits && Append(m_RequestBuffer, cap, "\r\n");
  }
  fits = fits && Append(m_RequestBuffer, cap, "\r\n");
#endif
  if (!fits) LOG_ERROR(kTag, "FormatRequestHeader: the request header does not fit %u bytes: cut", (unsigned)cap - 1);
  headerLength = (long)strlen(m_RequestBuffer);
  return m_RequestBuffer;
}

int CHttpSocket::SendRequest(char* data, long length) {
#ifndef KIVO_HTTPSOCKET_UPLOAD
  if (m_Connected != 1) return 0;
#endif
  if (!data || length < 0) return 0;
  long sent = 0;
  while (sent < length) {
    // send may take only part of the data. If the first call takes 8192 of 10000 bytes, the next
    // starts at offset 8192 with 1808 left. A length of 0 sends nothing and counts as success.
    int n = send(m_s, data + sent, (int)(length - sent), 0);
    if (n == SOCKET_ERROR || n == 0) {
      CloseSocket();
      LOG_ERROR(kTag, "send() run error");
      return 0;
    }
    sent += n;
  }
  return 1;
}

int CHttpSocket::Receive(char* buffer, long size) {
  if (m_Connected != 1 || !buffer || size <= 0) return 0;
  int n;
  // With a stop flag set, the waiting happens here in short steps and recv then finds something to
  // read. The limit is taken from the socket itself, so a time-out given through SetTimeout still
  // holds. Without a flag, recv waits alone.
  if (g_stopFlag && WaitSocket(m_s, false, ReceiveTimeout(m_s)) != 1) {
    n = -1;
  } else {
    n = recv(m_s, buffer, (int)size, 0);
  }
  // 0 means that the server has ended the connection, which closes the socket just as an error
  // does; further calls then return 0 because m_Connected is cleared.
  if (n <= 0) {
    LOG_ERROR(kTag, "recv() run error, nLength:[%d]", n);
    CloseSocket();
  }
  return n;
}

// The stored response header is left alone, so its lines and fields can still be read after
// closing. If closesocket fails, the handle and the connected mark stay as they were.
int CHttpSocket::CloseSocket() {
  if (m_s != 0) {
    if (closesocket(m_s) != 0) {
      LOG_ERROR(kTag, "closesocket run error");
      return 0;
    }
#ifndef KIVO_HTTPSOCKET_UPLOAD
    WSACleanup();
#endif
  }
  m_s = 0;
  m_Connected = 0;
  return 1;
}

// Copies at most length bytes and adds no terminator; the result tells how many are valid.
int CHttpSocket::GetRequestHeader(char* buffer, int length) const {
  if (!buffer || length <= 0) return 0;
  int n = (int)strnlen(m_RequestBuffer, sizeof m_RequestBuffer);
  if (n > length) n = length;
  memcpy(buffer, m_RequestBuffer, (size_t)n);
  return n;
}

int CHttpSocket::SetTimeout(int ms, int type) {
  // Winsock takes both time-outs as a DWORD in milliseconds, and 0 removes the limit.
  DWORD value = (DWORD)ms;
  int option = type == 0 ? SO_RCVTIMEO : SO_SNDTIMEO;
  if (setsockopt(m_s, SOL_SOCKET, option, (const char*)&value, sizeof value) != 0) {
    LOG_ERROR(kTag, "setsockopt run error. dwErr:[%d]", WSAGetLastError());
    return 0;
  }
  return 1;
}

int CHttpSocket::GetResponseHeader(int& length) {
  // Once a header is stored, further calls report its size without touching the socket.
  if (m_HeaderRead) {
    length = m_HeaderSize;
    return 0;
  }
  long r = lReadDataFrom((int)m_s, kHeaderWaitSeconds);
  if (r != 0) {
    LOG_ERROR(kTag, "lReadDataFrom don't read. iRet:[%ld]", r);
    CloseSocket();
    return -1;
  }
  // The header's bytes get the same bound as its first one: a server that stops half-way
  // fails the read instead of holding it for ever.
  DWORD bound = (DWORD)kHeaderWaitSeconds * 1000;
  setsockopt(m_s, SOL_SOCKET, SO_RCVTIMEO, (const char*)&bound, sizeof bound);
  int n = 0;
  while (n < (int)sizeof m_ResponseHeader) {
    int got;
    if (g_stopFlag && WaitSocket(m_s, false, bound) != 1) {
      got = -1;
    } else {
      // One byte at a time, so that reading stops right behind the blank line and the first byte
      // of the body is left for Receive.
      got = recv(m_s, m_ResponseHeader + n, 1, 0);
    }
    if (got <= 0) {
      LOG_ERROR(kTag, "recv error, iiResult:[%d], errno:[%d]", got, got < 0 ? WSAGetLastError() : 0);
      return got < 0 ? -1 : 0;
    }
    ++n;
    // The blank line shows as CR LF CR LF in the last four bytes; n >= 4 keeps the comparison
    // inside the buffer. Without that mark the loop ends at 1024 bytes, and the stored header then
    // has no terminator, hence the size passed to the search functions.
    if (n >= 4 && memcmp(m_ResponseHeader + n - 4, "\r\n\r\n", 4) == 0) break;
  }
  // Size and mark are set only after a complete read, so after a failed one the line, field and
  // status calls still return -1.
  m_HeaderSize = n;
  m_HeaderRead = 1;
  length = m_HeaderSize;
  return 0;
}

int CHttpSocket::GetResponseLine(char* buffer, int length) {
  if (!m_HeaderRead) {
    m_LineCursor = 0;
    return -1;
  }
  return HeaderNextLine(m_ResponseHeader, m_HeaderSize, &m_LineCursor, buffer, length);
}

int CHttpSocket::GetField(const char* name, char* value, int length) {
  if (!m_HeaderRead || m_HeaderSize < 0) return -1;
  // In "Content-Length: 42" the name Content-Length gives "42" with a skip of 2. With the upload
  // form's skip of 0 it gives ": 42", so there the name has to include the colon and blank.
  return HeaderFieldValue(m_ResponseHeader, m_HeaderSize, name, kFieldSkip, value, length);
}

int CHttpSocket::GetServerState() {
  if (!m_HeaderRead || m_HeaderSize < 0) return -1;
  return HeaderStatusCode(m_ResponseHeader, m_HeaderSize);
}

// Works on the handle passed in and leaves m_s and m_Connected as they are.
int CHttpSocket::nCloseTcp(int socket) {
  closesocket((SOCKET)socket);
  WSACleanup();
  return 0;
}

long CHttpSocket::lReadDataFrom(int socket, int seconds) {
  if (seconds <= 0) return -2;
  // WaitSocket tells a stop (-2) from time running out (0); both become -2 here.
  int r = WaitSocket((SOCKET)socket, false, (DWORD)seconds * 1000);
  if (r == 1) return 0;
  if (r == -1) return -1;
  return -2;
}

#ifdef KIVO_HTTPSOCKET_UPLOAD
// The object keeps ownership: CloseSocket or the destructor still closes this handle.
SOCKET CHttpSocket::GetSocket() { return m_s; }
#endif
