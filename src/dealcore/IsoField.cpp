// The field descriptor table and the routines it drives. Pure code: no Windows headers, no
// allocation; every read and write is bounded by the room the caller gives.
#include "IsoField.h"

#include <string.h>

namespace {

// The initializers give format, prefix bytes and maximum. The maximum counts bits, digits or bytes
// depending on the format; prefix 0 means a fixed length, where the maximum is the exact length.
#define BIN(max) {ISO_BIN, 0, max}
#define BCD(max) {ISO_BCD, 0, max}
#define ASC(max) {ISO_ASC, 0, max}
#define BCDV(max, p) {ISO_BCD, p, max}
#define ASCV(max, p) {ISO_ASC, p, max}

// Fields 1 to 64 (index 0 is field 1).
const IsoFieldDef kFields[ISO_FIELD_COUNT] = {
    BIN(64),       BCDV(20, 1),   BCD(6),        BCD(12),       BCD(12),       BCD(12),
    BCD(10),       BCD(8),        BCD(8),        BCD(8),        BCD(6),        BCD(6),
    BCD(4),        BCD(4),        BCD(4),        BCD(4),        BCD(4),        BCD(4),
    BCD(3),        BCD(3),        BCD(3),        BCD(3),        BCD(3),        ASC(3),
    BCD(2),        BCD(2),        BCD(1),        BCD(8),        BCD(8),        BCD(8),
    BCD(8),        BCDV(11, 1),   BCDV(11, 1),   BCDV(28, 1),   BCDV(48, 1),   BCDV(104, 2),
    ASC(12),       ASC(6),        ASC(2),        ASC(3),        ASC(8),        ASC(15),
    ASC(40),       ASCV(25, 1),   ASCV(76, 1),   ASCV(999, 2),  ASCV(4000, 2), BCDV(999, 2),
    ASC(3),        ASC(0),        ASC(0),        BIN(64),       BCD(16),       ASCV(999, 2),
    ASCV(0, 1),    ASCV(999, 2),  ASCV(0, 1),    ASCV(0, 1),    ASCV(0, 1),    BCDV(999, 2),
    BCDV(999, 2),  ASCV(999, 2),  ASCV(999, 2),  BIN(64),
};

#undef BIN
#undef BCD
#undef ASC
#undef BCDV
#undef ASCV

// The range up to '?' lets '=' (0x3D) pack as 13, the D nibble. Other characters give 0 instead of
// an error, so callers must check digits where that matters.
unsigned char Nibble(unsigned char c) {
  if (c < '0') return 0;
  if (c <= '?') return (unsigned char)(c - '0');  // digits, and ':' to '?' as A to F
  if (c >= 'A' && c <= 'F') return (unsigned char)(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return (unsigned char)(c - 'a' + 10);
  return 0;
}

// Unpacking gives capital letters: an '=' that was packed as D comes back as 'D'.
const char kHex[] = "0123456789ABCDEF";

}  // namespace

const IsoFieldDef* IsoFieldInfo(int fieldNo) {
  if (fieldNo < 1 || fieldNo > ISO_FIELD_COUNT) return nullptr;
  return &kFields[fieldNo - 1];
}

// An odd digit takes a whole byte: 19 digits need 10 bytes. Bits that do not fill a byte are
// dropped from the count.
int IsoWireBytes(int format, int length) {
  if (length < 0) return -1;
  switch (format) {
    case ISO_BCD: return (length + 1) / 2;
    case ISO_BIN: return length / 8;
    default: return length;
  }
}

int IsoPutPrefix(int count, int prefixBytes, unsigned char* out) {
  if (prefixBytes < 1 || prefixBytes > 2) return ISO_ERR_LENGTH;
  // One BCD byte holds two digits and two bytes hold four.
  int limit = prefixBytes == 1 ? 99 : 9999;
  if (count < 0 || count > limit) return ISO_ERR_LENGTH;
  char digits[4];
  int n = prefixBytes * 2;
  // Filled from the last digit backwards, which supplies the leading zeros: 123 in two bytes
  // becomes "0123", then 0x01 0x23.
  for (int i = n - 1, v = count; i >= 0; --i, v /= 10) digits[i] = (char)('0' + v % 10);
  IsoPackBcd(digits, n, out);
  return prefixBytes;
}

int IsoGetPrefix(const unsigned char* in, int prefixBytes) {
  if (prefixBytes < 1 || prefixBytes > 2) return ISO_ERR_FIELD;
  int value = 0;
  for (int i = 0; i < prefixBytes; ++i) {
    int hi = in[i] >> 4, lo = in[i] & 0x0F;
    // A nibble above 9 is an error here, since a wrong length would shift the fields that follow.
    if (hi > 9 || lo > 9) return ISO_ERR_PREFIX;
    // 0x01 0x23 is read as 1, then 1 * 100 + 23 = 123.
    value = value * 100 + hi * 10 + lo;
  }
  return value;
}

// Digits are left-aligned: "123" becomes 0x12 0x30, with a zero in the unused low nibble.
void IsoPackBcd(const char* digits, int n, unsigned char* out) {
  for (int i = 0; i + 1 < n; i += 2) {
    out[i / 2] = (unsigned char)((Nibble((unsigned char)digits[i]) << 4) | Nibble((unsigned char)digits[i + 1]));
  }
  if (n % 2) {
    out[n / 2] = (unsigned char)(Nibble((unsigned char)digits[n - 1]) << 4);
    IsoPadBcd(n, out);
  }
}

void IsoPadBcd(int n, unsigned char* out) {
  if (n > 0 && n % 2) out[n / 2] &= 0xF0;
}

// Writes exactly n characters and no terminator; for an odd n the last low nibble is ignored.
void IsoUnpackBcd(const unsigned char* in, int n, char* out) {
  for (int i = 0; i < n; ++i) {
    unsigned char b = in[i / 2];
    out[i] = kHex[(i % 2 == 0) ? (b >> 4) : (b & 0x0F)];
  }
}

int IsoEncodeField(int fieldNo, const void* data, int length, unsigned char* out, int room) {
  const IsoFieldDef* def = IsoFieldInfo(fieldNo);
  // Callers size their buffers by ISO_MAX_VAR_LENGTH, so a table row above it is refused.
  if (def == nullptr || def->max > ISO_MAX_VAR_LENGTH || room < 0) return ISO_ERR_FIELD;
  if (length < 0) return ISO_ERR_LENGTH;
  // A fixed field has no prefix to tell the reader its length, so it must be exactly the table's.
  if (def->prefix == 0 && length != def->max) return ISO_ERR_LENGTH;
  if (length > def->max) return ISO_ERR_TOO_LONG;
  int bytes = IsoWireBytes(def->format, length);
  // Room is checked before the first write. A 19-digit card number needs 1 + 10 = 11 bytes, and
  // its prefix holds 19, the digits and not the bytes.
  if (def->prefix + bytes > room) return ISO_ERR_SHORT;
  if (def->prefix > 0 && IsoPutPrefix(length, def->prefix, out) < 0) return ISO_ERR_LENGTH;
  unsigned char* body = out + def->prefix;
  if (bytes > 0 && data == nullptr) return ISO_ERR_LENGTH;
  if (def->format == ISO_BCD) {
    IsoPackBcd((const char*)data, length, body);
  } else if (bytes > 0) {
    memcpy(body, data, (size_t)bytes);
  }
  return def->prefix + bytes;
}

int IsoDecodeField(const unsigned char* in, int room, int fieldNo, IsoFieldView* out) {
  const IsoFieldDef* def = IsoFieldInfo(fieldNo);
  if (def == nullptr || def->max > ISO_MAX_VAR_LENGTH) return ISO_ERR_FIELD;
  // A local cursor does the bounds checks, so the caller's position does not move on failure. out
  // is filled only on success, and its data points into the input without a copy.
  IsoCursor cur;
  IsoCursorInit(&cur, in, room);
  int length = def->max;
  if (def->prefix > 0) {
    const unsigned char* p = IsoCursorTake(&cur, def->prefix);
    if (p == nullptr) return cur.error;
    length = IsoGetPrefix(p, def->prefix);
    if (length < 0) return length;
    if (length > def->max) return ISO_ERR_TOO_LONG;
  }
  int bytes = IsoWireBytes(def->format, length);
  const unsigned char* data = IsoCursorTake(&cur, bytes);
  if (cur.error) return cur.error;
  out->data = data;
  out->prefixBytes = def->prefix;
  out->length = length;
  out->dataBytes = bytes;
  return def->prefix + bytes;
}

void IsoCursorInit(IsoCursor* cur, const unsigned char* data, int size) {
  cur->pos = data;
  cur->left = size < 0 ? 0 : size;
  // A negative size becomes an error at once, so later takes fail without reading.
  cur->error = size < 0 ? ISO_ERR_SHORT : 0;
}

const unsigned char* IsoCursorTake(IsoCursor* cur, int n) {
  // The first error sticks: later calls return null and leave pos where it was, which lets a loop
  // test the error once per round.
  if (cur->error) return nullptr;
  if (n < 0 || n > cur->left) {
    cur->error = ISO_ERR_SHORT;
    return nullptr;
  }
  const unsigned char* p = cur->pos;
  cur->pos += n;
  cur->left -= n;
  return p;
}

bool IsoCursorField(IsoCursor* cur, int fieldNo, IsoFieldView* out) {
  if (cur->error) return false;
  int used = IsoDecodeField(cur->pos, cur->left, fieldNo, out);
  if (used < 0) {
    // pos stays at the start of the failed field; IsoMaskFrame relies on this.
    cur->error = used;
    return false;
  }
  cur->pos += used;
  cur->left -= used;
  return true;
}
