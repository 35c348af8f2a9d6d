// syncwell.dll's application object: sockets are started when the library loads, and the
// library does not load without them.
#include <winsock2.h>
#include <windows.h>

#include "Afx.h"
#include "resource.h"

namespace {

class CSyncwellApp : public CWinApp {
 public:
  CSyncwellApp() : CWinApp("syncwell") { m_pszLogTag = "CWelo"; }
  BOOL InitInstance() override {
    if (!AfxSocketInit()) {
      AfxMessageBox(IDS_SOCKET_INIT_FAILED, MB_OK);
      return FALSE;
    }
    m_sockets = true;
    return TRUE;
  }
  int ExitInstance() override {
    if (m_sockets) WSACleanup();
    m_sockets = false;
    return 0;
  }

 private:
  bool m_sockets = false;
};

CSyncwellApp theApp;

}  // namespace
