// GetLastErrorMsg (see ErrorText.h).
#include "ErrorText.h"

#include <windows.h>

#include <string.h>

#include "NoteLog.h"

// Logs the system's text for the calling thread's last error; the code is read before any other
// call can change it and is set again on both ways out, so the caller can still read it
// afterwards.
void GetLastErrorMsg(const char* tag) {
  DWORD code = GetLastError();
  char* text = NULL;
  DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                           NULL, code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), (LPSTR)&text, 0, NULL);
  if (n == 0 || !text) {
    LOG_INFO(tag, "GetLastErrorMsg: = [error %lu]", (unsigned long)code);
    SetLastError(code);
    return;
  }
  size_t len = strlen(text);
  if (len >= 2) text[len - 2] = '\0';  // the line end
  LOG_INFO(tag, "GetLastErrorMsg: = [%s]", text);
  LocalFree(text);
  SetLastError(code);
}
