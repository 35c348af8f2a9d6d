// libFuzzer target: the request builder over an InData and terminal parameters of any bytes,
// for every internal trade type. Byte 0 picks the type, byte 1 the key scheme, the PIN mode,
// which PIN-pad entry points fail and how much room the frame gets; the rest fills gsInData,
// then gsTerm, then the looked-up original. A built frame must fit its room, carry its own
// length, the template's message type and processing code, no field the trade cannot have,
// and read back through the engine's own reply parser with the fields it was built from.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "EngineGlobals.h"
#include "IsoCodec.h"
#include "IsoField.h"
#include "fuzzkit.h"

namespace {

bool g_macFails, g_trackFails, g_keyFails;

int KIVO_STDCALL StubMac(int len, unsigned char* msg, unsigned char* mac, int) {
  if (g_macFails) return -1;
  unsigned char acc[8] = {0};
  for (int i = 0; i < len; ++i) acc[i % 8] ^= msg[i];
  memcpy(mac, acc, 8);
  return 0;
}

// The encrypted track is 24 bytes whatever the track: a fold of it, never the track itself.
int KIVO_STDCALL StubTrack(const char* track, unsigned char* out, int len) {
  if (g_trackFails) return -1;
  memset(out, 0xA5, 24);
  for (int i = 0; i < len; ++i) out[i % 24] ^= (unsigned char)(track[i] + 1);
  return 0;
}

int KIVO_STDCALL StubTrackKey(unsigned char* out, const char*) {
  if (g_keyFails) return -1;
  memset(out, 0x3C, 16);
  return 0;
}

// Fields the builder may add to a template row (PIN, card, tracks, a sale's field 56).
bool MayAdd(int no) { return no == 2 || no == 26 || no == 35 || no == 36 || no == 52 || no == 56; }

bool Digits(const char* s, int n) {
  for (int i = 0; i < n; ++i)
    if (s[i] < '0' || s[i] > '9') return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  int type = data[0] % 40;  // 36 to 39: types without a template
  uint8_t flags = data[1];
  data += 2;
  size -= 2;
  memset(&gsInData, 0, sizeof gsInData);
  memset(&gsTerm, 0, sizeof gsTerm);
  memset(&gsOrigRecord, 0, sizeof gsOrigRecord);
  size_t n = size < sizeof gsInData ? size : sizeof gsInData;
  memcpy(&gsInData, data, n);
  data += n;
  size -= n;
  n = size < sizeof gsTerm ? size : sizeof gsTerm;
  memcpy(&gsTerm, data, n);
  data += n;
  size -= n;
  n = size < sizeof gsOrigRecord ? size : sizeof gsOrigRecord;
  memcpy(&gsOrigRecord, data, n);
  gsInData.tratype = type;
  gsTerm.encrypt_method = (flags & 1) ? 6 : (flags & 2) ? 0 : gsTerm.encrypt_method;
  if (flags & 4) gsInData.pin_flag = 1;
  g_macFails = flags & 8;
  g_trackFails = flags & 16;
  g_keyFails = flags & 32;
  gsLibs.SoftCalMac = StubMac;
  gsLibs.EncryptTrk2 = StubTrack;
  gsLibs.EncryptTrk2Key = StubTrackKey;

  const IsoTemplate* row = IsoTemplateFor(type);
  // The frame in a buffer of exactly its room, so any write past it is caught.
  int room = (flags & 64) ? 43 + (int)(flags & 0x80 ? 200 : 20) : ISO_OUT_MIN;
  unsigned char* out = (unsigned char*)malloc((size_t)room);
  int len = ISO8583_BuildFrameN(row, out, room);
  if (row == nullptr) Check(len == ISO_BUILD_FAILED);
  if (len <= 0) {
    Check(len == ISO_BUILD_FAILED || len == ISO_MAC_FAILED);
    free(out);
    return 0;
  }
  Check(len >= 2 + ISO_FIXED_PART && len <= room);
  Check(((out[0] << 8) | out[1]) == len - 2);
  Check(memcmp(out + ISO_MTI_OFFSET, row->mti, 2) == 0);

  // Every field present is the template's or one the trade may add; each decodes in turn and
  // the last one ends the frame.
  uint32_t bm[2];
  IsoBitmapFromWire(out + ISO_MTI_OFFSET + 2, bm);
  Check(!IsoBitTest(bm, 1));
  int pos = 2 + ISO_FIXED_PART;
  bool empty = false;
  for (int no = 2; no <= 64; ++no) {
    if (!IsoBitTest(bm, no)) continue;
    Check(IsoBitTest(row->bitmap, no) || MayAdd(no));
    IsoFieldView v;
    int used = IsoDecodeField(out + pos, len - pos, no, &v);
    Check(used > 0 && v.length <= IsoFieldInfo(no)->max);
    empty = empty || v.length == 0;
    pos += used;
  }
  Check(pos == len);

  // The engine's reply parser reads its own request back (it refuses empty fields, which a
  // request may carry).
  if (empty) {
    free(out);
    return 0;
  }
  InData in = gsInData;
  TermParams term = gsTerm;
  unsigned char* copy = (unsigned char*)malloc((size_t)len);
  memcpy(copy, out, (size_t)len);
  Check(ISO8583_FreeFrameN(copy, len) == ISO_PARSED);
  if (IsoBitTest(bm, 3)) {
    char proc[6];
    IsoUnpackBcd(row->proc, 6, proc);
    Check(memcmp(dynData.resF003, proc, 6) == 0);
  }
  if (IsoBitTest(bm, 4) && Digits(in.amount, 12)) Check(memcmp(dynData.resF004, in.amount, 12) == 0);
  if (IsoBitTest(bm, 11) && type != 11 && Digits(term.stan, 6)) Check(memcmp(dynData.resF011, term.stan, 6) == 0);
  if (IsoBitTest(bm, 41)) Check(memcmp(dynData.resF041, term.TerminalNumber, 8) == 0);
  if (IsoBitTest(bm, 42)) Check(memcmp(dynData.resF042, term.mcht_id, 15) == 0);
  if (IsoBitTest(bm, 35)) {
    // Never the clear track: the field holds the PIN pad's 24 bytes.
    Check(dynData.lenF035 == 48);
  }
  free(copy);
  free(out);
  return 0;
}
