// A general ISO 8583 (1987) packer for 128 fields that nothing in the trade flow uses: a table of
// field formats, a message record with one shared data area, pack and unpack with a primary or a
// secondary bitmap, field access and a field dump. Pure code; every copy is bounded.
#pragma once
#include <stdint.h>

#pragma pack(push, 1)
// One field's format: 8 bytes a row.
struct Iso128Def {
  int32_t max;            // digits, bytes or bits
  unsigned char flags;    // ISO128_SIGN | ISO128_BCD_RIGHT | ISO128_BCD_LEFT | ISO128_BINARY; 0 ASCII
  unsigned char lenType;  // 0 fixed, 1 one BCD length byte, 2 two
  unsigned char spare[2];
};

struct Iso128Slot {
  int32_t present;
  int32_t offset;  // into data
  int32_t length;  // bytes of the value in data
};

enum { ISO128_FIELDS = 128, ISO128_DATA = 500 };

// A message under work (2,060 bytes): fields 1 to 128 (slot 0 unused), their values one after the
// other in the shared data area, the message type.
struct Iso128Msg {
  Iso128Slot slot[ISO128_FIELDS + 1];
  unsigned char data[ISO128_DATA];
  int32_t used;  // bytes of data taken
  char mti[4];
  char reserved[4];
};
#pragma pack(pop)
static_assert(sizeof(Iso128Def) == 8, "field format row");
static_assert(sizeof(Iso128Msg) == 2060, "message record");

enum { ISO128_SIGN = 1, ISO128_BCD_RIGHT = 2, ISO128_BCD_LEFT = 4, ISO128_BINARY = 8 };

extern const Iso128Def gsIso128Defs[ISO128_FIELDS + 1];

// Hexadecimal digit text to packed bytes, (n + 1) / 2 of them; an odd count is padded with a 0
// half-byte on the left (right-aligned) or the right (left-aligned). Unpack gives upper case.
void Iso128PackBcd(const char* digits, int n, unsigned char* out, bool leftAligned);
void Iso128UnpackBcd(const unsigned char* in, int n, char* out, bool leftAligned);

void Iso128Clear(Iso128Msg* msg);
// Sets field no (2 to 128) from value (len characters): a fixed numeric field is padded with
// '0' on the left, a fixed text with blanks on the right, anything cut to its maximum. 0, or -1
// for a field without a format or no room left in the data area.
int Iso128SetField(Iso128Msg* msg, int no, const char* value, int len);
// The value of field no into out (cap bytes, terminated): its length, or -1 when absent.
int Iso128GetField(const Iso128Msg* msg, int no, char* out, int cap);

// Packs msg (message type, bitmap, fields) into out: the bytes written, or -1 when it does not
// fit cap or a value does not fit its format. A secondary bitmap goes in when any of fields 65 to
// 127 is present; otherwise field 128 is written as field 64, the MAC of a primary-only message.
int Iso128Pack(const Iso128Msg* msg, unsigned char* out, int cap);
// Splits a packed message into msg: 0, or -1 when a length is above its maximum, a field runs
// past the message or the values need more than the data area's 500 bytes.
int Iso128Unpack(Iso128Msg* msg, const unsigned char* in, int len);

// Writes each present field as "Field %3d[%02d]:%s\n" (number, length, name and value) into the
// text file path, card number, tracks and PIN block starred. 0, or -1 when the file cannot be
// written.
int Iso128Dump(const Iso128Msg* msg, const char* path);
