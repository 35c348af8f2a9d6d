// A one-connection TCP peer on 127.0.0.1 for the HTTP client's tests: it accepts, optionally
// reads one request (header and Content-Length body), then plays its steps (send bytes, pause,
// close). Bounded: the peer gives up after its steps or when the test ends it.
#pragma once
#include <winsock2.h>
#include <windows.h>

#include <string>
#include <thread>
#include <vector>

namespace swtest {

struct PeerStep {
  enum Kind { kSend, kPause, kClose } kind;
  std::string bytes;  // kSend
  DWORD ms;           // kPause
};
inline PeerStep Send(const std::string& b) { return {PeerStep::kSend, b, 0}; }
inline PeerStep Pause(DWORD ms) { return {PeerStep::kPause, "", ms}; }
inline PeerStep Close() { return {PeerStep::kClose, "", 0}; }

class LoopbackPeer {
 public:
  LoopbackPeer(std::vector<PeerStep> steps, bool readRequest);
  ~LoopbackPeer();
  int Port() const { return port_; }
  // The request as received (after the peer has read it; waits at most 20 s).
  std::string Request();

 private:
  void Serve();
  std::vector<PeerStep> steps_;
  bool readRequest_;
  SOCKET listen_ = INVALID_SOCKET;
  int port_ = 0;
  std::string request_;
  HANDLE requestDone_;
  HANDLE quit_;
  std::thread thread_;
};

// A port on 127.0.0.1 that nobody listens on.
int RefusedPort();

// Starts Winsock (once more) for the test's own sockets.
void StartWinsock();

}  // namespace swtest
