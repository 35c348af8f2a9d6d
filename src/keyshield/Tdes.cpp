// Two-key triple DES on the key-first single-DES core of the common library. Pure code: every
// scratch copy of a block or key half is wiped before the routine returns.
#include "Tdes.h"

#include <string.h>

#include "Des.h"

void TdesEncryptBlock(const unsigned char* key, unsigned char* in, unsigned char* out) {
  DesCoreEncrypt(key, in, out);
  DesCoreDecrypt(key + 8, out, in);
  DesCoreEncrypt(key, in, out);
}

void TdesDecryptBlock(const unsigned char* key, unsigned char* in, unsigned char* out) {
  DesCoreDecrypt(key, in, out);
  DesCoreEncrypt(key + 8, out, in);
  DesCoreDecrypt(key, in, out);
}

namespace {

void TwoBlocks(const unsigned char* key, const unsigned char* in, unsigned char* out,
               void (*block)(const unsigned char*, unsigned char*, unsigned char*)) {
  unsigned char scratch[8];
  for (int half = 0; half < 2; ++half) {
    memcpy(scratch, in + 8 * half, 8);
    block(key, scratch, out + 8 * half);
  }
  WipeSecret(scratch, sizeof scratch);
}

}  // namespace

void TdesEncryptTwoBlocks(const unsigned char* key, const unsigned char* in, unsigned char* out) {
  TwoBlocks(key, in, out, TdesEncryptBlock);
}

void TdesDecryptTwoBlocks(const unsigned char* key, const unsigned char* in, unsigned char* out) {
  TwoBlocks(key, in, out, TdesDecryptBlock);
}
