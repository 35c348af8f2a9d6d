// CString::LoadString: the module's own string table.
#include <windows.h>
#undef LoadString

#include "CString.h"
#include "CWinApp.h"

// Reads string id from the module's resources through a stack buffer holding at most 1023 bytes;
// failure leaves the string empty.
bool CString::LoadString(unsigned int id) {
  char buffer[1024];
  int n = ::LoadStringA(AfxGetResourceHandle(), id, buffer, sizeof buffer);
  if (n <= 0) {
    Empty();
    return false;
  }
  *this = CString(buffer, n);
  return true;
}
