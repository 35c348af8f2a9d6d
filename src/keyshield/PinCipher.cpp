// PIN block, MAC, track and session-key encryption. Pure code; every clear PIN field, fold
// and packed key made here is wiped before returning. These bytes are the host's wire format.
#include "PinCipher.h"

#include <string.h>

#include "Convert.h"
#include "Tdes.h"

namespace {

bool IsHex(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Track packing keeps '=' as the separator nibble D; other non-hex characters pack as 0.
unsigned char TrackNibble(unsigned char c) {
  if (c >= '0' && c <= '9') return (unsigned char)(c - '0');
  if (c >= 'A' && c <= 'F') return (unsigned char)(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return (unsigned char)(c - 'a' + 10);
  // A literal 'D' also gives 13, so both spellings of the separator pack to the same nibble.
  if (c == '=') return 0x0D;
  return 0;
}

}  // namespace

// A text shorter than n fails at its terminator, which is no hex digit, so nothing beyond it is
// read. With n = 0 a non-null text passes.
bool IsHexText(const char* text, int n) {
  if (!text || n < 0) return false;
  for (int i = 0; i < n; ++i)
    if (!IsHex((unsigned char)text[i])) return false;
  return true;
}

bool IsDigitText(const char* text, int n) {
  if (!text || n < 0) return false;
  for (int i = 0; i < n; ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  return true;
}

// Relies on pin having PIN_LEN characters and panField 16 hex digits; neither is checked here. PIN
// 123456 gives 06 12 34 56 FF FF FF FF; with the account field 0000123456789012 the XOR makes 06
// 12 26 62 A9 87 6F ED, which is then encrypted.
void BuildPinBlock(const unsigned char* pinKey, const char* panField, const char* pin, unsigned char* out) {
  char pinHex[16];
  unsigned char pinField[8];
  unsigned char panBytes[8];
  // The length digits "06", the copy of PIN_LEN characters and the filler at offset 8 belong
  // together: another PIN length would need all three changed.
  memcpy(pinHex, "06", 2);
  memcpy(pinHex + 2, pin, PIN_LEN);
  memcpy(pinHex + 8, "FFFFFFFF", 8);
  HexToBytes(pinHex, pinField, 16);
  HexToBytes(panField, panBytes, PAN_FIELD_LEN);
  for (int i = 0; i < 8; ++i) pinField[i] ^= panBytes[i];
  TdesEncryptBlock(pinKey, pinField, out);
  WipeSecret(pinHex, sizeof pinHex);
  WipeSecret(pinField, sizeof pinField);
  WipeSecret(panBytes, sizeof panBytes);
}

void MacFold(const unsigned char* msg, int len, unsigned char* acc) {
  memset(acc, 0, 8);
  // Byte i lands in acc[i % 8], so in a 10-byte message bytes 8 and 9 fold onto acc[0] and acc[1].
  // A length of 0 leaves acc all zero.
  for (int i = 0; i < len; ++i) acc[i % 8] ^= msg[i];
}

// Works on the hex text of the fold, not its raw bytes: the first 8 characters are encrypted, the
// result is XORed with the last 8 and encrypted again. Only the first 8 hex characters go out,
// that is the first 4 bytes of the final block.
void CalcMac(const unsigned char* macKey, const unsigned char* msg, int len, char* out) {
  unsigned char fold[8];
  char foldHex[16];
  unsigned char r[8];
  unsigned char tail[8];
  char rHex[16];
  MacFold(msg, len, fold);
  // The letter case BytesToHex produces is part of the MAC, because the ASCII codes themselves are
  // encrypted.
  BytesToHex(fold, foldHex, 16);
  memcpy(r, foldHex, 8);
  TdesEncryptBlock(macKey, r, tail);  // tail = E(first half)
  for (int i = 0; i < 8; ++i) tail[i] ^= (unsigned char)foldHex[8 + i];
  // The roles swap here: r has been used up as input and now takes the result, while tail becomes
  // the scratch block.
  TdesEncryptBlock(macKey, tail, r);
  BytesToHex(r, rHex, 16);
  memcpy(out, rHex, 8);
  WipeSecret(fold, sizeof fold);
  WipeSecret(foldHex, sizeof foldHex);
  WipeSecret(r, sizeof r);
  WipeSecret(tail, sizeof tail);
  WipeSecret(rHex, sizeof rHex);
}

// For example "12=3" packs to 12 D3 followed by 22 bytes of FF, since the unused places keep their
// 'F'.
void PackTrack(const char* track, int n, unsigned char* out) {
  char padded[TRACK_MAX_LEN];
  memset(padded, 'F', sizeof padded);
  if (n > TRACK_MAX_LEN) n = TRACK_MAX_LEN;
  for (int i = 0; i < n && track[i] != '\0'; ++i) padded[i] = track[i];
  for (int k = 0; k < TRACK_BLOCK_LEN; ++k)
    out[k] = (unsigned char)((TrackNibble((unsigned char)padded[2 * k]) << 4) |
                             TrackNibble((unsigned char)padded[2 * k + 1]));
  WipeSecret(padded, sizeof padded);
}

void EncryptTrackBlocks(const unsigned char* sessionKey, const unsigned char* packed, unsigned char* out) {
  unsigned char scratch[8];
  for (int b = 0; b < TRACK_BLOCK_LEN / 8; ++b) {
    // TdesEncryptBlock overwrites its input, so each block goes through a copy and the caller's
    // packed track stays intact.
    memcpy(scratch, packed + 8 * b, 8);
    TdesEncryptBlock(sessionKey, scratch, out + 8 * b);
  }
  WipeSecret(scratch, sizeof scratch);
}

// Each decimal digit becomes one nibble, so "12" at the start of the text gives the first byte
// 0x12, not 12.
void PackSessionKey(const char* digits, unsigned char* out) {
  char text[SESSION_DIGITS];
  memset(text, '0', sizeof text);
  for (int i = 0; i < SESSION_DIGITS && digits[i] != '\0'; ++i) text[i] = digits[i];
  HexToBytes(text, out, SESSION_DIGITS);
  WipeSecret(text, sizeof text);
}

void EncryptSessionKey(const unsigned char* trackKey, const char* digits, unsigned char* out) {
  unsigned char packed[16];
  PackSessionKey(digits, packed);
  TdesEncryptTwoBlocks(trackKey, packed, out);
  WipeSecret(packed, sizeof packed);
}

// Needs room for SESSION_DIGITS + 1 characters in out. A pool byte of 137 gives '7'; one of 250 or
// more is skipped, and the pool is refilled if it runs out before 32 digits are found.
bool MakeSessionDigits(char* out, bool (*fill)(unsigned char* buf, unsigned n)) {
  unsigned char pool[64];
  int have = 0;
  bool ok = true;
  while (ok && have < SESSION_DIGITS) {
    ok = fill(pool, sizeof pool);
    for (unsigned i = 0; ok && i < sizeof pool && have < SESSION_DIGITS; ++i) {
      // 250 is the largest multiple of 10 below 256: bytes above it would favour 0 to 5.
      if (pool[i] < 250) out[have++] = (char)('0' + pool[i] % 10);
    }
  }
  WipeSecret(pool, sizeof pool);
  if (!ok) {
    // An earlier fill may already have left digits in out, so a later failure clears them instead
    // of handing over a partial key.
    WipeSecret(out, SESSION_DIGITS + 1);
    return false;
  }
  out[SESSION_DIGITS] = '\0';
  return true;
}
