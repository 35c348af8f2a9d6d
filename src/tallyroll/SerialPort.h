// The serial port layer the receipt printer and the serial PIN pad share: one process-wide
// port, opened with fixed line settings, written, read with a time-out, purged and closed.
#pragma once

enum {
  COM_OK = 0,
  COM_FAIL = 255,           // ComWrite and ComRead failures
  COM_BUFFER_SIZE = 65536,  // driver buffers in each direction
  COM_NAME_MAX = 16         // "\\.\COMnnn" and its terminator
};

// "COM%d" for ports 1 to 9, the device-path form above (the plain name only reaches COM1-COM9).
// 0, or -1 when the number is out of range (1 to 255) or the name does not fit.
int ComPortName(int port, char* out, int cap);

// Opens the named port exclusively with the given line settings (parity and stop bits as the
// DCB codes NOPARITY, EVENPARITY, ONESTOPBIT...). 1 when open, 0 on any failure (closed then).
int ComOpen(const char* portName, unsigned long baudRate, int dataBits, int parity, int stopBits);
// 9600 8N1; 0 when open, -1 on failure.
int ComOpenPrinter(const char* portName);
// 9600 8E1; 0 when open, 255 on failure.
int ComOpenPinPad(const char* portName);

// Writes count bytes (taken modulo 65,536): the first byte with one write call, the rest with a
// second. 0 when every byte went out; COM_FAIL otherwise, always for a count of 0.
int ComWrite(const void* data, unsigned long count);
// Reads exactly count bytes. 0 when they arrived, COM_FAIL when timeoutMs passed first (counted
// on a monotonic clock from the call) or the read failed.
int ComRead(void* buffer, unsigned long count, unsigned long timeoutMs);
// PurgeComm flags (PURGE_RXCLEAR ...). 0, or COM_FAIL when no port is open or the purge fails.
int ComPurge(unsigned long flags);
void ComClose(void);
// 1 while a port is open.
int ComIsOpen(void);
