// Single DES on one 8-byte block (parity bits ignored, no chaining, no filling) and its
// hex-text wrappers, shared by the operator file and the PIN-pad library.
#pragma once
#include <stdint.h>

// Key-first cores. Modules whose block routines take the key first wrap these, so the two
// argument orders never meet under one name.
void DesCoreEncrypt(const unsigned char* key, const unsigned char* data, unsigned char* out);
void DesCoreDecrypt(const unsigned char* key, const unsigned char* data, unsigned char* out);

// This library's order: data, key, out (8 bytes each; out may be data).
void DesEncryptBlock(const unsigned char* data, const unsigned char* key, unsigned char* out);
void DesDecryptBlock(const unsigned char* data, const unsigned char* key, unsigned char* out);

// The first 16 characters of dataHex (either case; a missing or non-hex character packs as 0)
// under the 16-digit keyHex; writes 16 upper-case digits into outHex and no terminator.
// true, or false only for a null argument.
bool DesEncryptHex(const char* dataHex, const char* keyHex, char* outHex);
bool DesDecryptHex(const char* dataHex, const char* keyHex, char* outHex);

// Building blocks of the block routines. Bit 1 of a value is its most significant used bit.
enum DesTable { DES_IP, DES_FP, DES_E, DES_P, DES_PC1, DES_PC2 };
// Output bit i is input bit table[i] of the table's input width; outWidth (at most the
// table's length) output bits are made. 0 for an unknown table.
uint64_t DesPermute(uint64_t in, int table, int outWidth);
uint32_t DesSBoxes(uint64_t in48);                       // the eight S-boxes, 48 to 32 bits
uint32_t DesRoundF(uint32_t right, uint64_t roundKey48);  // E, key mix, S-boxes, P
