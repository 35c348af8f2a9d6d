// The wire formats built on two-key triple DES: the ISO 9564 format 0 PIN block, the MAC of a
// host message, the track-2 blocks under a session key and that key under the track-protect key.
#pragma once

enum {
  PIN_LEN = 6,           // the only PIN length that makes a block
  PAN_FIELD_LEN = 16,    // account-number field characters
  MAC_MAX_LEN = 6000,    // longest message SoftCalMac takes
  MAC_BIT_BYTE = 9,      // the byte whose bit 0x01 marks field 64 present
  TRACK_MAX_LEN = 48,    // track-2 characters, padded with 'F' to this width
  TRACK_BLOCK_LEN = 24,  // packed and encrypted track
  SESSION_DIGITS = 32    // the session key as decimal digits
};

// True when the n characters of text are all hex digits (either case).
bool IsHexText(const char* text, int n);
// True when the n characters of text are all decimal digits.
bool IsDigitText(const char* text, int n);

// The PIN block of a 6-digit PIN and the 16-character account field under the clear PIN key.
void BuildPinBlock(const unsigned char* pinKey, const char* panField, const char* pin, unsigned char* out);

// XOR of the len bytes taken 8 at a time into acc (zeroed first); a short last block counts as
// padded with zero bytes.
void MacFold(const unsigned char* msg, int len, unsigned char* acc);
// The 8 ASCII characters of the MAC of msg (len bytes, 0 to MAC_MAX_LEN) under the MAC key;
// no terminator. The caller marks bit 0x01 of byte 9 first.
void CalcMac(const unsigned char* macKey, const unsigned char* msg, int len, char* out);

// 48 'F' with the first n characters of track over their start (n at most 48, stopping at a
// terminator), packed two per byte: hex digits as such, '=' as the nibble D, anything else 0.
void PackTrack(const char* track, int n, unsigned char* out);
// The 24 packed bytes encrypted block by block under the session key.
void EncryptTrackBlocks(const unsigned char* sessionKey, const unsigned char* packed, unsigned char* out);
// The session key text (empty, or 32 digits) packed into 16 bytes; a missing digit packs as 0.
void PackSessionKey(const char* digits, unsigned char* out);
// The packed session key encrypted half by half under the track-protect key (16 bytes).
void EncryptSessionKey(const unsigned char* trackKey, const char* digits, unsigned char* out);

// 32 uniformly distributed decimal digits and a terminator from fill, a source of random bytes
// (true when it filled the buffer). false, and out empty, when the source fails.
bool MakeSessionDigits(char* out, bool (*fill)(unsigned char* buf, unsigned n));
