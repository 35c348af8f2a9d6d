// Serial hardware PIN-pad driver over the serial port layer: frames, retries, the command
// table's time-outs and the entry points. Keys and PIN blocks never reach a log.
#include "SerialPinPad.h"

#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "CfgFile.h"
#include "Convert.h"
#include "NoteLog.h"
#include "Paths.h"
#include "SerialPort.h"
#include "Wipe.h"

namespace {

// Talks to the pad in frames of a command code, a length byte, the data and an XOR check byte.
// PadCommand builds the request in gRequest, takes the time-out from the command table and has
// PadExchange send it and read the answer, in up to two tries. The entry points open the port, run
// their commands in a fixed order and close it again; those that handle keys, PIN or MAC data also
// wipe the buffers. Both frame buffers are shared by all commands and have no lock, so only one
// command may run at a time.
unsigned char gRequest[PAD_FRAME_MAX];
unsigned char gAnswer[PAD_FRAME_MAX];

// Also serves as a mark: PadCommand cancels a failed command whose time-out equals this value, so
// no short command should be given the same number.
const unsigned long kLongCommand = 60000;

unsigned char CheckByte(const unsigned char* bytes, int count) {
  unsigned char x = 0;
  // For the request 8D 02 40 40 the two 40s cancel out and the check byte is 8D ^ 02 = 8F.
  for (int i = 0; i < count; ++i) x ^= bytes[i];
  return x;
}

void WipeFrames() {
  WipeSecret(gRequest, sizeof gRequest);
  WipeSecret(gAnswer, sizeof gAnswer);
}

// One try: the answer's first byte within timeoutMs, every further byte within 100 ms.
bool ReadAnswer(unsigned char code, unsigned long timeoutMs, unsigned char* answer, int* answerLen) {
  if (ComRead(answer, 1, timeoutMs) != COM_OK) return false;
  // The pad answers with the command's code, or with its top bit cleared for a refusal: 83 or 03
  // for command 83. Anything else ends the try before a length is read from it.
  if (answer[0] != code && answer[0] != (code & 0x7F)) return false;
  // The length byte counts only the data. A length of 8 gives 11 bytes with code, length and check
  // byte, and 255 gives 258, which the caller's buffer must hold.
  if (ComRead(answer + 1, 1, PAD_BYTE_TIMEOUT) != COM_OK) return false;
  int total = answer[1] + 3;
  for (int i = 2; i < total; ++i)
    if (ComRead(answer + i, 1, PAD_BYTE_TIMEOUT) != COM_OK) return false;
  *answerLen = total;
  return true;
}

int SettingInt(const char* key, int missing) {
  char value[16];
  // A missing or unreadable key gives the caller's default, but a value that is not a number gives
  // 0 through atoi.
  if (GetCfgItemN(gsPOSINI, "TERMINF", key, value, sizeof value) != 0) return missing;
  return atoi(value);
}

bool OpenPad(int port) {
  char name[COM_NAME_MAX];
  if (ComPortName(port, name, sizeof name) != 0) return false;
  return ComOpenPinPad(name) == 0;
}

// Exactly digits hexadecimal characters at the start of text into bytes.
bool HexKey(const char* text, int digits, unsigned char* out) {
  if (!text) return false;
  for (int i = 0; i < digits; ++i) {
    unsigned char c = (unsigned char)text[i];
    // The terminator fails the test, so a short text is refused without reading past its end.
    // Characters after the wanted digits are ignored.
    if (!c || !((c >= '0' && c <= '9') || ((c | 32) >= 'a' && (c | 32) <= 'f'))) return false;
  }
  return HexToBytes(text, out, (uint16_t)digits);
}

// Digits of a fixed-width amount field (fen); stops at the first non-digit.
unsigned long long AmountFen(const char* amount, int width) {
  unsigned long long v = 0;
  if (!amount) return 0;
  // Twelve digits stay far below the 64-bit limit; a much larger width could overflow.
  for (int i = 0; i < width && amount[i] >= '0' && amount[i] <= '9'; ++i) v = v * 10 + (unsigned)(amount[i] - '0');
  return v;
}

}  // namespace

unsigned long PadCommandTimeout(const unsigned char* request, int requestLen) {
  if (!request || requestLen < 1) return 1000;
  int dataLen = requestLen >= 2 ? request[1] : 0;
  switch (request[0]) {
    case 0x80: return 1000;
    case 0x81: return 1000;
    case 0x82: return 1200;
    case 0x83:
    case 0x84: return kLongCommand;
    case 0x85: {
      // The time grows with the data. PadMac sends 10 bytes with a second data byte of 1, so it
      // waits 5 * 10 + 1000 = 1050 ms; a second data byte of 3 would make it 1130 ms.
      unsigned long perByte = (requestLen >= 4 && request[3] == 3) ? 13 : 5;
      return perByte * (unsigned long)dataLen + 1000;
    }
    case 0x86: return 3000;
    case 0x87: return 800;
    case 0x88: return 500;
    case 0x89: return 300;
    case 0x8A: return 1000;
    case 0x8B: return 800;
    case 0x8C: return kLongCommand;
    case 0x8D: return 300;
    case 0x8E: return 300;
    case 0x8F: return 800;
    case 0x90: return 300;
    case 0x91:
    case 0x92: return kLongCommand;
    case 0x94: return 1500;
    case 0x95: return 1000;
    case 0xA0: return 3000;
    default:
      // 0x96 to 0x9D wait for a customer at most a minute.
      if (request[0] >= 0x96 && request[0] <= 0x9D) return kLongCommand;
      return 1000;
  }
}

int PadExchange(const unsigned char* request, int requestLen, unsigned char answer[PAD_FRAME_MAX],
                int* answerLen, unsigned long timeoutMs) {
  // The request needs at least its code and length byte, and the frame needs one more byte for the
  // check byte.
  if (!request || !answer || !answerLen || requestLen < 2 || requestLen + 1 > PAD_FRAME_MAX) return PAD_FAIL;
  *answerLen = 0;
  // Throws away bytes received earlier, such as a late answer to the last command, which would
  // otherwise be read as the start of this one.
  ComPurge(PURGE_RXCLEAR);
  unsigned char frame[PAD_FRAME_MAX];
  memcpy(frame, request, (size_t)requestLen);
  frame[requestLen] = CheckByte(request, requestLen);
  int rc = PAD_FAIL;
  // A failed write, a missing answer and a wrong check byte each use up one try, so a command with
  // the long time-out can block for about two minutes.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (ComWrite(frame, (unsigned long)requestLen + 1) != COM_OK) continue;
    int got = 0;
    if (!ReadAnswer(request[0], timeoutMs, answer, &got)) continue;
    if (CheckByte(answer, got - 1) == answer[got - 1]) {
      *answerLen = got;
      rc = PAD_OK;
      break;
    }
    Sleep(8);
  }
  // The copy can hold a key, so it is wiped on success and failure alike.
  WipeSecret(frame, sizeof frame);
  return rc;
}

int PadCommand(unsigned char code, const unsigned char* data, int dataLen, int oneValue,
               unsigned char answer[PAD_FRAME_MAX], int* answerLen) {
  if (dataLen < 0 || dataLen > PAD_DATA_MAX || (dataLen > 0 && !data)) return PAD_FAIL;
  gRequest[0] = code;
  gRequest[1] = (unsigned char)dataLen;
  if (dataLen > 0) memcpy(gRequest + 2, data, (size_t)dataLen);
  unsigned long timeout = PadCommandTimeout(gRequest, dataLen + 2);
  int got = 0;
  int rc = PadExchange(gRequest, dataLen + 2, gAnswer, &got, timeout);
  // The length is 0 after a failure, and the caller's answer buffer is then left as it was.
  if (answerLen) *answerLen = rc == PAD_OK ? got : 0;
  if (answer && rc == PAD_OK) memcpy(answer, gAnswer, (size_t)got);
  if (rc != PAD_OK) {
    LOG_WARN("PRITEER", "pin pad: command %02X got no valid answer", code);
    if (timeout == kLongCommand) {
      // The pad may still wait for the customer: cancel it.
      unsigned char cancel[2] = {0x8E, 0};
      // Goes straight to PadExchange, so a failed cancel cannot set off another one. Its outcome
      // does not change the result.
      PadExchange(cancel, 2, gAnswer, &got, PadCommandTimeout(cancel, 2));
    }
    return PAD_FAIL;
  }
  int len = gAnswer[1];
  // For commands that expect at most one byte back, a longer answer gives 1, whatever its code.
  // This is tested before the code, so such callers must treat each non-zero result as a failure.
  if (oneValue && len > 1) return 1;
  if (gAnswer[0] == code) return 0;
  LOG_WARN("PRITEER", "pin pad: command %02X refused, error %02X", code, len >= 1 ? gAnswer[2] : 0xFF);
  // A refusal returns the pad's own error byte, or PAD_FAIL when the answer brought none.
  return len >= 1 ? (int)gAnswer[2] : (int)PAD_FAIL;
}

int PadKeyLength(unsigned char keyType) {
  switch (keyType) {
    case 0x01: case 0x03: case 0x07: case 0x31: case 0x71:
    case 0x81: case 0x83: case 0x87: case 0xB1: case 0xF1: return 8;
    case 0x33: case 0x73: case 0xB3: case 0xF3: return 16;
    // Unlisted types count as 24 bytes, so a caller with a shorter key buffer must not pass one.
    default: return 24;
  }
}

int PadDisplayLine(int column, int line, const char* text) {
  if (column < 0 || column > 121 || (line != 0 && line != 1)) return PAD_FAIL;
  unsigned char data[2 + 16];
  data[0] = (unsigned char)column;
  data[1] = (unsigned char)line;
  // A character takes 8 columns of 122: column 0 leaves room for 15, column 30 for 11, and from
  // column 115 on for none. Longer text is cut, and 15 characters fit the data array.
  int room = (122 - column) / 8;
  int n = 0;
  for (; text && text[n] && n < room; ++n) {
    unsigned char c = (unsigned char)text[n];
    // Each byte outside ASCII becomes a blank, so a two-byte character shows as two blanks.
    data[2 + n] = c >= 0x80 ? ' ' : c;
  }
  return PadCommand(0x8A, data, 2 + n, 1, nullptr, nullptr);
}

int __stdcall PadMac(int port, unsigned char* message, int length, unsigned char macOut[8]) {
  if (!message || length < 0 || !macOut) return 1;
  if (!OpenPad(port)) {
    printf("open comm error\n");
    return -1;
  }
  // This changes the caller's own buffer, not a copy, and it must come before the folding so that
  // the changed byte is included.
  if (length > 9) message[9] |= 0x01;
  unsigned char fold[8] = {0};
  // XORs the message in blocks of 8: with 16 bytes, fold[0] is message[0] ^ message[8]. A short
  // last block acts as if filled up with zeros.
  for (int i = 0; i < length; ++i) fold[i % 8] ^= message[i];
  char foldHex[16];
  BytesToHex(fold, foldHex, 16);

  unsigned char data[10] = {4, 1};
  // The fold is handled as 16 hex characters in two halves. The first half goes through command
  // 85, its result is XORed with the second half and goes through the command again.
  memcpy(data + 2, foldHex, 8);
  unsigned char answer[PAD_FRAME_MAX];
  int got = 0;
  int rc = 0;
  // Code, length, 8 data bytes and check byte make 11; a shorter answer has no full block. The
  // results 1 and 2 tell which round failed.
  if (PadCommand(0x85, data, 10, 0, answer, &got) != 0 || got < 2 + 8 + 1) {
    rc = 1;
  } else {
    for (int i = 0; i < 8; ++i) data[2 + i] = (unsigned char)(answer[2 + i] ^ (unsigned char)foldHex[8 + i]);
    if (PadCommand(0x85, data, 10, 0, answer, &got) != 0 || got < 2 + 8 + 1) {
      rc = 2;
    } else {
      char macHex[16];
      BytesToHex(answer + 2, macHex, 16);
      // The caller gets the first 8 hex characters of the last result as text without a
      // terminator. On failure macOut is not written.
      memcpy(macOut, macHex, 8);
    }
  }
  ComClose();
  WipeFrames();
  return rc;
}

namespace {

// The PIN entry on an open port; answer keeps the pad's last answer for wiping.
int PinEntry(const char* accountField, const char* amount, unsigned char pinBlock[8], unsigned char* answer) {
  if (PadCommand(0x88, nullptr, 0, 1, nullptr, nullptr) != 0) return -2;
  unsigned long long fen = AmountFen(amount, 12);
  if (fen != 0) {
    char text[48];
    // The amount is in fen: 12345 is shown as "RMB:123.45". An amount of zero skips the display.
    snprintf(text, sizeof text, "RMB:%llu.%02llu", fen / 100, fen % 100);
    if (PadDisplayLine(0, 0, text) != 0) return -3;
  }
  const unsigned char mode[2] = {0x40, 0x40};
  int status = PadCommand(0x8D, mode, 2, 1, nullptr, nullptr);
  int format = SettingInt("PIN_FORMAT_USED", 1);
  int method = SettingInt("ENCRYPTION_METHOD_USED", 0);
  if (method != 0 && method != 6) return status;

  unsigned char data[6 + 16];
  data[0] = 0xFF;
  data[1] = 0xFF;
  // The key type must be the one PadLoadWorkKeys used for the PIN key under the same method: B3
  // for 6 and 81 for 0.
  data[2] = method == 6 ? 0xB3 : 0x81;
  data[3] = (unsigned char)format;
  data[4] = 4;
  data[5] = 12;
  // At most 16 characters are read, and a shorter field is filled with '0' on the right. Under
  // format 1 the first 12 positions become '0' too, so "0000123456789012" is sent as
  // "0000000000009012".
  size_t given = accountField ? strnlen(accountField, 16) : 0;
  for (size_t i = 0; i < 16; ++i) {
    char c = i < given ? accountField[i] : '0';
    data[6 + i] = (unsigned char)((format == 1 && i < 12) ? '0' : c);
  }
  int got = 0;
  int rc = PadCommand(0x83, data, (int)sizeof data, 0, answer, &got);
  WipeSecret(data, sizeof data);
  if (rc != 0) return -4;
  // An answer without data gives 0 and leaves pinBlock untouched.
  if (answer[1] == 0) return 0;
  static const unsigned char kZero[8] = {0};
  // A short or all-zero block counts as a failure and is not handed on as a PIN block.
  if (answer[1] < 8 || memcmp(answer + 2, kZero, 8) == 0) return -4;
  memcpy(pinBlock, answer + 2, 8);
  return 1;
}

}  // namespace

int __stdcall PadGetPin(int port, const char* accountField, const char* amount, unsigned char pinBlock[8]) {
  if (!pinBlock) return -4;
  if (!OpenPad(port)) return -1;
  // Zeroed at the start because PinEntry can return before the pad has answered with a block. Each
  // result then passes through the same close and wipe.
  unsigned char answer[PAD_FRAME_MAX] = {0};
  int rc = PinEntry(accountField, amount, pinBlock, answer);
  ComClose();
  WipeSecret(answer, sizeof answer);
  WipeFrames();
  return rc;
}

int __stdcall PadLoadWorkKeys(int port, const char* pinKeyHex, const char* macKeyHex) {
  unsigned char pinKey[16], macKey[8];
  // Both keys are checked before the port is opened, so a malformed key never reaches the pad and
  // no half-loaded pair results from it.
  if (!HexKey(pinKeyHex, 32, pinKey)) return -1;
  if (!HexKey(macKeyHex, 16, macKey)) {
    WipeSecret(pinKey, sizeof pinKey);
    return -2;
  }
  int rc = 0;
  if (!OpenPad(port)) {
    rc = -3;
  } else {
    int method = SettingInt("ENCRYPTION_METHOD_USED", 1);
    if (method == 0 || method == 6) {
      unsigned char pinType = method == 6 ? 0xB3 : 0x81;
      unsigned char macType = method == 6 ? 0xB1 : 0x81;
      unsigned char data[3 + 24];
      // n must not exceed the 16 bytes of pinKey. Type B3 gives 16, while type 81 gives 8 and
      // sends only the first half of the key.
      int n = PadKeyLength(pinType);
      data[0] = 1;
      data[1] = 1;
      data[2] = pinType;
      memcpy(data + 3, pinKey, (size_t)n);
      if (PadCommand(0x81, data, 3 + n, 1, nullptr, nullptr) != 0) rc = -4;
      // The MAC key is sent only after the pad has accepted the PIN key.
      if (rc == 0) {
        n = PadKeyLength(macType);
        // The same 4 is the first data byte that PadMac sends with command 85; the PIN key went
        // out with 1 in this place.
        data[1] = 4;
        data[2] = macType;
        memcpy(data + 3, macKey, (size_t)n);
        if (PadCommand(0x81, data, 3 + n, 1, nullptr, nullptr) != 0) rc = -4;
      }
      // With B3 the second half of the PIN key still lies behind the shorter MAC key, so the whole
      // array is wiped.
      WipeSecret(data, sizeof data);
    } else {
      LOG_WARN("PRITEER", "pin pad: ENCRYPTION_METHOD_USED %d loads no keys", method);
    }
    ComClose();
  }
  WipeSecret(pinKey, sizeof pinKey);
  WipeSecret(macKey, sizeof macKey);
  WipeFrames();
  return rc;
}

int __stdcall PadShowText(int port, const char* text, unsigned long amount) {
  if (!OpenPad(port)) return -3;
  int rc = 0;
  if (PadDisplayLine(0, 0, text ? text : "") != 0) {
    rc = -4;
  } else {
    char line[32];
    // The amount is in fen: 12345 gives ":123.45", drawn from column 30 of the second line, where
    // 11 characters fit.
    snprintf(line, sizeof line, ":%lu.%02lu", amount / 100, amount % 100);
    if (PadDisplayLine(30, 1, line) != 0) rc = -5;
  }
  ComClose();
  return rc;
}

int __stdcall PadReset(void) {
  char value[16];
  if (GetCfgItemN(gsPOSINI, "TERMINF", "PIN_COM", value, sizeof value) != 0) return -1;
  // Opens the port named by PIN_COM and closes it again; beyond what the opening does, no command
  // is sent here.
  if (!OpenPad(atoi(value))) return -1;
  ComClose();
  return 0;
}

int __stdcall PadReserved(int first, int second) { return -1; }
