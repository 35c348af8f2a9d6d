// CHttpSocket: a small blocking HTTP client over one Winsock TCP socket (socket, connect with a
// time-out, a POST request header, send, the response header read byte by byte, its lines and
// fields, the body in pieces). Built in two forms: the agent's (default) and the upload's,
// with KIVO_HTTPSOCKET_UPLOAD defined (a dotted address, the fixed SOAP header, the socket for
// the TLS layer, Winsock started by the caller).
#pragma once
#include <winsock2.h>
#include <windows.h>

#pragma pack(push, 1)
class __declspec(dllexport) CHttpSocket {
 public:
  CHttpSocket();
  CHttpSocket(const CHttpSocket& other);
  CHttpSocket& operator=(const CHttpSocket& other);
  virtual ~CHttpSocket();

  // WSAStartup(2.0): 0, or -1.
  int nInitialTcpEnv();
  // 1 socket created; 0 failure, or the object is connected.
  int Socket();
  // 1 connected; 0 failure (the socket is then closed).
  int Connect(char* host, int port);
  // Builds m_RequestBuffer and returns it; headerLength receives its length.
  const char* FormatRequestHeader(char* server, char* object, long length, long& headerLength, char* cookie,
                                  char* referer, long from, long to, int unused);
  // 1 sent; 0 failure (the socket is then closed).
  int SendRequest(char* data, long length);
  // Bytes received; 0 or negative on failure (the socket is then closed).
  int Receive(char* buffer, long size);
  // 1 closed or nothing to close; 0 closing failed.
  int CloseSocket();
  int GetRequestHeader(char* buffer, int length) const;
  // type 0: the receive time-out, else the send time-out. 1, or 0.
  int SetTimeout(int ms, int type);
  // 0 a header is stored (length: its size); -1 nothing within 60 s; 0 or -1 from a failed read
  // with no header stored.
  int GetResponseHeader(int& length);
  // Characters copied; -1 at the end of the header (the next call starts again at its first line).
  int GetResponseLine(char* buffer, int length);
  // Length of the value; -1 no header or no such field.
  int GetField(const char* name, char* value, int length);
  // The status code; -1 before a header was read.
  int GetServerState();
  // Closes that socket and releases Winsock: 0.
  int nCloseTcp(int socket);
  // 0 readable; -1 error; -2 nothing within the time.
  long lReadDataFrom(int socket, int seconds);
#ifdef KIVO_HTTPSOCKET_UPLOAD
  SOCKET GetSocket();
#endif

  char m_RequestBuffer[1024];
  char m_ResponseHeader[1024];
  int m_Port;
  char m_IpText[256];
  int m_Connected;
  SOCKET m_s;
  hostent* m_HostEntry;
  int m_LineCursor;
  int m_HeaderRead;
  int m_HeaderSize;
};
#pragma pack(pop)

// The virtual table pointer, then the members in their order.
static_assert(sizeof(CHttpSocket) == 4 + 1024 + 1024 + 4 + 256 + 4 + 4 + 4 + 4 + 4 + 4, "CHttpSocket layout");

// Where the client's waits look for a stop: while *flag is 0 every wait (connect, pauses,
// readability) ends at its next step of at most 500 ms and the operation fails. NULL (the
// default) lets every wait run its full time.
void HttpSocketSetStopFlag(volatile int* flag);
