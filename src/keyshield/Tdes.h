// Two-key triple DES (keying option 2) over the common single-DES core: one block, and two
// blocks in electronic code book. Keys are 16 bytes (K1 = bytes 0-7, K2 = 8-15), parity ignored.
#pragma once

#include "Wipe.h"

// out = E(K1, D(K2, E(K1, in))). The input block is scratch: it holds an intermediate value
// afterwards. in may equal out.
void TdesEncryptBlock(const unsigned char* key, unsigned char* in, unsigned char* out);
// out = D(K1, E(K2, D(K1, in))); in is scratch as above.
void TdesDecryptBlock(const unsigned char* key, unsigned char* in, unsigned char* out);

// The block operation on bytes 0-7 and 8-15 of in, each on its own; in is left unchanged.
void TdesEncryptTwoBlocks(const unsigned char* key, const unsigned char* in, unsigned char* out);
void TdesDecryptTwoBlocks(const unsigned char* key, const unsigned char* in, unsigned char* out);

