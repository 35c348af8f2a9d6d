// The general 128-field packer: its format table, field access, pack, unpack and dump.
#include "IsoPack128.h"

#include <stdio.h>
#include <string.h>

namespace {

// Row shorthands for gsIso128Defs: m is the maximum in digits, bits or bytes and lt the number of
// length bytes. Fixed digit fields are right-aligned and variable ones left-aligned, so the
// padding half-byte of an odd count lands on opposite sides.
#define N(m) {m, ISO128_BCD_RIGHT, 0, {0, 0}}
#define NV(m, lt) {m, ISO128_BCD_LEFT, lt, {0, 0}}
#define XN(m) {m, ISO128_SIGN | ISO128_BCD_RIGHT, 0, {0, 0}}
#define A(m) {m, 0, 0, {0, 0}}
#define AV(m, lt) {m, 0, lt, {0, 0}}
#define B(m) {m, ISO128_BINARY, 0, {0, 0}}

// Indexed by field number and ending at 64, so Iso128Dump has to build a name itself for higher
// fields instead of reading past the array.
const char* const kNames[65] = {
    "000MSG_ID", "001BIT_MAP", "002PAN", "003PROC_CODE", "004AMOUNT", "005SETTLE_AMT", "006BILL_AMT",
    "007TRANS_TIME", "008BILL_FEE", "009SETTLE_RATE", "010BILL_RATE", "011STAN", "012LOCAL_TIME",
    "013LOCAL_DATE", "014EXPIRY", "015SETTLE_DATE", "016CONV_DATE", "017CAPTURE_DATE", "018MCHT_TYPE",
    "019ACQ_COUNTRY", "020PAN_COUNTRY", "021FWD_COUNTRY", "022ENTRY_MODE", "023CARD_SEQ", "024NII",
    "025COND_CODE", "026PIN_CAPTURE", "027AUTH_LEN", "028TRANS_FEE", "029SETTLE_FEE", "030TRANS_PROC_FEE",
    "031SETTLE_PROC_FEE", "032ACQ_INST", "033FWD_INST", "034PAN_EXT", "035TRACK2", "036TRACK3", "037RRN",
    "038AUTH_ID", "039RESP_CODE", "040SERVICE_CODE", "041TERM_ID", "042MCHT_ID", "043ACCEPTOR",
    "044ADD_RESP", "045TRACK1", "046ADD_DATA_ISO", "047ADD_DATA_NAT", "048ADD_DATA_PRIV", "049CURRENCY",
    "050SETTLE_CURRENCY", "051BILL_CURRENCY", "052PIN_DATA", "053SECURITY", "054ADD_AMOUNTS",
    "055RESERVED_ISO", "056RESERVED_ISO", "057RESERVED_NAT", "058RESERVED_NAT", "059RESERVED_NAT",
    "060RESERVED_PRIV", "061RESERVED_PRIV", "062RESERVED_PRIV", "063RESERVED_PRIV", "064MAC"};

bool Hidden(int no) { return no == 2 || no == 35 || no == 36 || no == 52; }

bool IsNumeric(const Iso128Def& d) { return (d.flags & (ISO128_BCD_LEFT | ISO128_BCD_RIGHT)) != 0; }

// '=' and 'D' give the same half-byte, so a packed '=' comes back from Iso128UnpackBcd as 'D'. Any
// other character turns into 0 without an error.
int Nibble(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c == '=') return 0xD;  // the track separator
  return 0;
}

// Writes count as 2 * bytes zero-padded decimal digits and packs them: 37 in one byte is 0x37, 104
// in two is 0x01 0x04. The buffer has room for at most two prefix bytes.
void PutPrefix(int count, int bytes, unsigned char* out) {
  char digits[5];
  snprintf(digits, sizeof digits, "%0*d", 2 * bytes, count);
  Iso128PackBcd(digits, 2 * bytes, out, false);
}

// Each byte adds two decimal digits: 0x01 0x04 gives 1 * 100 + 4 = 104. A half-byte above 9 gives
// -1, which TakeField rejects with its units < 0 test.
int GetPrefix(const unsigned char* in, int bytes) {
  int v = 0;
  for (int i = 0; i < bytes; ++i) {
    int hi = in[i] >> 4, lo = in[i] & 15;
    if (hi > 9 || lo > 9) return -1;
    v = v * 100 + hi * 10 + lo;
  }
  return v;
}

// The loop stops at 127 because field 128 alone does not call for a second bitmap; Iso128Pack then
// sends it under bit 64.
bool SecondaryNeeded(const Iso128Msg* msg) {
  for (int no = 65; no <= 127; ++no)
    if (msg->slot[no].present) return true;
  return false;
}

// Appends one field at out[*pos]; false when it does not fit or breaks its format.
bool PutField(const Iso128Msg* msg, int no, unsigned char* out, int cap, int* pos) {
  const Iso128Def& d = gsIso128Defs[no];
  const Iso128Slot& s = msg->slot[no];
  const unsigned char* v = msg->data + s.offset;
  int len = s.length;
  if (d.flags & ISO128_BINARY) {
    int bytes = d.max / 8;
    if (len != bytes || *pos + bytes > cap) return false;
    memcpy(out + *pos, v, (size_t)bytes);
    *pos += bytes;
    return true;
  }
  // The sign is one leading character that d.max does not count. Field 28 holds 9 bytes in data
  // and packs to 1 + 8 / 2 = 5.
  int sign = (d.flags & ISO128_SIGN) ? 1 : 0;
  int units = len - sign;  // digits or bytes
  // A fixed field must have exactly its maximum here, which Iso128SetField ensures by padding; a
  // variable one may be shorter, even empty.
  if (units < 0 || units > d.max || (d.lenType == 0 && units != d.max)) return false;
  int dataBytes = sign + (IsNumeric(d) ? (units + 1) / 2 : units);
  // Prefix, sign and data are checked together before the first write, so a refused field leaves
  // out and *pos untouched.
  if (*pos + d.lenType + dataBytes > cap) return false;
  if (d.lenType) {
    PutPrefix(units, d.lenType, out + *pos);
    *pos += d.lenType;
  }
  // This already moves *pos past the sign, which is why the final step adds only dataBytes - sign.
  if (sign) out[(*pos)++] = v[0];
  if (IsNumeric(d)) {
    Iso128PackBcd((const char*)v + sign, units, out + *pos, (d.flags & ISO128_BCD_LEFT) != 0);
  } else {
    memcpy(out + *pos, v + sign, (size_t)units);
  }
  *pos += dataBytes - sign;
  return true;
}

// Takes one field from in[*pos] into msg; false when it breaks its format or the data area.
bool TakeField(Iso128Msg* msg, int no, const unsigned char* in, int len, int* pos) {
  const Iso128Def& d = gsIso128Defs[no];
  int units = d.max;
  if (d.lenType) {
    if (*pos + d.lenType > len) return false;
    units = GetPrefix(in + *pos, d.lenType);
    // The received length is bounded here, before any size is computed from it.
    if (units < 0 || units > d.max) return false;
    *pos += d.lenType;
  }
  int sign = (d.flags & ISO128_SIGN) ? 1 : 0;
  int wire, stored;
  if (d.flags & ISO128_BINARY) {
    wire = stored = d.max / 8;
  } else if (IsNumeric(d)) {
    // wire counts bytes in the message and stored counts characters in data: a 19-digit field 2
    // takes 10 bytes after its prefix and 19 in data.
    wire = sign + (units + 1) / 2;
    stored = sign + units;
  } else {
    wire = stored = units;
  }
  // Both ends are checked before copying: the source must lie within the message and the unpacked
  // value within the shared data area.
  if (*pos + wire > len || msg->used + stored > ISO128_DATA) return false;
  unsigned char* dst = msg->data + msg->used;
  if (IsNumeric(d) && !(d.flags & ISO128_BINARY)) {
    if (sign) dst[0] = in[*pos];
    Iso128UnpackBcd(in + *pos + sign, units, (char*)dst + sign, (d.flags & ISO128_BCD_LEFT) != 0);
  } else {
    memcpy(dst, in + *pos, (size_t)wire);
  }
  // The slot records the offset before used grows, so values lie one after the other in the order
  // they were taken.
  msg->slot[no] = {1, msg->used, stored};
  msg->used += stored;
  *pos += wire;
  return true;
}

}  // namespace

// The row position is the field number, so a row must not be inserted or dropped. The loops over
// fields start at 2, so row 1, the bitmap, only keeps the numbering straight.
const Iso128Def gsIso128Defs[ISO128_FIELDS + 1] = {
    {0, 0, 0, {0, 0}},  // 0: the message type, not a field
    B(64),      NV(19, 1), N(6),      N(12),     N(12),     N(12),     N(10),     N(8),      // 1-8
    N(8),       N(8),      N(6),      N(6),      N(4),      N(4),      N(4),      N(4),      // 9-16
    N(4),       N(4),      N(3),      N(3),      N(3),      N(3),      N(3),      N(3),      // 17-24
    N(2),       N(2),      N(1),      XN(8),     XN(8),     XN(8),     XN(8),     NV(11, 1), // 25-32
    NV(11, 1),  AV(28, 1), NV(37, 1), NV(104, 2), A(12),    A(6),      A(2),      A(3),      // 33-40
    A(8),       A(15),     A(40),     AV(25, 1), AV(76, 1), AV(999, 2), AV(999, 2), AV(999, 2),  // 41-48
    A(3),       A(3),      A(3),      B(64),     N(16),     AV(120, 2), AV(999, 2), AV(999, 2),  // 49-56
    AV(999, 2), AV(999, 2), AV(999, 2), AV(999, 2), AV(999, 2), AV(999, 2), AV(999, 2), B(64),  // 57-64
    B(64),      N(1),      N(2),      N(3),      N(3),      N(3),      N(4),      N(4),      // 65-72
    N(6),       N(10),     N(10),     N(10),     N(10),     N(10),     N(10),     N(10),     // 73-80
    N(10),      N(12),     N(12),     N(12),     N(12),     N(16),     N(16),     N(16),     // 81-88
    N(16),      N(42),     A(1),      A(2),      A(5),      A(7),      A(42),     B(64),     // 89-96
    XN(16),     A(25),     NV(11, 1), NV(11, 1), AV(17, 1), AV(28, 1), AV(28, 1), AV(100, 2),  // 97-104
    AV(999, 2), AV(999, 2), AV(999, 2), AV(999, 2), AV(999, 2), AV(999, 2), AV(999, 2), AV(999, 2),  // 105-112
    AV(999, 2), AV(999, 2), AV(999, 2), AV(999, 2), AV(999, 2), AV(999, 2), AV(999, 2), AV(999, 2),  // 113-120
    AV(999, 2), AV(999, 2), AV(999, 2), AV(999, 2), AV(999, 2), AV(999, 2), AV(999, 2), B(64),   // 121-128
};

void Iso128PackBcd(const char* digits, int n, unsigned char* out, bool leftAligned) {
  int bytes = (n + 1) / 2;
  // With n = 3 and right alignment "021" shifts by one half-byte and packs as 00 21; left-aligned
  // it packs as 02 10.
  int pad = (!leftAligned && (n % 2)) ? 1 : 0;  // a leading 0 half-byte
  // The half-bytes are ORed in below, so the output must start at zero; this also supplies the
  // padding.
  memset(out, 0, (size_t)bytes);
  for (int i = 0; i < n; ++i) {
    int at = i + pad;
    out[at / 2] |= (unsigned char)(at % 2 ? Nibble(digits[i]) : Nibble(digits[i]) << 4);
  }
}

// Must be given the same n and alignment as the packing, or the digits shift by a half-byte. No
// terminator is written.
void Iso128UnpackBcd(const unsigned char* in, int n, char* out, bool leftAligned) {
  static const char kHex[] = "0123456789ABCDEF";
  int pad = (!leftAligned && (n % 2)) ? 1 : 0;
  for (int i = 0; i < n; ++i) {
    int at = i + pad;
    out[i] = kHex[at % 2 ? in[at / 2] & 15 : in[at / 2] >> 4];
  }
}

void Iso128Clear(Iso128Msg* msg) { memset(msg, 0, sizeof *msg); }

int Iso128SetField(Iso128Msg* msg, int no, const char* value, int len) {
  if (no < 2 || no > ISO128_FIELDS || value == nullptr || len < 0) return -1;
  const Iso128Def& d = gsIso128Defs[no];
  // The value is built here first, so msg stays unchanged when the data area has no room for it.
  unsigned char v[ISO128_DATA];
  int n;
  if (d.flags & ISO128_BINARY) {
    n = d.max / 8;
    // A short binary value is filled with zero bytes on the right and a long one is cut to d.max /
    // 8 bytes.
    memset(v, 0, (size_t)n);
    memcpy(v, value, (size_t)(len < n ? len : n));
  } else {
    int sign = (d.flags & ISO128_SIGN) ? 1 : 0;
    int limit = d.max + sign;
    // Several fields allow 999 bytes, more than the buffer v and the whole data area hold, so the
    // limit drops to 500.
    if (limit > ISO128_DATA) limit = ISO128_DATA;
    int take = len < limit ? len : limit;
    // Only a short value of a fixed field is padded: "1250" for field 4 has take 4 and limit 12
    // and becomes "000000001250".
    if (d.lenType == 0 && take < limit) {
      n = limit;
      if (IsNumeric(d)) {  // '0' on the left
        memset(v, '0', (size_t)n);
        memcpy(v + n - take, value, (size_t)take);
      } else {  // blanks on the right
        memset(v, ' ', (size_t)n);
        memcpy(v, value, (size_t)take);
      }
    } else {
      n = take;
      memcpy(v, value, (size_t)n);
    }
  }
  // A value set again takes new room; the old one stays unused in the area.
  if (msg->used + n > ISO128_DATA) return -1;
  memcpy(msg->data + msg->used, v, (size_t)n);
  msg->slot[no] = {1, msg->used, n};
  msg->used += n;
  return 0;
}

int Iso128GetField(const Iso128Msg* msg, int no, char* out, int cap) {
  if (no < 2 || no > ISO128_FIELDS || !msg->slot[no].present || out == nullptr || cap <= 0) return -1;
  const Iso128Slot& s = msg->slot[no];
  // One byte is kept for the terminator. The full length is still returned, so a result of cap or
  // more tells the caller that the value was cut.
  int n = s.length < cap - 1 ? s.length : cap - 1;
  memcpy(out, msg->data + s.offset, (size_t)n);
  out[n] = '\0';
  return s.length;
}

int Iso128Pack(const Iso128Msg* msg, unsigned char* out, int cap) {
  bool secondary = SecondaryNeeded(msg);
  // Without a secondary bitmap fields 64 and 128 would both need bit 64, so a message holding both
  // is refused.
  if (!secondary && msg->slot[64].present && msg->slot[128].present) return -1;
  int bitmapBytes = secondary ? 16 : 8;
  if (cap < 2 + bitmapBytes) return -1;
  Iso128PackBcd(msg->mti, 4, out, false);
  unsigned char* bitmap = out + 2;
  memset(bitmap, 0, (size_t)bitmapBytes);
  if (secondary) bitmap[0] |= 0x80;
  int pos = 2 + bitmapBytes;
  // The first pass only sets bits, for example field 35 as 0x20 in byte 4; the data follows in a
  // second pass.
  for (int no = 2; no <= ISO128_FIELDS; ++no) {
    if (!msg->slot[no].present) continue;
    int bit = (!secondary && no == 128) ? 64 : no;
    bitmap[(bit - 1) / 8] |= (unsigned char)(0x80 >> ((bit - 1) % 8));
  }
  // Fields are written in bit order, the order in which Iso128Unpack reads them. Bit 1 is skipped
  // because it only announces the secondary bitmap.
  for (int bit = 2; bit <= bitmapBytes * 8; ++bit) {
    if (!(bitmap[(bit - 1) / 8] & (0x80 >> ((bit - 1) % 8)))) continue;
    // Undoes the mapping above: bit 64 with no field 64 present stands for field 128.
    int no = (!secondary && bit == 64 && !msg->slot[64].present) ? 128 : bit;
    if (!PutField(msg, no, out, cap, &pos)) return -1;
  }
  return pos;
}

int Iso128Unpack(Iso128Msg* msg, const unsigned char* in, int len) {
  // Clearing comes before the checks, so msg loses its old content even when the input is refused.
  Iso128Clear(msg);
  // Ten bytes are the least possible: two of message type and eight of primary bitmap.
  if (in == nullptr || len < 10) return -1;
  Iso128UnpackBcd(in, 4, msg->mti, false);
  const unsigned char* bitmap = in + 2;
  bool secondary = (bitmap[0] & 0x80) != 0;
  int bitmapBytes = secondary ? 16 : 8;
  if (len < 2 + bitmapBytes) return -1;
  int pos = 2 + bitmapBytes;
  // Bit 64 is stored as field 64 here, even if the packing side held the value as field 128. A
  // failure part way leaves the earlier fields in msg.
  for (int no = 2; no <= bitmapBytes * 8; ++no) {
    if (!(bitmap[(no - 1) / 8] & (0x80 >> ((no - 1) % 8)))) continue;
    if (!TakeField(msg, no, in, len, &pos)) return -1;
  }
  return 0;
}

int Iso128Dump(const Iso128Msg* msg, const char* path) {
  FILE* f = fopen(path, "a");
  if (f == nullptr) return -1;
  // mti has four characters and no terminator, hence the %.4s.
  fprintf(f, "Field %3d[%02d]:%s %.4s\n", 0, 4, kNames[0], msg->mti);
  for (int no = 2; no <= ISO128_FIELDS; ++no) {
    const Iso128Slot& s = msg->slot[no];
    if (!s.present) continue;
    // Sized for two hexadecimal digits per data byte plus the terminator.
    char value[2 * ISO128_DATA + 1];
    const unsigned char* v = msg->data + s.offset;
    int n = 0;
    for (int i = 0; i < s.length && n + 2 < (int)sizeof value; ++i) {
      if (gsIso128Defs[no].flags & ISO128_BINARY) {
        n += snprintf(value + n, sizeof value - (size_t)n, "%02X", v[i]);
      } else {
        value[n++] = (v[i] >= 0x20 && v[i] < 0x7F) ? (char)v[i] : '.';
      }
    }
    value[n] = '\0';
    // Stars replace the text after formatting, so the length of a hidden value still shows.
    if (Hidden(no)) memset(value, '*', (size_t)n);
    char name[24];
    snprintf(name, sizeof name, "%s", no <= 64 ? kNames[no] : "");
    if (no > 64) snprintf(name, sizeof name, "%03dFIELD", no);
    fprintf(f, "Field %3d[%02d]:%s %s\n", no, s.length, name, value);
  }
  // Buffered text may reach the file only at fclose, so its result decides the return value.
  return fclose(f) == 0 ? 0 : -1;
}
