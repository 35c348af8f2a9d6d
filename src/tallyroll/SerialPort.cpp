// Serial port layer over the Windows communications functions. Only one port is open at a time;
// every user closes it before it returns to its own caller.
#include "SerialPort.h"

#include <windows.h>

#include <stdio.h>

#include "AfxMisc.h"
#include "NoteLog.h"

namespace {

// The one state all functions here share: ComOpen sets it, ComClose resets it, and
// INVALID_HANDLE_VALUE means that no port is open, which is what the guards in ComWrite, ComRead
// and ComPurge test.
HANDLE gPort = INVALID_HANDLE_VALUE;

const unsigned long kPurgeAll = PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR;

// Resetting the handle makes a repeated close do nothing, so ComOpen can call this without knowing
// whether a port is open.
void CloseHandleAndMark() {
  if (gPort != INVALID_HANDLE_VALUE) CloseHandle(gPort);
  gPort = INVALID_HANDLE_VALUE;
}

// One write call of the whole count; true when every byte went out.
bool WriteAll(const unsigned char* data, DWORD count) {
  DWORD written = 0;
  // WriteFile can succeed with fewer bytes when the write time-out expires, so the count is
  // compared too.
  if (WriteFile(gPort, data, count, &written, nullptr) && written == count) return true;
  // Taken before ClearCommError, which may overwrite the thread's last error.
  DWORD error = GetLastError();
  DWORD errors = 0;
  COMSTAT status;
  ClearCommError(gPort, &errors, &status);
  LOG_ERROR("PRITEER", "ComWrite: %lu bytes not written, error %lu, line errors 0x%lX", (unsigned long)count,
            (unsigned long)error, (unsigned long)errors);
  return false;
}

}  // namespace

int ComPortName(int port, char* out, int cap) {
  if (!out || cap <= 0 || port < 1 || port > 255) return -1;
  int n = port <= 9 ? snprintf(out, (size_t)cap, "COM%d", port) : snprintf(out, (size_t)cap, "\\\\.\\COM%d", port);
  // snprintf returns the length the full name needs, so n >= cap means it was cut.
  return (n > 0 && n < cap) ? 0 : -1;
}

int ComOpen(const char* portName, unsigned long baudRate, int dataBits, int parity, int stopBits) {
  // The previous port is given up first, even if the new one then fails to open.
  ComClose();
  if (!portName || !*portName) return 0;
  gPort = CreateFileA(portName, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (gPort == INVALID_HANDLE_VALUE) return 0;

  COMMTIMEOUTS timeouts;
  timeouts.ReadIntervalTimeout = MAXDWORD;  // a read returns at once with what has arrived
  timeouts.ReadTotalTimeoutMultiplier = 0;
  timeouts.ReadTotalTimeoutConstant = 0;
  // Per write call 10 ms for each byte plus 5000 ms: 100 bytes may take up to 6000 ms.
  timeouts.WriteTotalTimeoutMultiplier = 10;
  timeouts.WriteTotalTimeoutConstant = 5000;

  DCB dcb;
  ZeroMemory(&dcb, sizeof dcb);
  dcb.DCBlength = sizeof dcb;
  // GetCommState comes last so that DCB fields not assigned below keep the driver's current
  // values.
  bool ok = SetupComm(gPort, COM_BUFFER_SIZE, COM_BUFFER_SIZE) && PurgeComm(gPort, kPurgeAll) &&
            SetCommTimeouts(gPort, &timeouts) && GetCommState(gPort, &dcb);
  if (ok) {
    dcb.BaudRate = baudRate;
    dcb.ByteSize = (BYTE)dataBits;
    dcb.Parity = (BYTE)parity;
    dcb.StopBits = (BYTE)stopBits;
    dcb.fBinary = TRUE;
    dcb.fParity = parity != NOPARITY;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fInX = FALSE;
    dcb.fOutX = FALSE;
    dcb.XonLim = 100;
    dcb.XoffLim = 100;
    dcb.XonChar = 0x11;
    dcb.XoffChar = 0x13;
    // The second purge drops bytes that arrived before the new line settings took effect.
    ok = SetCommState(gPort, &dcb) && GetCommState(gPort, &dcb) && PurgeComm(gPort, kPurgeAll);
  }
  if (!ok) {
    CloseHandleAndMark();
    return 0;
  }
  return 1;
}

int ComOpenPrinter(const char* portName) { return ComOpen(portName, CBR_9600, 8, NOPARITY, ONESTOPBIT) ? 0 : -1; }

int ComOpenPinPad(const char* portName) {
  return ComOpen(portName, CBR_9600, 8, EVENPARITY, ONESTOPBIT) ? 0 : COM_FAIL;
}

int ComWrite(const void* data, unsigned long count) {
  // 65,536 becomes 0 and fails below; 65,537 sends a single byte.
  count &= 0xFFFFu;
  if (gPort == INVALID_HANDLE_VALUE || !data || count == 0) return COM_FAIL;
  const unsigned char* bytes = (const unsigned char*)data;
  if (!WriteAll(bytes, 1)) return COM_FAIL;
  if (count > 1 && !WriteAll(bytes + 1, (DWORD)(count - 1))) return COM_FAIL;
  return COM_OK;
}

int ComRead(void* buffer, unsigned long count, unsigned long timeoutMs) {
  if (gPort == INVALID_HANDLE_VALUE || (!buffer && count > 0)) return COM_FAIL;
  unsigned char* out = (unsigned char*)buffer;
  unsigned long have = 0;
  // GetTickCount differences are wrap-safe and do not jump with the wall clock.
  DWORD start = GetTickCount();
  for (;;) {
    DWORD errors = 0;
    COMSTAT status;
    ClearCommError(gPort, &errors, &status);
    DWORD got = 0;
    // Returns at once, perhaps with 0 bytes; the loop collects the pieces behind those already
    // read.
    if (have < count && !ReadFile(gPort, out + have, (DWORD)(count - have), &got, nullptr)) {
      AfxShowMessageBox(NULL, "Failed to receive data!", "ERROR", MB_OK);
      return COM_FAIL;
    }
    have += got;
    // A count of 0 succeeds here on the first pass, without a read.
    if (have >= count) return COM_OK;
    // Time is checked only after a pass that brought nothing, so bytes still arriving can carry
    // the call past timeoutMs, and a time-out of 0 still gets one read.
    if (got == 0 && (unsigned long)(GetTickCount() - start) >= timeoutMs) return COM_FAIL;
    Sleep(10);
  }
}

int ComPurge(unsigned long flags) {
  if (gPort == INVALID_HANDLE_VALUE) return COM_FAIL;
  return PurgeComm(gPort, flags) ? COM_OK : COM_FAIL;
}

void ComClose(void) { CloseHandleAndMark(); }

int ComIsOpen(void) { return gPort != INVALID_HANDLE_VALUE; }
