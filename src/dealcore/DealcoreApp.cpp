// dealcore.dll's application object: its message boxes and the class layer's log lines carry the
// engine's tag; the dialogs come from the library's own resources.
#include "CWinApp.h"

namespace {

class CDealcoreApp : public CWinApp {
 public:
  CDealcoreApp() : CWinApp("dealcore") { m_pszLogTag = "SALE"; }
};

CDealcoreApp theApp;

}  // namespace
