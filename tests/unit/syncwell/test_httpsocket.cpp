// The agent's HTTP client against loopback peers: the request header, the byte-wise response
// header with its bounds, fields, status and lines, the connect rules and the stop flag.
#include <gtest/gtest.h>

#include <string.h>

#include <atomic>
#include <thread>

#include "HttpSocket.h"
#include "loopback.h"

using namespace swtest;

namespace {

// Drives the agent's HTTP client in two ways: the request and stored-header tests work on the
// object's own buffers without a network, and the others mostly connect to a LoopbackPeer whose
// steps decide how the server behaves. An exchange runs through Socket, Connect, SendRequest,
// GetResponseHeader and Receive in that order; ConnectTo and StoreHeader bring an object to the
// point where a test begins. The stop flag is set outside any one object, so the test that sets it
// also takes it back.
const char kOkHeader[] = "HTTP/1.1 200 OK\r\nContent-Length: 12\r\nServer: peer\r\n\r\n";

// A client connected to the peer, or a failed test.
void ConnectTo(CHttpSocket& s, const LoopbackPeer& peer) {
  ASSERT_EQ(s.Socket(), 1);
  char host[] = "127.0.0.1";
  ASSERT_EQ(s.Connect(host, peer.Port()), 1);
  EXPECT_STREQ(s.m_IpText, "127.0.0.1");
  EXPECT_EQ(s.m_Port, peer.Port());
}

// A stored header of these bytes, as GetResponseHeader leaves it.
void StoreHeader(CHttpSocket& s, const std::string& bytes) {
  // A header may fill the array to its last byte and no terminator is added, so the readers have
  // to go by m_HeaderSize.
  ASSERT_LE(bytes.size(), sizeof s.m_ResponseHeader);
  memcpy(s.m_ResponseHeader, bytes.data(), bytes.size());
  s.m_HeaderSize = (int)bytes.size();
  s.m_HeaderRead = 1;
}

TEST(HttpRequestHeader, LinesInOrderWithTheOptionalOnes) {
  struct {
    const char* name;
    char* cookie;
    char* referer;
    // A range is sent only when from is above 0, and its end only when to is above from: 100 and
    // 200 give bytes=100-200, 200 and 100 give bytes=200-, and 0 and 200 give no line.
    long from, to;
    const char* extraBeforeAccept;
    const char* extraAfterConnection;
  } cases[] = {
      {"none", nullptr, nullptr, 0, 0, "", ""},
      {"referer", nullptr, (char*)"http://r/x", 0, 0, "Referer:http://r/x\r\n", ""},
      {"cookie", (char*)"abc", nullptr, 0, 0, "", "Set Cookie:0abc\r\n"},
      {"range open", nullptr, nullptr, 100, 0, "", "Range: bytes=100-\r\n"},
      {"range closed", nullptr, nullptr, 100, 200, "", "Range: bytes=100-200\r\n"},
      {"range reversed", nullptr, nullptr, 200, 100, "", "Range: bytes=200-\r\n"},
      {"range from zero", nullptr, nullptr, 0, 200, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CHttpSocket s;
    long len = -1;
    char server[] = "mgmt.example";
    char object[] = "/terminal/report?x=1";
    const char* out = s.FormatRequestHeader(server, object, 77, len, c.cookie, c.referer, c.from, c.to, 0);
    std::string want = std::string("POST /terminal/report?x=1 HTTP/1.1\r\nContent-Length: 77\r\nHost:mgmt.example\r\n") +
                       c.extraBeforeAccept +
                       "Accept:*/*\r\nUser-Agent:Mozilla/4.0 (compatible; MSIE 5.00; Windows 98)\r\n"
                       "Connection:Keep-Alive\r\n" +
                       c.extraAfterConnection + "\r\n";
    EXPECT_EQ(std::string(out), want);
    // The result points into the object itself, so it lasts no longer than the object.
    EXPECT_EQ(out, s.m_RequestBuffer);
    EXPECT_EQ(len, (long)want.size());
    char copy[16];
    // A short buffer is filled to its last byte without a terminator, which is why the comparison
    // below uses a length.
    EXPECT_EQ(s.GetRequestHeader(copy, sizeof copy), (int)sizeof copy);
    EXPECT_EQ(std::string(copy, sizeof copy), want.substr(0, sizeof copy));
  }
}

TEST(HttpRequestHeader, AnOverlongPathIsCutInsideTheBuffer) {
  CHttpSocket s;
  std::string path(3000, 'p');
  long len = 0;
  char server[] = "h";
  s.FormatRequestHeader(server, &path[0], 1, len, nullptr, nullptr, 0, 0, 0);
  // One byte is kept for the terminator, and len tells the cut length, not the length the full
  // header would have had.
  EXPECT_EQ(len, (long)sizeof s.m_RequestBuffer - 1);
  EXPECT_EQ(s.m_RequestBuffer[sizeof s.m_RequestBuffer - 1], '\0');
  EXPECT_EQ(s.m_Port, 0) << "nothing written past the buffer";
}

TEST(HttpStoredHeader, FieldsStatusAndLinesStayWithinTheHeader) {
  CHttpSocket s;
  char v[30];
  EXPECT_EQ(s.GetField("Content-Length", v, sizeof v), -1) << "no header yet";
  EXPECT_EQ(s.GetServerState(), -1);
  EXPECT_EQ(s.GetResponseLine(v, sizeof v), -1);

  StoreHeader(s, "HTTP/1.1 404 Not Found\r\nContent-Length:12\r\ncontent-type: x\r\nX-Long: 0123456789abcdefghij0123456789\r\n\r\n");
  EXPECT_EQ(s.GetServerState(), 404);
  // The reader steps over two characters after the name, meant for the colon and blank. In
  // Content-Length:12 these are the colon and the 1, so only 2 is left and the length is 1; the
  // usual form with a blank yields both digits.
  EXPECT_EQ(s.GetField("Content-Length", v, sizeof v), 1);
  EXPECT_STREQ(v, "2") << "the value starts two characters after the name";
  EXPECT_EQ(s.GetField("Content-Type", v, sizeof v), -1) << "case-sensitive";
  // A size of 11 holds ten characters and the terminator, and the result is the cut length.
  EXPECT_EQ(s.GetField("X-Long", v, 11), 10);
  EXPECT_STREQ(v, "0123456789") << "cut to the buffer, terminated";

  // Lines: each up to its LF, then -1 once, then the first again.
  std::vector<std::string> lines;
  char line[128];
  int n;
  while ((n = s.GetResponseLine(line, sizeof line)) != -1) lines.push_back(std::string(line, n));
  // The status line, three fields and the empty line that ends the header.
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "HTTP/1.1 404 Not Found\r\n");
  EXPECT_EQ(lines[4], "\r\n");
  n = s.GetResponseLine(line, 4);
  EXPECT_EQ(std::string(line, n), "HTTP") << "starts again, cut to the length";
}

TEST(HttpStoredHeader, AFullHeaderWithoutTerminatorIsNotReadPastItsEnd) {
  CHttpSocket s;
  // The nine bytes of the field added next end exactly at the end of the array, so its value would
  // start one byte past it.
  std::string bytes(sizeof s.m_ResponseHeader - 9, 'a');
  bytes += "Trailer: ";  // the name ends at the last byte
  StoreHeader(s, bytes);
  // Stored low byte first, 0x30 comes first and reads as 0. A reader that ran over the end would
  // return 0123 below, and the longer name in the last check would match.
  s.m_Port = 0x33323130;  // "0123" right after the header in memory
  char v[30];
  EXPECT_EQ(s.GetField("Trailer", v, sizeof v), 0);
  EXPECT_STREQ(v, "");
  EXPECT_EQ(s.GetField("Trailer: 0", v, sizeof v), -1) << "no match across the end";
}

TEST(HttpExchange, ReadsTheHeaderByteWiseAndTheBodyInPieces) {
  // The first body piece has the 12 bytes that the header announces and the second adds 3 more.
  // Receive does not stop at the announced length, so the loop below counts to 15 itself.
  LoopbackPeer peer({Send(kOkHeader), Send("{\"a\":\"1\",\"b\""), Send(":2}")}, true);
  CHttpSocket s;
  ConnectTo(s, peer);
  char body[] = "{\"k\":1}";
  long hl = 0;
  char server[] = "127.0.0.1";
  char object[] = "/r";
  std::string request = s.FormatRequestHeader(server, object, (long)strlen(body), hl, nullptr, nullptr, 0, 0, 0);
  request += body;
  ASSERT_EQ(s.SendRequest(&request[0], (long)request.size()), 1);
  // Request() waits until the peer has the header and its 7 body bytes, so the comparison does not
  // race the peer's thread.
  EXPECT_EQ(peer.Request(), request);

  int len = 0;
  ASSERT_EQ(s.GetResponseHeader(len), 0);
  EXPECT_EQ(len, (int)strlen(kOkHeader));
  EXPECT_EQ(std::string(s.m_ResponseHeader, len), kOkHeader);
  EXPECT_EQ(s.GetServerState(), 200);
  char v[30];
  ASSERT_EQ(s.GetField("Content-Length", v, sizeof v), 2);
  EXPECT_STREQ(v, "12");
  ASSERT_EQ(s.SetTimeout(10000, 0), 1);
  std::string got;
  // Four bytes a call spread the 15 body bytes over at least four calls.
  char piece[4];
  while (got.size() < 15) {
    int n = s.Receive(piece, sizeof piece);
    ASSERT_GT(n, 0);
    got.append(piece, n);
  }
  EXPECT_EQ(got, "{\"a\":\"1\",\"b\":2}") << "no body byte was taken with the header";
  EXPECT_EQ(s.GetResponseHeader(len), 0) << "a second call keeps the stored header";
  EXPECT_EQ(len, (int)strlen(kOkHeader));
}

TEST(HttpExchange, ServerEndsOrFloodsTheHeader) {
  // All three cases return 0, so the result alone does not tell them apart. A server that closes
  // leaves m_HeaderRead at 0 and the size at -1; a flood fills the buffer and leaves 1 and 1024.
  struct {
    const char* name;
    std::vector<PeerStep> steps;
    int result;
    int headerRead;
    int headerSize;
  } cases[] = {
      {"closes at once", {Close()}, 0, 0, -1},
      {"closes inside the header", {Send("HTTP/1.1 200 OK\r\nContent-Le"), Close()}, 0, 0, -1},
      {"header over 1024 bytes", {Send("HTTP/1.1 200 OK\r\nX: " + std::string(1100, 'x'))}, 0, 1, 1024},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The client sends nothing here, so the peer must play its steps without waiting for a
    // request. After the flood it keeps the connection open, so the read ends at the size bound
    // and not at a close.
    LoopbackPeer peer(c.steps, false);
    CHttpSocket s;
    ConnectTo(s, peer);
    int len = -5;
    EXPECT_EQ(s.GetResponseHeader(len), c.result);
    EXPECT_EQ(s.m_HeaderRead, c.headerRead);
    EXPECT_EQ(s.m_HeaderSize, c.headerSize);
    char v[30];
    EXPECT_EQ(s.GetField("Content-Length", v, sizeof v), -1);
  }
}

TEST(HttpConnect, FailsWithoutAHostOrASocketAndAfterTheWaitWhenRefused) {
  CHttpSocket s;
  EXPECT_EQ(s.Connect(nullptr, 80), 0);
  char empty[] = "";
  EXPECT_EQ(s.Connect(empty, 80), 0);
  char host[] = "127.0.0.1";
  ASSERT_EQ(s.Socket(), 1);
  DWORD start = GetTickCount();
  EXPECT_EQ(s.Connect(host, RefusedPort()), 0);
  // On Windows select reports a refused connect in its exception set, so a wait for writability
  // alone runs its full time.
  EXPECT_GE(GetTickCount() - start, 9000u) << "the writability wait does not see the refusal";
  // The object marks having no socket with 0, not with INVALID_SOCKET.
  EXPECT_EQ(s.m_s, (SOCKET)0) << "a failed connect closes the socket";
  EXPECT_EQ(s.m_Connected, 0);
  char body[] = "x";
  EXPECT_EQ(s.SendRequest(body, 1), 0);
  EXPECT_EQ(s.Receive(body, 1), 0);
}

TEST(HttpConnect, PausesThreeSecondsAfterConnectingAndASecondSocketIsRefused) {
  LoopbackPeer peer({}, false);
  CHttpSocket s;
  DWORD start = GetTickCount();
  ConnectTo(s, peer);
  // The bound lies a little below 3 s, because GetTickCount advances in steps of several
  // milliseconds.
  EXPECT_GE(GetTickCount() - start, 2900u);
  EXPECT_EQ(s.m_Connected, 1);
  EXPECT_EQ(s.Socket(), 0) << "connected objects make no second socket";
  EXPECT_EQ(s.CloseSocket(), 1);
  EXPECT_EQ(s.CloseSocket(), 1) << "nothing to close";
}

TEST(HttpWinsock, EverySocketIsPairedWithARelease) {
  // With the program's own start-ups released first, balanced pairs leave none behind.
  while (WSACleanup() == 0) {
  }
  for (int i = 0; i < 50; ++i) {
    CHttpSocket s;
    ASSERT_EQ(s.Socket(), 1);
    // The second call has to release the start-up of the socket it replaces, and the destructor
    // that of the second. Over 50 rounds that makes 100 start-ups.
    ASSERT_EQ(s.Socket(), 1) << "an unconnected socket is replaced";
  }
  // A single start-up left over from the loop would let this call succeed.
  SOCKET raw = socket(AF_INET, SOCK_STREAM, 0);
  EXPECT_EQ(raw, INVALID_SOCKET);
  EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
}

TEST(HttpStop, AStopEndsTheWaitsEarly) {
  LoopbackPeer peer({}, false);  // accepts and stays silent
  volatile int status = 1;
  HttpSocketSetStopFlag(&status);
  CHttpSocket s;
  ConnectTo(s, peer);
  // Started only after ConnectTo, whose pause a stop would have cut short. The 300 ms let
  // GetResponseHeader enter its wait first.
  std::thread stopper([&] {
    Sleep(300);
    status = 0;
  });
  DWORD start = GetTickCount();
  int len = 0;
  EXPECT_EQ(s.GetResponseHeader(len), -1);
  // Far below the 60 s bound of the header read, so only the stop can have ended it.
  EXPECT_LT(GetTickCount() - start, 5000u);
  stopper.join();
  CHttpSocket t;
  ASSERT_EQ(t.Socket(), 1);
  char host[] = "127.0.0.1";
  EXPECT_EQ(t.Connect(host, peer.Port()), 0) << "a stopped client does not connect";
  // The flag points at a local variable, so it must be taken back before the test returns, or
  // later clients would read a dead address.
  HttpSocketSetStopFlag(nullptr);
}

// Slow: a server that stops inside the header fails the read after the 60 s bound.
TEST(HttpSlow, DISABLED_AStallInsideTheHeaderEndsAfterSixtySeconds) {
  // The pause outlasts the 60 s bound, so nothing the peer does can end the read. The result is -1
  // as after a stop, while a close inside the header gives 0.
  LoopbackPeer peer({Send("HTTP/1.1 200 OK\r\nContent-"), Pause(90000)}, false);
  CHttpSocket s;
  ConnectTo(s, peer);
  int len = 0;
  EXPECT_EQ(s.GetResponseHeader(len), -1);
  EXPECT_EQ(s.m_HeaderRead, 0);
}

}  // namespace
