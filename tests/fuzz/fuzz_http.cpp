// libFuzzer target: the agent's HTTP client reading a server's answer. The input after byte 0
// is what the server sends before it closes the connection; byte 0 gives the room of the
// field and line buffers. The response header is stored only up to its empty line or 1,024
// bytes and no body byte is taken with it; GetField (Content-Length and others), the status
// and the header lines stay in their buffers; the body then arrives whole through Receive.
#include <stddef.h>
#include <stdint.h>
#include <string.h>
#include <sys/socket.h>

#include <string>
#include <vector>

#include "HttpSocket.h"
#include "fuzzkit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  int room = data[0] % 40;
  std::string sent((const char*)data + 1, size - 1);
  int sv[2];
  Check(socketpair(AF_UNIX, SOCK_STREAM, 0, sv) == 0);
  Check(write(sv[1], sent.data(), sent.size()) == (ssize_t)sent.size());
  close(sv[1]);

  CHttpSocket http;
  http.m_s = sv[0];
  http.m_Connected = 1;
  int len = -7;
  int r = http.GetResponseHeader(len);
  Check(r == 0 || r == -1);
  size_t taken = 0;
  if (http.m_HeaderRead) {
    Check(r == 0 && len == http.m_HeaderSize && len > 0 && len <= (int)sizeof http.m_ResponseHeader);
    std::string header(http.m_ResponseHeader, (size_t)len);
    Check(sent.compare(0, (size_t)len, header) == 0);
    Check(len == (int)sizeof http.m_ResponseHeader || header.compare(header.size() - 4, 4, "\r\n\r\n") == 0);
    Check(header.find("\r\n\r\n") == std::string::npos || header.find("\r\n\r\n") + 4 == header.size());
    taken = (size_t)len;

    for (const char* name : {"Content-Length", "Content-Type", "HTTP", ""}) {
      std::vector<char> value((size_t)(room ? room : 1) + 1, '\x7f');
      int n = http.GetField(name, room ? value.data() : nullptr, room);
      Check(value[(size_t)(room ? room : 1)] == '\x7f');
      if (n >= 0) Check(room > 0 && n <= room - 1 && value[(size_t)n] == '\0');
    }
    http.GetServerState();
    int total = 0;
    std::vector<char> line((size_t)(room ? room : 1) + 1, '\x7f');
    for (int i = 0; i <= len + 1; ++i) {
      int got = http.GetResponseLine(line.data(), room);
      if (got < 0 || got == 0) break;
      Check(got <= room && line[(size_t)room] == '\x7f');
      total += got;
    }
    Check(total <= len);
    // A second call gives the stored header again, reading nothing.
    int again = -1;
    Check(http.GetResponseHeader(again) == 0 && again == len);
  } else {
    // The answer ended inside its header: every byte went into the header read.
    taken = sent.size();
    char value[8];
    Check(http.GetField("Content-Length", value, sizeof value) == -1 && http.GetServerState() == -1);
  }

  if (http.m_Connected) {
    std::string body;
    std::vector<char> piece((size_t)(room * 40 + 1));
    for (;;) {
      int n = http.Receive(piece.data(), (long)piece.size());
      if (n <= 0) break;
      Check((size_t)n <= piece.size());
      body.append(piece.data(), (size_t)n);
    }
    Check(body == sent.substr(taken));
    Check(http.m_Connected == 0);  // the end of the answer closed the socket
  }
  return 0;  // the destructor closes the socket when it is still open
}
