// Hex, packed BCD, signed packed decimal and two-byte length conversions. Pure code: no
// Windows headers, no allocation; the converters trust their counts and write no terminator.
#include "Convert.h"

#include <stdio.h>

namespace {

// Converts between text digits, packed nibbles and binary numbers, using nothing but the arguments
// and this digit string. HexToBytes packs two characters into a byte through HexNibble, and
// U16ToBcd reuses it by printing decimal digits first and packing them as if they were hex. The
// signed packed pair keeps its sign in the last nibble, whereas the unsigned BCD pair fills every
// nibble with a digit.
const char kHexDigits[] = "0123456789ABCDEF";

// Value of one hex digit in either case; anything else packs as 0.
unsigned char HexNibble(unsigned char c) {
  if (c >= '0' && c <= '9') return (unsigned char)(c - '0');
  if (c >= 'A' && c <= 'F') return (unsigned char)(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return (unsigned char)(c - 'a' + 10);
  return 0;
}

bool IsAsciiAlnum(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

// An odd nDigits ends on the high half of the last byte: 3 digits of 12 34 give "123".
bool BytesToHex(const unsigned char* in, char* out, uint16_t nDigits) {
  for (unsigned i = 0; i < nDigits; ++i) {
    unsigned char b = in[i / 2];
    out[i] = kHexDigits[(i % 2 == 0) ? (b >> 4) : (b & 0x0F)];
  }
  return true;
}

bool HexToBytes(const char* in, unsigned char* out, uint16_t nChars) {
  for (unsigned k = 0; k < nChars / 2u; ++k) {
    out[k] = (unsigned char)((HexNibble((unsigned char)in[2 * k]) << 4) |
                             HexNibble((unsigned char)in[2 * k + 1]));
  }
  return true;
}

// Each nibble counts as one decimal digit, high half first, so 12 34 gives 1234; the running value
// is kept to 16 bits.
bool BcdToU16(const unsigned char* bcd, uint16_t* out, int nBytes) {
  uint16_t value = 0;
  for (int i = 0; i < nBytes; ++i) {
    value = (uint16_t)(value * 10u + (bcd[i] >> 4));
    value = (uint16_t)(value * 10u + (bcd[i] & 0x0F));
  }
  *out = value;
  return true;
}

bool U16ToBcd(uint16_t value, unsigned char* out, int nBytes) {
  if (nBytes > 10) return false;
  if (nBytes < 1) return true;
  // Zero-filled to 2 x nBytes digits; a longer number keeps its leading digits.
  char digits[24];
  // With two bytes, 123 prints as "0123" and packs as 01 23, while 12345 packs as 12 34. The limit
  // of ten bytes keeps the 20 digits and the terminator inside the buffer.
  snprintf(digits, sizeof digits, "%0*u", nBytes * 2, (unsigned)value);
  HexToBytes(digits, out, (uint16_t)(nBytes * 2));
  return true;
}

int BE16ToInt(const unsigned char* p) { return p[0] * 256 + p[1]; }

void IntToBE16(int value, unsigned char* out) {
  out[0] = (unsigned char)((value >> 8) & 0xFF);
  out[1] = (unsigned char)(value & 0xFF);
}

int IsAlnumText(const char* s, int n) {
  if (s == nullptr || n < 1) return 0;
  for (int i = 0; i < n; ++i) {
    if (!IsAsciiAlnum((unsigned char)s[i])) return 0;  // also stops at the terminator
  }
  return 1;
}

int PackedToLong(const unsigned char* packed, int32_t* out, int nBytes) {
  if (nBytes < 1) {
    *out = 0;
    return 0;
  }
  uint32_t magnitude = 0;
  for (int i = 0; i < nBytes; ++i) {
    magnitude = magnitude * 10u + (packed[i] >> 4);
    if (i + 1 < nBytes) magnitude = magnitude * 10u + (packed[i] & 0x0F);
  }
  // Only C counts as plus; any other sign nibble negates, so 12 3D gives -123.
  bool positive = (packed[nBytes - 1] & 0x0F) == 0x0C;
  *out = (int32_t)(positive ? magnitude : 0u - magnitude);
  return 0;
}

void LongToPacked(int32_t value, unsigned char* out, int nBytes) {
  if (nBytes < 1) return;
  for (int i = 0; i < nBytes; ++i) out[i] = 0;
  // Negating as unsigned gives -2147483648 its magnitude, which int32_t cannot hold.
  uint32_t magnitude = value < 0 ? 0u - (uint32_t)value : (uint32_t)value;
  out[nBytes - 1] = value < 0 ? 0x0D : 0x0C;
  // Nibble 2n-1 is the sign; digit k (units first) sits at nibble 2n-2-k.
  int nibble = nBytes * 2 - 2;
  // For -123 in two bytes, 3 joins the sign as 3D, then 2 and 1 make 12. Digits that find no
  // nibble left are dropped from the high end.
  while (nibble >= 0 && magnitude != 0) {
    unsigned char digit = (unsigned char)(magnitude % 10u);
    magnitude /= 10u;
    if (nibble % 2 == 0) {
      out[nibble / 2] |= (unsigned char)(digit << 4);
    } else {
      out[nibble / 2] |= digit;
    }
    --nibble;
  }
}

short DigitsToULong(uint32_t* out, const char* text, int n) {
  // Eight digits reach at most 99999999, which fits in 32 bits. This return leaves out untouched,
  // while a bad character stores the digits before it: 12 from "12a4".
  if (n > 8) return -2;
  uint32_t value = 0;
  for (int i = 0; i < n; ++i) {
    unsigned char c = (unsigned char)text[i];
    if (c < '0' || c > '9') {
      *out = value;
      return -1;
    }
    value = value * 10u + (uint32_t)(c - '0');
  }
  *out = value;
  return 0;
}

short ULongToDigits(uint32_t value, char* out, int n) {
  if (n < 1) return -1;
  for (int i = n - 1; i >= 0; --i) {
    out[i] = (char)('0' + value % 10u);
    value /= 10u;
  }
  // 1234 into three digits writes "234", and the 1 left over makes the result -1.
  return value != 0 ? -1 : 0;
}
