// Driver for a hardware PIN pad on a serial port: framed commands and the entry points for
// MAC, PIN entry, working keys, display and reset. No part of the system calls it yet.
//
// Frame, both directions: command code, data length L, L data bytes, check byte (XOR of all
// bytes before it). The pad answers with the code itself (success) or the code with bit 7
// cleared (refusal; its first data byte is then the pad's error code).
#pragma once

enum {
  PAD_FRAME_MAX = 300,   // request and answer buffers; a frame is at most 258 bytes
  PAD_DATA_MAX = 255,
  PAD_BYTE_TIMEOUT = 100, // each answer byte after the first
  PAD_OK = 0,
  PAD_FAIL = 255
};

// One exchange: purge the receive buffer, send request (requestLen bytes without the check
// byte, at most 257) plus its check byte, read the answer frame into answer and its length
// into answerLen; two tries. PAD_OK or PAD_FAIL.
int PadExchange(const unsigned char* request, int requestLen, unsigned char answer[PAD_FRAME_MAX],
                int* answerLen, unsigned long timeoutMs);

// The answer time-out of a request (code, L, data), from the pad's command table.
unsigned long PadCommandTimeout(const unsigned char* request, int requestLen);

// Sends code with dataLen bytes of data and judges the answer: PAD_FAIL when the exchange failed;
// 1 when oneValue is set and the answer carries more than one data byte; 0 when the answer's
// code is the command's; else the pad's error code. A failed 60-second command is followed by
// the cancel command 0x8E. The answer frame stays in answer when given.
int PadCommand(unsigned char code, const unsigned char* data, int dataLen, int oneValue,
               unsigned char answer[PAD_FRAME_MAX], int* answerLen);

// Bytes of key for a key type of command 0x81: 8, 16 or 24.
int PadKeyLength(unsigned char keyType);

// Text on the pad's display (command 0x8A): line 0 or 1 from column (at most 121), cut to
// (122 - column) / 8 characters, every byte of 0x80 or above shown as a blank.
int PadDisplayLine(int column, int line, const char* text);

// The entry points. Each opens COM<port> with the pad's settings and closes it before it
// returns; settings come from section TERMINF of the library's configuration file (gsPOSINI).

// MAC of length bytes of message (bit 0x01 of its byte 9 is set first) into 8 hexadecimal
// characters. 0; 1 the first MAC command failed; 2 the second failed; -1 the port did not open.
int __stdcall PadMac(int port, unsigned char* message, int length, unsigned char macOut[8]);

// PIN entry for a 16-character account-number field and a 12-digit amount in fen (shown when
// not zero). 1 and the 8-byte block; 0 the pad returned no block; -1 port; -2 reset command;
// -3 amount display; -4 entry failed or an all-zero block. An ENCRYPTION_METHOD_USED other than
// 0 (single DES) or 6 (triple DES) ends the entry with the pad's last status.
//
// PIN request data (0x83): FF FF, key type (0x81 single DES, 0xB3 triple DES), PIN format
// (PIN_FORMAT_USED, 1 when missing; format 1 sends the first 12 account characters as '0'),
// shortest and longest PIN (4, 12), the 16 account characters.
int __stdcall PadGetPin(int port, const char* accountField, const char* amount, unsigned char pinBlock[8]);

// Loads the PIN key (32 hexadecimal digits) and the MAC key (16) as working keys: types 0x81 and
// 0x81 for ENCRYPTION_METHOD_USED 0, 0xB3 and 0xB1 for 6, nothing for any other value (missing
// counts as 1). 0; -1 PIN key not hexadecimal; -2 MAC key not hexadecimal; -3 port; -4 a load failed.
int __stdcall PadLoadWorkKeys(int port, const char* pinKeyHex, const char* macKeyHex);

// Text on line 0 and ":<yuan>.<fen>" of amount (in fen) on line 1 from column 30.
// 0; -3 port; -4 text; -5 amount.
int __stdcall PadShowText(int port, const char* text, unsigned long amount);

// Opens and closes the port named by PIN_COM. 0, or -1 when PIN_COM is missing or the port
// does not open.
int __stdcall PadReset(void);

// Kept for the pad's older interface; always -1.
int __stdcall PadReserved(int first, int second);
