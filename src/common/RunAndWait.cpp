// Starting a helper program (the printer's Sleep.exe) and waiting for it to end.
#include <windows.h>

#include "NoteLog.h"
#include "Paths.h"

int RunAndWait(const char* programPath) {
  STARTUPINFOA si;
  PROCESS_INFORMATION pi;
  ZeroMemory(&si, sizeof si);
  si.cb = sizeof si;
  ZeroMemory(&pi, sizeof pi);
  char cmdLine[1] = {0};
  if (!CreateProcessA(programPath, cmdLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    // The caller goes on without the program: ending the process here would end a trade or the service.
    LOG_ERROR("EMV", "RunAndWait: cannot start [%s], error %lu", programPath ? programPath : "",
              (unsigned long)GetLastError());
    return -1;
  }
  WaitForSingleObject(pi.hProcess, INFINITE);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return 0;
}
