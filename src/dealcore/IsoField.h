// The 64 data fields of the host messages as a table of descriptors, the three small routines
// they combine (length prefix, encoding, BCD padding), and the field encoder and decoder.
#pragma once

enum IsoFormat {
  ISO_BIN = 1,  // raw bytes; lengths count bits
  ISO_BCD = 2,  // digits packed two per byte; lengths count digits
  ISO_ASC = 3   // bytes as they are; lengths count bytes
};

// Failures of the encoder, the decoder and the cursor (all negative).
enum IsoError {
  ISO_ERR_SHORT = -1,     // the data runs past the room left
  ISO_ERR_PREFIX = -2,    // a length prefix with a nibble above 9
  ISO_ERR_TOO_LONG = -3,  // a length above the field's maximum
  ISO_ERR_FIELD = -4,     // no such field, or a descriptor the codec cannot handle
  ISO_ERR_LENGTH = -5     // a length the caller gave that the field cannot take
};

struct IsoFieldDef {
  unsigned char format;  // IsoFormat
  unsigned char prefix;  // length prefix bytes: 0 fixed, 1 or 2
  short max;             // digits, bits or bytes as the format counts
};

enum { ISO_FIELD_COUNT = 64, ISO_MAX_VAR_LENGTH = 4000 };

// The descriptor of field 1 to 64, or null.
const IsoFieldDef* IsoFieldInfo(int fieldNo);

// Bytes on the wire for length units of a format: BCD (digits + 1) / 2, binary bits / 8.
int IsoWireBytes(int format, int length);

// Length prefix: the decimal count as 2 or 4 digits, packed. Put gives the bytes written or
// ISO_ERR_LENGTH when the count does not fit; Get gives the count or ISO_ERR_PREFIX.
int IsoPutPrefix(int count, int prefixBytes, unsigned char* out);
int IsoGetPrefix(const unsigned char* in, int prefixBytes);

// BCD encoding: n digit characters into (n + 1) / 2 bytes, first digit in the high half. A
// digit character above '9' packs as its hexadecimal value ('=' as D), a character below '0'
// or any other character as 0. The padding of an odd count is IsoPadBcd's trailing 0 half.
void IsoPackBcd(const char* digits, int n, unsigned char* out);
void IsoPadBcd(int n, unsigned char* out);
// n upper-case hexadecimal digits from the packed bytes (no terminator).
void IsoUnpackBcd(const unsigned char* in, int n, char* out);

// Appends one field at out: the prefix, then the data. data holds length digit characters
// (BCD), length bytes (ASCII) or length / 8 raw bytes (binary); a fixed field takes exactly its
// maximum. Returns the bytes written or an IsoError.
int IsoEncodeField(int fieldNo, const void* data, int length, unsigned char* out, int room);

// A decoded field: its data bytes on the wire, the prefix size and the decoded length.
struct IsoFieldView {
  const unsigned char* data;
  int prefixBytes;
  int length;     // digits, bytes or bits, as the format counts
  int dataBytes;  // bytes of data after the prefix
};
// Reads one field at in; returns the bytes consumed or an IsoError. Never reads past room.
int IsoDecodeField(const unsigned char* in, int room, int fieldNo, IsoFieldView* out);

// A decoding cursor over received bytes. The first failure sticks: every later read returns
// nothing, and the caller checks error once.
struct IsoCursor {
  const unsigned char* pos;
  int left;
  int error;  // 0, or the first IsoError
};
void IsoCursorInit(IsoCursor* cur, const unsigned char* data, int size);
// n bytes, or null (and the error set) when fewer are left or an error already stands.
const unsigned char* IsoCursorTake(IsoCursor* cur, int n);
// The next field through IsoDecodeField; false when it fails or an error already stands.
bool IsoCursorField(IsoCursor* cur, int fieldNo, IsoFieldView* out);
