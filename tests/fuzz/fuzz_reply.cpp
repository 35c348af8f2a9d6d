// libFuzzer target: the reply parser and the field decoder on arbitrary bytes. The first byte
// picks the trade type and key scheme the reply is parsed for; the rest is the reply. After
// every parse each stored length must lie within its member.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "EngineGlobals.h"
#include "IsoCodec.h"
#include "IsoField.h"

namespace {

// A stand-in for keyshield's MAC: a fold of the input, so matching and mismatching MACs both occur.
int FakeMac(int len, unsigned char* msg, unsigned char* mac, int) {
  unsigned char acc[8] = {0};
  for (int i = 0; i < len; ++i) acc[i % 8] ^= msg[i];
  static const char hex[] = "0123456789ABCDEF";
  for (int i = 0; i < 4; ++i) {
    mac[2 * i] = (unsigned char)hex[acc[i] >> 4];
    mac[2 * i + 1] = (unsigned char)hex[acc[i] & 15];
  }
  return 0;
}

void Check(bool ok) {
  if (!ok) abort();
}

void CheckLen(int32_t len, size_t width) { Check(len >= 0 && (size_t)len <= width); }

const int kTypes[] = {0, 3, 28, 32, 10, 4, 35, 2};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  memset(&gsInData, 0, sizeof gsInData);
  memset(&gsTerm, 0, sizeof gsTerm);
  memcpy(gsTerm.sbatchno, "000001", 6);
  gsInData.tratype = kTypes[data[0] % 8];
  gsTerm.encrypt_method = (data[0] & 0x80) ? 6 : 0;
  gsLibs.SoftCalMac = (data[0] & 0x40) ? FakeMac : nullptr;

  // The reply in a buffer of exactly its size, so any read past it is caught.
  size_t n = size - 1;
  uint8_t* reply = (uint8_t*)malloc(n ? n : 1);
  memcpy(reply, data + 1, n);
  int rc = ISO8583_FreeFrameN(reply, (int)n);
  Check(rc == ISO_PARSED || rc == ISO_UNPARSABLE);
  CheckLen(dynData.lenF002, sizeof dynData.resF002);
  CheckLen(dynData.lenF032, sizeof dynData.resF032);
  CheckLen(dynData.lenF035, sizeof dynData.resF035);
  CheckLen(dynData.lenF036, sizeof dynData.resF036);
  CheckLen(dynData.lenF044, sizeof dynData.resF044);
  CheckLen(dynData.lenF046, sizeof dynData.resF046);
  CheckLen(dynData.lenF047, sizeof dynData.resF047);
  CheckLen(dynData.lenF048, sizeof dynData.resF048);
  CheckLen(dynData.lenF056, sizeof dynData.resF056);
  CheckLen(dynData.lenF060, sizeof dynData.resF060);
  CheckLen(dynData.lenF061, sizeof dynData.resF061);
  CheckLen(dynData.lenF062, sizeof dynData.resF062);
  CheckLen(dynData.lenF063, sizeof dynData.resF063);

  // The field decoder on its own, every field number at the start of the same bytes.
  for (int no = 1; no <= 64; ++no) {
    IsoFieldView v;
    int used = IsoDecodeField(reply, (int)n, no, &v);
    if (used >= 0) {
      Check((size_t)used <= n && v.prefixBytes + v.dataBytes == used);
      Check(v.length <= IsoFieldInfo(no)->max);
    }
  }
  // The dump masking walks the same bytes.
  uint8_t* masked = (uint8_t*)malloc(n ? n : 1);
  IsoMaskFrame(reply, (int)n, masked, gsInData.tratype);
  free(masked);
  free(reply);
  return 0;
}
