// URL splitting for the HTTP clients: service, server, object path and port.
#pragma once
#include "CString.h"

enum {
  AFX_INET_SERVICE_FTP = 1,
  AFX_INET_SERVICE_GOPHER = 2,
  AFX_INET_SERVICE_HTTP = 3,
  AFX_INET_SERVICE_UNK = 0x1000,
  AFX_INET_SERVICE_HTTPS = 0x1001,
};
typedef unsigned short INTERNET_PORT;

// "scheme://[user[:password]@]server[:port][/object]" with scheme http, https, ftp or gopher
// (any case; blanks around the URL are ignored). The object keeps its query and is "/" when
// empty; without a port the scheme's own (80, 443, 21, 70). FALSE for anything else (no or
// another scheme, no server, a port that is not 1..65535): then the service is
// AFX_INET_SERVICE_UNK, server and object are empty and the port is 0.
bool AfxParseURL(const char* url, unsigned long& serviceType, CString& server, CString& object,
                 INTERNET_PORT& port);
