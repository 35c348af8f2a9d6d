// AfxParseURL: service, server, object and port of the addresses the agent and the upload read.
#include <gtest/gtest.h>

#include "AfxUrl.h"

namespace {

// Runs a table of addresses through AfxParseURL, comparing the return value and all four outputs,
// then makes one call with a null address. Accepted rows cover letter case in the scheme, default
// and explicit ports, outer blanks, user data and a bracketed IPv6 host. Each refused row expects
// the unknown service, empty strings and port 0.
TEST(AfxParseURL, Cases) {
  struct {
    const char* url;
    bool ok;
    unsigned long service;
    const char* server;
    const char* object;
    INTERNET_PORT port;
  } cases[] = {
      {"http://10.1.2.3:8080/kivo/report.do", true, AFX_INET_SERVICE_HTTP, "10.1.2.3", "/kivo/report.do", 8080},
      {"http://host", true, AFX_INET_SERVICE_HTTP, "host", "/", 80},
      {"HTTPS://Host.Example/a?b=1&c=/d", true, AFX_INET_SERVICE_HTTPS, "Host.Example", "/a?b=1&c=/d", 443},
      {"https://up.example:9443/", true, AFX_INET_SERVICE_HTTPS, "up.example", "/", 9443},
      {"  http://h/p  ", true, AFX_INET_SERVICE_HTTP, "h", "/p", 80},
      {"ftp://user:pw@files:2121/x", true, AFX_INET_SERVICE_FTP, "files", "/x", 2121},
      {"http://[::1]:81/v6", true, AFX_INET_SERVICE_HTTP, "[::1]", "/v6", 81},
      {"http://host:/p", true, AFX_INET_SERVICE_HTTP, "host", "/p", 80},
      {"", false, AFX_INET_SERVICE_UNK, "", "", 0},
      {"host/path", false, AFX_INET_SERVICE_UNK, "", "", 0},
      {"http:/host/path", false, AFX_INET_SERVICE_UNK, "", "", 0},
      {"mailto://x", false, AFX_INET_SERVICE_UNK, "", "", 0},
      {"http:///path", false, AFX_INET_SERVICE_UNK, "", "", 0},
      {"http://host:0/", false, AFX_INET_SERVICE_UNK, "", "", 0},
      {"http://host:65536/", false, AFX_INET_SERVICE_UNK, "", "", 0},
      {"http://host:12a/", false, AFX_INET_SERVICE_UNK, "", "", 0},
      {"http://host:0000080/", false, AFX_INET_SERVICE_UNK, "", "", 0},
  };
  for (const auto& c : cases) {
    // No row expects 77, "old" or port 1, so a refused address passes only if the parser
    // overwrites its outputs.
    unsigned long service = 77;
    CString server = "old", object = "old";
    INTERNET_PORT port = 1;
    EXPECT_EQ(AfxParseURL(c.url, service, server, object, port), c.ok) << c.url;
    EXPECT_EQ(service, c.service) << c.url;
    EXPECT_STREQ(server, c.server) << c.url;
    EXPECT_STREQ(object, c.object) << c.url;
    EXPECT_EQ(port, c.port) << c.url;
  }
  unsigned long service = 0;
  CString server, object;
  INTERNET_PORT port = 9;
  // Port starts at 9 and must come back as 0, so a null address resets it like the refused rows.
  EXPECT_FALSE(AfxParseURL(nullptr, service, server, object, port));
  EXPECT_EQ(port, 0);
}

}  // namespace
