// The HTTP client tests' loopback peer (see loopback.h).
#include "loopback.h"

#include <stdlib.h>
#include <string.h>

namespace swtest {

// Runs a scripted TCP peer on its own thread. The constructor binds and listens before that thread
// starts, so the port is known and can be connected to at once; Serve then accepts one client,
// gathers its request if asked to and plays the steps. Two manual-reset events join the threads:
// requestDone_ tells Request() that request_ is final, and quit_ lets the destructor end the
// accept loop, a pause or the last hold.
void StartWinsock() {
  WSADATA d;
  WSAStartup(MAKEWORD(2, 2), &d);
}

namespace {

SOCKET ListenAny(int* port) {
  StartWinsock();
  SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a;
  memset(&a, 0, sizeof a);
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = inet_addr("127.0.0.1");
  a.sin_port = 0;
  bind(s, (sockaddr*)&a, sizeof a);
  listen(s, 4);
  int len = sizeof a;
  getsockname(s, (sockaddr*)&a, &len);
  *port = ntohs(a.sin_port);
  return s;
}

// Whether the socket is readable within ms.
bool Readable(SOCKET s, DWORD ms) {
  fd_set set;
  FD_ZERO(&set);
  FD_SET(s, &set);
  timeval tv = {(long)(ms / 1000), (long)(ms % 1000) * 1000};
  return select(0, &set, NULL, NULL, &tv) > 0;
}

}  // namespace

int RefusedPort() {
  int port = 0;
  SOCKET s = ListenAny(&port);
  closesocket(s);
  return port;
}

LoopbackPeer::LoopbackPeer(std::vector<PeerStep> steps, bool readRequest)
    : steps_(std::move(steps)), readRequest_(readRequest) {
  requestDone_ = CreateEventA(NULL, TRUE, FALSE, NULL);
  quit_ = CreateEventA(NULL, TRUE, FALSE, NULL);
  listen_ = ListenAny(&port_);
  thread_ = std::thread([this] { Serve(); });
}

LoopbackPeer::~LoopbackPeer() {
  SetEvent(quit_);
  // The join comes before the handles close, because Serve still uses listen_ and waits on quit_.
  thread_.join();
  closesocket(listen_);
  CloseHandle(requestDone_);
  CloseHandle(quit_);
}

std::string LoopbackPeer::Request() {
  WaitForSingleObject(requestDone_, 20000);
  return request_;
}

void LoopbackPeer::Serve() {
  SOCKET c = INVALID_SOCKET;
  for (int i = 0; i < 600 && c == INVALID_SOCKET; ++i) {
    if (WaitForSingleObject(quit_, 0) == WAIT_OBJECT_0) break;
    if (Readable(listen_, 100)) c = accept(listen_, NULL, NULL);
  }
  if (c == INVALID_SOCKET) {
    // Set even when no client came, so Request() returns an empty string at once instead of
    // waiting out its 20 s.
    SetEvent(requestDone_);
    return;
  }
  if (readRequest_) {
    std::string got;
    size_t want = std::string::npos;
    char buf[2048];
    while (Readable(c, 15000)) {
      int n = recv(c, buf, sizeof buf, 0);
      if (n <= 0) break;
      got.append(buf, (size_t)n);
      size_t end = got.find("\r\n\r\n");
      if (end != std::string::npos && want == std::string::npos) {
        size_t cl = got.find("Content-Length: ");
        // Without the field cl is npos, which is not below end, so body is 0. Otherwise 16 steps
        // over the name, colon and blank: a header end found at 60 with length 7 gives want = 60 +
        // 4 + 7 = 71.
        size_t body = cl < end ? (size_t)atol(got.c_str() + cl + 16) : 0;
        want = end + 4 + body;
      }
      if (want != std::string::npos && got.size() >= want) break;
    }
    request_ = got;
  }
  SetEvent(requestDone_);
  bool closed = false;
  for (const PeerStep& s : steps_) {
    if (s.kind == PeerStep::kSend) {
      send(c, s.bytes.data(), (int)s.bytes.size(), 0);
    } else if (s.kind == PeerStep::kPause) {
      if (WaitForSingleObject(quit_, s.ms) == WAIT_OBJECT_0) break;
    } else {
      closesocket(c);
      closed = true;
      break;
    }
  }
  if (!closed) {
    // Keep the connection until the test is done with it.
    WaitForSingleObject(quit_, 120000);
    closesocket(c);
  }
}

}  // namespace swtest
