// Winsock start-up for a module's socket code.
#include <winsock2.h>
#include <windows.h>

#include <string.h>

#include "AfxMisc.h"

BOOL AfxSocketInit(void* wsaData) {
  WSADATA local;
  WSADATA* data = wsaData ? (WSADATA*)wsaData : &local;
  memset(data, 0, sizeof *data);
  return ::WSAStartup(MAKEWORD(2, 2), data) == 0 ? TRUE : FALSE;
}
