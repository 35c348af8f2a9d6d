// Run-time binding of the libraries the front end calls: one typed look-up of an export, and
// the system's text for the last error in the log.
#pragma once
#include <windows.h>

// The export as the function type the caller declares; null when the library lacks it.
template <class Fn>
Fn BindExport(HMODULE library, const char* name) {
  return library ? reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(library, name))) : nullptr;
}

// "GetLastErrorMsg: = [%s]" at DEBUG with the system's text for the thread's last error (its line
// end cut); nothing when the system has no text for it.
void LogLastError();
