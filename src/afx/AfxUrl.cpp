// AfxParseURL.
#include "AfxUrl.h"

#include <string.h>

namespace {

// Splits a URL into service, server, object path and port by cutting the text at "://", the first
// '/', the last '@' and the port's colon. The scheme table supplies the service and the default
// port. The outputs are set once, either after the last check or by Fail, which resets all four.
struct Scheme {
  const char* name;
  unsigned long service;
  INTERNET_PORT port;
};
const Scheme kSchemes[] = {{"http", AFX_INET_SERVICE_HTTP, 80},
                           {"https", AFX_INET_SERVICE_HTTPS, 443},
                           {"ftp", AFX_INET_SERVICE_FTP, 21},
                           {"gopher", AFX_INET_SERVICE_GOPHER, 70}};

bool Fail(unsigned long& serviceType, CString& server, CString& object, INTERNET_PORT& port) {
  serviceType = AFX_INET_SERVICE_UNK;
  server.Empty();
  object.Empty();
  port = 0;
  return false;
}

}  // namespace

bool AfxParseURL(const char* url, unsigned long& serviceType, CString& server, CString& object,
                 INTERNET_PORT& port) {
  CString text(url);
  text.TrimLeft();
  text.TrimRight();
  int colon = text.Find("://");
  // Refuses both a missing "://" (-1) and an empty scheme name (0).
  if (colon <= 0) return Fail(serviceType, server, object, port);
  CString name = text.Left(colon);
  const Scheme* scheme = nullptr;
  for (const Scheme& s : kSchemes)
    if (name.CompareNoCase(s.name) == 0) scheme = &s;
  if (!scheme) return Fail(serviceType, server, object, port);

  CString rest = text.Mid(colon + 3);
  int slash = rest.Find('/');
  CString authority = slash < 0 ? rest : rest.Left(slash);
  CString path = slash < 0 ? CString("/") : rest.Mid(slash);
  int at = authority.ReverseFind('@');
  if (at >= 0) authority = authority.Mid(at + 1);

  CString host = authority;
  CString portText;
  int portColon = authority.ReverseFind(':');
  // Colons inside a bracketed IPv6 address are not port separators: in "[::1]:8080" the bracket is
  // at 4 and the last colon at 5, so the port is 8080, while "[::1]" has none.
  int bracket = authority.ReverseFind(']');
  if (portColon >= 0 && portColon > bracket) {
    host = authority.Left(portColon);
    portText = authority.Mid(portColon + 1);
  }
  if (host.IsEmpty()) return Fail(serviceType, server, object, port);

  unsigned long number = scheme->port;
  // "host:" with nothing after the colon keeps the scheme's port.
  if (!portText.IsEmpty()) {
    // Five digits give at most 99999, so the sum below cannot overflow.
    if (portText.GetLength() > 5) return Fail(serviceType, server, object, port);
    number = 0;
    for (int i = 0; i < portText.GetLength(); ++i) {
      char c = portText[i];
      if (c < '0' || c > '9') return Fail(serviceType, server, object, port);
      number = number * 10 + (unsigned long)(c - '0');
    }
    if (number < 1 || number > 65535) return Fail(serviceType, server, object, port);
  }
  serviceType = scheme->service;
  server = host;
  object = path;
  port = (INTERNET_PORT)number;
  return true;
}
