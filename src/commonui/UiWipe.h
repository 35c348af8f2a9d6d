// Wiping the clear text a dialog held (a password, a PIN) from its string.
#pragma once
#include "CString.h"
#include "Secrets.h"

inline void WipeString(CString& s) {
  int n = s.GetLength();
  if (n > 0) {
    char* p = s.GetBuffer(n);
    WipeSecret(p, (size_t)n);
    s.ReleaseBuffer(0);
  }
  s.Empty();
}
