// Single DES after the published standard's tables: permutations, key schedule, S-boxes, and
// the hex-text forms. Bits are kept in 64-bit integers, most significant bit first.
#include "Des.h"

#include <string.h>

#include "Convert.h"
#include "Wipe.h"

namespace {

// Encrypts or decrypts one 8-byte block, the direction being only the order in which Crypt takes
// its round keys. The block functions, in either argument order, and the hex pair all end in
// Crypt; the hex pair first turns its text into blocks through CryptHex and HexBlock. Crypt loads
// key and block into integers, rearranges them with DesPermute, runs the rounds through DesRoundF
// and stores the result. The tables are constant and nothing is kept between calls, so each call
// derives its round keys afresh.
const uint8_t kIP[64] = {58, 50, 42, 34, 26, 18, 10, 2,  60, 52, 44, 36, 28, 20, 12, 4,
                         62, 54, 46, 38, 30, 22, 14, 6,  64, 56, 48, 40, 32, 24, 16, 8,
                         57, 49, 41, 33, 25, 17, 9,  1,  59, 51, 43, 35, 27, 19, 11, 3,
                         61, 53, 45, 37, 29, 21, 13, 5,  63, 55, 47, 39, 31, 23, 15, 7};

// The inverse of kIP: kIP brings bit 58 to place 1, and entry 58 here is 1, which takes it back.
// Decryption depends on the two cancelling out.
const uint8_t kFP[64] = {40, 8, 48, 16, 56, 24, 64, 32, 39, 7, 47, 15, 55, 23, 63, 31,
                         38, 6, 46, 14, 54, 22, 62, 30, 37, 5, 45, 13, 53, 21, 61, 29,
                         36, 4, 44, 12, 52, 20, 60, 28, 35, 3, 43, 11, 51, 19, 59, 27,
                         34, 2, 42, 10, 50, 18, 58, 26, 33, 1, 41, 9,  49, 17, 57, 25};

// Widens 32 bits to eight groups of six, each sharing its edge bits with its neighbours; the row
// wraps round, so it starts with bit 32 and ends with bit 1.
const uint8_t kE[48] = {32, 1,  2,  3,  4,  5,  4,  5,  6,  7,  8,  9,  8,  9,  10, 11,
                        12, 13, 12, 13, 14, 15, 16, 17, 16, 17, 18, 19, 20, 21, 20, 21,
                        22, 23, 24, 25, 24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1};

const uint8_t kP[32] = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
                        2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};

// Bits 8, 16 and so on to 64 do not appear, which is how the parity bits drop out. The first 28
// entries form half c, the rest half d.
const uint8_t kPC1[56] = {57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18,
                          10, 2,  59, 51, 43, 35, 27, 19, 11, 3,  60, 52, 44, 36,
                          63, 55, 47, 39, 31, 23, 15, 7,  62, 54, 46, 38, 30, 22,
                          14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};

// The first 24 entries pick from c (bits 1-28) and the last 24 from d (bits 29-56), so Crypt must
// join the halves with c on top.
const uint8_t kPC2[48] = {14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10,
                          23, 19, 12, 4,  26, 8,  16, 7,  27, 20, 13, 2,
                          41, 52, 31, 37, 47, 55, 30, 40, 51, 45, 33, 48,
                          44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};

// Each box is four rows of sixteen values laid end to end, indexed as row * 16 + column.
const uint8_t kS[8][64] = {
    {14, 4,  13, 1, 2,  15, 11, 8,  3,  10, 6,  12, 5,  9,  0, 7,  0, 15, 7,  4,  14, 2,
     13, 1,  10, 6, 12, 11, 9,  5,  3,  8,  4,  1,  14, 8,  13, 6, 2,  11, 15, 12, 9,  7,
     3,  10, 5,  0, 15, 12, 8,  2,  4,  9,  1,  7,  5,  11, 3,  14, 10, 0,  6,  13},
    {15, 1,  8,  14, 6,  11, 3, 4,  9,  7,  2,  13, 12, 0,  5, 10, 3,  13, 4,  7, 15, 2,
     8,  14, 12, 0,  1,  10, 6, 9,  11, 5,  0,  14, 7,  11, 10, 4,  13, 1,  5,  8, 12, 6,
     9,  3,  2,  15, 13, 8,  10, 1, 3,  15, 4,  2,  11, 6,  7,  12, 0,  5,  14, 9},
    {10, 0,  9,  14, 6,  3, 15, 5,  1,  13, 12, 7,  11, 4, 2,  8,  13, 7,  0,  9, 3, 4,
     6,  10, 2,  8,  5,  14, 12, 11, 15, 1,  13, 6,  4,  9, 8,  15, 3,  0,  11, 1, 2, 12,
     5,  10, 14, 7,  1,  10, 13, 0,  6,  9,  8,  7,  4,  15, 14, 3,  11, 5,  2,  12},
    {7,  13, 14, 3,  0, 6,  9,  10, 1,  2,  8, 5,  11, 12, 4,  15, 13, 8,  11, 5, 6,  15,
     0,  3,  4,  7,  2, 12, 1,  10, 14, 9,  10, 6, 9,  0,  12, 11, 7,  13, 15, 1, 3,  14,
     5,  2,  8,  4,  3, 15, 0,  6,  10, 1,  13, 8, 9,  4,  5,  11, 12, 7,  2,  14},
    {2,  12, 4,  1, 7,  10, 11, 6,  8,  5,  3, 15, 13, 0,  14, 9, 14, 11, 2,  12, 4,  7,
     13, 1,  5,  0, 15, 10, 3,  9,  8,  6,  4, 2,  1,  11, 10, 13, 7, 8,  15, 9,  12, 5,
     6,  3,  0,  14, 11, 8, 12, 7,  1,  14, 2, 13, 6,  15, 0,  9, 10, 4,  5,  3},
    {12, 1,  10, 15, 9,  2,  6,  8,  0,  13, 3,  4,  14, 7, 5,  11, 10, 15, 4,  2, 7,  12,
     9,  5,  6,  1,  13, 14, 0,  11, 3,  8,  9,  14, 15, 5, 2,  8,  12, 3,  7,  0, 4,  10,
     1,  13, 11, 6,  4,  3,  2,  12, 9,  5,  15, 10, 11, 14, 1, 7,  6,  0,  8,  13},
    {4,  11, 2,  14, 15, 0, 8,  13, 3,  12, 9,  7,  5,  10, 6,  1,  13, 0,  11, 7, 4,  9,
     1,  10, 14, 3,  5,  12, 2, 15, 8,  6,  1,  4,  11, 13, 12, 3,  7,  14, 10, 15, 6, 8,
     0,  5,  9,  2,  6,  11, 13, 8, 1,  4,  10, 7,  9,  5,  0,  15, 14, 2,  3,  12},
    {13, 2,  8,  4,  6, 15, 11, 1,  10, 9,  3,  14, 5,  0,  12, 7, 1,  15, 13, 8,  10, 3,
     7,  4,  12, 5, 6,  11, 0,  14, 9,  2,  7,  11, 4,  1,  9, 12, 14, 2,  0,  6,  10, 13,
     15, 3,  5,  8, 2,  1,  14, 7,  4,  10, 8,  13, 15, 12, 9, 0,  3,  5,  6,  11}};

// Map entries count from 1 at the most significant bit, so inWidth is needed to turn an entry into
// a shift.
struct Table {
  const uint8_t* map;
  int count;    // output bits
  int inWidth;  // input bits
};

// Indexed by enum DesTable, so the two must keep the same order.
const Table kTables[] = {
    {kIP, 64, 64}, {kFP, 64, 64}, {kE, 48, 32}, {kP, 32, 32}, {kPC1, 56, 64}, {kPC2, 48, 56},
};

// The shifts add up to 28, a full turn, so after sixteen rounds both halves are back where they
// started. Decryption relies on this to begin with the unshifted halves.
const uint8_t kShifts[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};

const uint32_t kMask28 = 0x0FFFFFFFu;

// The mask drops what moves past bit 27: 0x08000000 turned left by 1 gives 1.
uint32_t RotL28(uint32_t v, int n) { return ((v << n) | (v >> (28 - n))) & kMask28; }
uint32_t RotR28(uint32_t v, int n) { return ((v >> n) | (v << (28 - n))) & kMask28; }

// The first byte goes to the top, so that bit 1 in the tables is the high bit of byte 0.
uint64_t Load64(const unsigned char* p) {
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v = (v << 8) | p[i];
  return v;
}

void Store64(uint64_t v, unsigned char* p) {
  for (int i = 7; i >= 0; --i) {
    p[i] = (unsigned char)(v & 0xFF);
    v >>= 8;
  }
}

// Sixteen rounds. Encryption shifts the key halves left before each round key; decryption
// takes each round key first and then shifts right, so the keys come in reverse order.
void Crypt(const unsigned char* key, const unsigned char* data, unsigned char* out, bool decrypt) {
  uint64_t cd = DesPermute(Load64(key), DES_PC1, 56);
  uint32_t c = (uint32_t)(cd >> 28) & kMask28;
  uint32_t d = (uint32_t)cd & kMask28;
  uint64_t block = DesPermute(Load64(data), DES_IP, 64);
  uint32_t left = (uint32_t)(block >> 32);
  uint32_t right = (uint32_t)block;
  for (int round = 0; round < 16; ++round) {
    if (!decrypt) {
      c = RotL28(c, kShifts[round]);
      d = RotL28(d, kShifts[round]);
    }
    uint64_t k = DesPermute(((uint64_t)c << 28) | d, DES_PC2, 48);
    // The shifts are walked backwards: the unshifted halves gave the sixteenth encryption key, and
    // a right shift by kShifts[15] leads to the fifteenth.
    if (decrypt) {
      c = RotR28(c, kShifts[15 - round]);
      d = RotR28(d, kShifts[15 - round]);
    }
    // Only left is changed, by a value made from right, which passes on intact. The same step with
    // the same round key therefore undoes itself, and DesRoundF need not be reversible.
    uint32_t next = left ^ DesRoundF(right, k);
    left = right;
    right = next;
    WipeSecret(&k, sizeof k);
  }
  // The last exchange is undone: the final permutation takes right, then left.
  uint64_t pre = ((uint64_t)right << 32) | left;
  // Key and data were read in full before this store, so out may share the data buffer.
  Store64(DesPermute(pre, DES_FP, 64), out);
  WipeSecret(&cd, sizeof cd);
  WipeSecret(&c, sizeof c);
  WipeSecret(&d, sizeof d);
  WipeSecret(&block, sizeof block);
  WipeSecret(&left, sizeof left);
  WipeSecret(&right, sizeof right);
  WipeSecret(&pre, sizeof pre);
}

// The first 16 characters, stopping at the terminator; what is missing packs as 0.
void HexBlock(const char* hex, unsigned char* out) {
  char digits[16];
  // Short text stays at the left: "12AB" becomes 12 AB and six zero bytes.
  memset(digits, '0', sizeof digits);
  size_t n = strnlen(hex, sizeof digits);
  memcpy(digits, hex, n);
  HexToBytes(digits, out, 16);
  WipeSecret(digits, sizeof digits);
}

// A null argument leaves outHex untouched. The output is written only after both texts are read,
// so outHex may be one of the inputs.
bool CryptHex(const char* dataHex, const char* keyHex, char* outHex, bool decrypt) {
  if (!dataHex || !keyHex || !outHex) return false;
  unsigned char data[8], key[8], out[8];
  HexBlock(dataHex, data);
  HexBlock(keyHex, key);
  Crypt(key, data, out, decrypt);
  BytesToHex(out, outHex, 16);
  WipeSecret(data, sizeof data);
  WipeSecret(key, sizeof key);
  WipeSecret(out, sizeof out);
  return true;
}

}  // namespace

uint64_t DesPermute(uint64_t in, int table, int outWidth) {
  if (table < 0 || table >= (int)(sizeof kTables / sizeof kTables[0])) return 0;
  const Table& t = kTables[table];
  if (outWidth > t.count) outWidth = t.count;
  uint64_t out = 0;
  // DES_E starts with entry 32 of a 32-bit input, a shift of 0, so the lowest bit of the input
  // becomes the first output bit.
  for (int i = 0; i < outWidth; ++i) out = (out << 1) | ((in >> (t.inWidth - t.map[i])) & 1u);
  return out;
}

uint32_t DesSBoxes(uint64_t in48) {
  uint32_t out = 0;
  for (int box = 0; box < 8; ++box) {
    unsigned six = (unsigned)(in48 >> (42 - 6 * box)) & 0x3F;
    // The outer two bits choose the row and the inner four the column: 011011 is row 1, column 13,
    // and box 0 holds 5 there.
    unsigned row = ((six >> 4) & 2) | (six & 1);
    unsigned col = (six >> 1) & 0x0F;
    out = (out << 4) | kS[box][row * 16 + col];
  }
  return out;
}

uint32_t DesRoundF(uint32_t right, uint64_t roundKey48) {
  uint64_t mixed = DesPermute(right, DES_E, 48) ^ roundKey48;
  uint32_t s = DesSBoxes(mixed);
  uint32_t f = (uint32_t)DesPermute(s, DES_P, 32);
  // Together with right, this value would give the round key back, so it is wiped like the key.
  WipeSecret(&mixed, sizeof mixed);
  return f;
}

void DesCoreEncrypt(const unsigned char* key, const unsigned char* data, unsigned char* out) {
  Crypt(key, data, out, false);
}

void DesCoreDecrypt(const unsigned char* key, const unsigned char* data, unsigned char* out) {
  Crypt(key, data, out, true);
}

// Both orders use the same pointer types, so the compiler does not notice swapped arguments.
void DesEncryptBlock(const unsigned char* data, const unsigned char* key, unsigned char* out) {
  DesCoreEncrypt(key, data, out);
}

void DesDecryptBlock(const unsigned char* data, const unsigned char* key, unsigned char* out) {
  DesCoreDecrypt(key, data, out);
}

bool DesEncryptHex(const char* dataHex, const char* keyHex, char* outHex) {
  return CryptHex(dataHex, keyHex, outHex, false);
}

// Under the same key this restores what DesEncryptHex was given, as upper-case digits filled with
// zeros to 16.
bool DesDecryptHex(const char* dataHex, const char* keyHex, char* outHex) {
  return CryptHex(dataHex, keyHex, outHex, true);
}
