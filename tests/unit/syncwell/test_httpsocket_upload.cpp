// The upload's form of the HTTP client: a dotted address only, the fixed SOAP header with the
// port, the field value right after the name, Winsock left to the caller, the socket handed out.
#include <gtest/gtest.h>

#include <string.h>

#include "HttpSocket.h"
#include "loopback.h"

using namespace swtest;

namespace {

// Checks the upload's CHttpSocket, first on its buffers alone and then with real sockets. The
// request header takes only the server, the length and m_Port, which must be set before
// formatting; the path, cookie, referer and range passed in leave no trace. The socket tests call
// StartWinsock themselves, because this client neither starts nor releases Winsock.
TEST(UploadSocket, FixedSoapHeaderWithServerAndPort) {
  CHttpSocket s;
  s.m_Port = 443;
  long len = 0;
  char server[] = "10.1.2.3";
  char object[] = "/ignored";
  char cookie[] = "c";
  const char* out = s.FormatRequestHeader(server, object, 321, len, cookie, cookie, 5, 9, 0);
  const std::string want =
      "POST /services/HostkeepImpl?wsdl HTTP/1.0\r\n"
      "Content-Type: text/xml; charset=utf-8\r\n"
      "Accept:application/soap+xml, application/dime, multipart/related, text/*\r\n"
      "Host:10.1.2.3:443\r\n"
      "User-Agent: Axis/1.4\r\n"
      "Cache-Control: no-cache\r\n"
      "Pragma: no-cache\r\n"
      "SOAPAction: \r\n"
      "Content-Length: 321\r\n"
      "\r\n";
  EXPECT_EQ(std::string(out), want);
  EXPECT_EQ(len, (long)want.size());
}

TEST(UploadSocket, FieldValueStartsRightAfterTheName) {
  CHttpSocket s;
  const std::string h = "HTTP/1.0 200 OK\r\nContent-Length: 12\r\n\r\n";
  memcpy(s.m_ResponseHeader, h.data(), h.size());
  s.m_HeaderSize = (int)h.size();
  s.m_HeaderRead = 1;
  char v[30];
  // The value begins at the colon, so a caller has to step over two characters to reach the
  // number: colon, blank, 1 and 2 make the length 4.
  EXPECT_EQ(s.GetField("Content-Length", v, sizeof v), 4);
  EXPECT_STREQ(v, ": 12");
  EXPECT_EQ(s.GetServerState(), 200);
}

TEST(UploadSocket, ConnectsOnlyToADottedAddressAndLeavesWinsockRunning) {
  StartWinsock();
  LoopbackPeer peer({}, false);
  CHttpSocket named;
  ASSERT_EQ(named.Socket(), 1);
  char name[] = "localhost";
  DWORD start = GetTickCount();
  // The peer listens on this port, so the failure comes from the name itself and not from a
  // refused connection.
  EXPECT_EQ(named.Connect(name, peer.Port()), 0);
  EXPECT_LT(GetTickCount() - start, 5000u) << "refused before any wait";

  CHttpSocket s;
  ASSERT_EQ(s.Socket(), 1);
  EXPECT_EQ(s.GetSocket(), s.m_s);
  char host[] = "127.0.0.1";
  start = GetTickCount();
  ASSERT_EQ(s.Connect(host, peer.Port()), 1);
  // The bound is just under 10 s to allow for the coarse steps of GetTickCount.
  EXPECT_GE(GetTickCount() - start, 9900u) << "ten seconds after connecting";
  EXPECT_STREQ(s.m_IpText, "127.0.0.1");
  char data[] = "abc";
  EXPECT_EQ(s.SendRequest(data, 3), 1);
  EXPECT_EQ(s.CloseSocket(), 1);
  EXPECT_EQ(named.CloseSocket(), 1);
  SOCKET raw = socket(AF_INET, SOCK_STREAM, 0);
  EXPECT_NE(raw, INVALID_SOCKET) << "closing released no Winsock start-up";
  closesocket(raw);
}

TEST(UploadSocket, SendWithoutConnectFailsAndCloses) {
  StartWinsock();
  CHttpSocket s;
  ASSERT_EQ(s.Socket(), 1);
  char data[] = "abc";
  EXPECT_EQ(s.SendRequest(data, 3), 0) << "the variant tries the unconnected socket and fails";
  EXPECT_EQ(s.m_s, (SOCKET)0);
}

}  // namespace
