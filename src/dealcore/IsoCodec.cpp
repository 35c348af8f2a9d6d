// Request building and reply parsing over the field and template tables. Pure code: the
// keyshield entry points come through gsLibs, the clock and the settings through the common
// library, so the same file builds natively for the fuzz test.
#include "IsoCodec.h"

#include <stddef.h>
#include <stdio.h>
#include <string.h>

#include "CfgFile.h"
#include "Convert.h"
#include "EngineGlobals.h"
#include "IsoField.h"
#include "LogMask.h"
#include "NoteLog.h"
#include "Paths.h"
#include "TimeUtil.h"

namespace {

// LogFieldValue, the builder and the parser share this tag for their log lines.
const char kTag[] = "SALE";

// Offsets count from the length bytes: length 0-1, TPDU 2-6, header 7-32, message type 33-34,
// bitmap 35-42, so the fields start at 2 + 41 = 43.
enum { kDataMax = ISO_MAX_VAR_LENGTH + 1, kBitmapOffset = ISO_MTI_OFFSET + 2, kFieldsOffset = 2 + ISO_FIXED_PART };

// ------------------------------------------------------------------------------------------
// Masking policy

struct HiddenField {
  unsigned char field;
  signed char onlyType;  // -1: for every trade type
};
// The field log and the frame dump both ask IsoFieldHidden, which reads this table, so a row added
// here masks the field in both places. Outside type 35, field 47 is logged with its card runs
// masked by MaskCardRuns.
const HiddenField kHidden[] = {
    {2, -1}, {35, -1}, {36, -1}, {52, -1}, {62, -1},
    {47, 35},  // the card-number inquiry's reply lists card numbers
    {48, 8},   // the batch upload's entries hold card numbers
};

// Log text of a field value: the digits (BCD), the bytes (ASCII) or hex (binary); hidden
// fields show their length only, a card number its first 6 and last 4 digits.
void LogFieldValue(const char* what, int no, int format, const unsigned char* data, int length, int type) {
  // Static, so two threads must not log fields at the same time. A binary value needs two hex
  // digits for each byte, hence twice kDataMax plus the terminator.
  static char text[2 * kDataMax + 1];
  int n = 0;
  if (format == ISO_BCD) {
    n = length < (int)sizeof text - 1 ? length : (int)sizeof text - 1;
    IsoUnpackBcd(data, n, text);
  } else if (format == ISO_BIN) {
    // A binary length counts bits: 64 bits are 8 bytes and give 16 hex digits.
    n = length / 8 * 2;
    IsoUnpackBcd(data, n, text);
  } else {
    n = length < (int)sizeof text - 1 ? length : (int)sizeof text - 1;
    memcpy(text, data, (size_t)n);
    // A zero byte inside the value would end the %s output early, so it is shown as a space.
    for (int i = 0; i < n; ++i)
      if (text[i] == '\0') text[i] = ' ';
  }
  text[n] = '\0';
  // Account lists and details carry card numbers among their other data.
  if (no == 47 || no == 63) MaskCardRuns(text, (size_t)n);
  if (IsoFieldHidden(no, type)) {
    // A 19-digit number keeps digits 0-5 and 15-18 and gets nine stars. With 10 digits or fewer
    // the first 6 and last 4 would show the whole number, so it falls to the length-only text.
    if (no == 2 && format == ISO_BCD && n > 10) {
      for (int i = 6; i < n - 4; ++i) text[i] = '*';
    } else {
      snprintf(text, sizeof text, "(%d hidden)", length);
    }
  }
  LOG_DEBUG(kTag, "%s field[%02d] len[%d] [%s]", what, no, length, text);
}

// ------------------------------------------------------------------------------------------
// Request field values

bool AdjustedType(int t) { return t == 1 || t == 2 || t == 3 || t == 10 || t == 28 || t == 30 || t == 32; }
// For these types PrepareField sends field 39, taken from gsInData.rspcode; for other types it
// drops the field.
bool ReversalType(int t) { return t == 6 || t == 7 || t == 17 || t == 27 || t == 29 || t == 31 || t == 33; }

// Bounded by the array, so a number that fills cardno without a terminator still gets a valid
// length.
int CardLength() { return (int)strnlen(gsInData.cardno, sizeof gsInData.cardno); }

// Neither n nor the room in data is checked here: the caller must have established that n is not
// negative and fits both sides.
void Put(unsigned char* data, int* len, const void* src, int n) {
  memcpy(data, src, (size_t)n);
  *len = n;
}

// The terminator is not copied; the encoder relies on the length alone.
void PutText(unsigned char* data, int* len, const char* text) { Put(data, len, text, (int)strlen(text)); }

// An 8-digit institution code of the installation; 8 zero digits when it is not set.
void InstitutionCode(const char* key, char* out) {
  char v[256];
  memcpy(out, "00000000", 8);
  // A short value is left-aligned and padded with zeros: "1234" gives "12340000". A longer one is
  // cut at 8 digits. The result has no terminator, so callers set the length 8 themselves.
  if (GetCfgItemN(gsPOSINI, "TERMINF", key, v, sizeof v) == 0) {
    size_t n = strnlen(v, 8);
    memcpy(out, v, n);
  }
}

// Field 22: the entry mode.
const char* EntryMode() {
  bool track2 = gsInData.track2_len > 0;
  // Only a 19-digit number counts as keyed; a 16-digit one without track data leaves the mode at
  // "000". RequestBitmap uses the same test to add field 2, so the two must change together.
  bool keyed19 = CardLength() == 19;
  const char* mode = "000";
  // The first two digits tell the source (02 track 2, 01 keyed) and the last one the PIN (1 with,
  // 2 without). Track 2 with a PIN gives "021", a keyed card without one "012".
  if (gsInData.pin_flag == 1) {
    if (track2) {
      mode = "021";
    } else if (keyed19) {
      mode = "011";
    }
  } else if (track2) {
    mode = "022";
  } else if (keyed19) {
    mode = "012";
  }
  // Tested last because track 3 overrides whatever the track-2, keyed and PIN tests chose.
  if (gsInData.track3_len > 0) mode = "820";
  return mode;
}

// The value of field 53. It is a fixed field of 16 digits, so a text of another length would make
// IsoEncodeField refuse it and the build fail.
const char* SecurityControl() {
  bool format1 = gsTerm.pin_format == 1;
  switch (gsTerm.encrypt_method) {
    case 0: return format1 ? "1000000000000000" : "2000000000000000";
    case 6: return format1 ? "1600000000000000" : "2610000000000000";
    default: return "0000000000000000";
  }
}

// Field 60 digits of a type into out (at most 14); 0 when the type skips the field.
int Field60(int type, char* out) {
  // The field is a 2-digit head chosen by type, the 6-digit batch number and an optional tail. For
  // a sign-in with encrypt_method 6 and batch 000123 that is 00 + 000123 + 004, "00000123004", and
  // the result is 11. The longest tail has 6 digits, which gives the 14 the caller must have room
  // for.
  const char* b = gsTerm.sbatchno;
  bool triple = gsTerm.encrypt_method == 6;
  const char* head = nullptr;
  const char* tail = "";
  switch (type) {
    case 0: head = "00"; tail = triple ? "004" : "001"; break;
    // A trade and its reversal share a head, here 1 with 6 and 28 with 29. The tail depends on the
    // track-3 length, so it is read from gsInData at build time.
    case 1: case 6: case 28: case 29: head = "22"; tail = gsInData.track3_len > 0 ? "0009" : ""; break;
    case 26: case 27: head = "21"; break;
    case 2: case 7: case 32: case 33: head = "23"; tail = "000"; break;
    case 30: case 31: head = "20"; tail = triple ? "003000" : "001000"; break;
    case 3: case 35: head = "01"; break;
    case 4: case 8: head = "00"; tail = "201"; break;
    case 5: head = "00"; tail = "002"; break;
    case 9: head = "00"; tail = "202"; break;
    case 10: case 17: head = "25"; break;
    default: return 0;
  }
  memcpy(out, head, 2);
  memcpy(out + 2, b, 6);
  size_t t = strlen(tail);
  memcpy(out + 8, tail, t);
  return 8 + (int)t;
}

// The value of field no for the current trade: 1 with data and len, 0 when the rule skips
// the field, -1 when it cannot be prepared.
int PrepareField(int no, int type, const IsoTemplate* row, const char* now, unsigned char* data, int* len) {
  // The lengths set below are in the field's own unit, which IsoEncodeField expects: digits for
  // BCD, bytes for ASCII, bits for binary. Returning 1 with length 0 keeps the bitmap bit and
  // sends an empty variable field; returning 0 makes the builder clear the bit.
  switch (no) {
    case 2: Put(data, len, gsInData.cardno, CardLength()); return 1;
    case 3: IsoUnpackBcd(row->proc, 6, (char*)data); *len = 6; return 1;
    case 4: Put(data, len, gsInData.amount, 12); return 1;
    // A type 11 request names the earlier voucher through reprint_no instead of the terminal's
    // current number.
    case 11: Put(data, len, type == 11 ? gsInData.reprint_no : gsTerm.stan, 6); return 1;
    // now holds ten digits from one clock reading: for "0315142530" field 12 takes "142530" and
    // fields 13 and 15 take "0315".
    case 12: Put(data, len, now + 4, 6); return 1;
    case 13: case 15: Put(data, len, now, 4); return 1;
    case 14: PutText(data, len, "0000"); return 1;
    case 22: PutText(data, len, EntryMode()); return 1;
    case 24: PutText(data, len, "000"); return 1;
    case 25: PutText(data, len, "00"); return 1;
    case 26: PutText(data, len, "06"); return 1;
    case 32: InstitutionCode("ACQ_INST_ID", (char*)data); *len = 8; return 1;
    case 35: {
      // A missing keyshield entry or a failed encryption gives -1, which ends the build; a 0 would
      // send the request without its track data.
      if (gsLibs.EncryptTrk2 == nullptr) return -1;
      int n = gsInData.track2_len;
      // The last byte of the array is kept out of the allowed length, so a full-size count is
      // refused before keyshield reads the buffer.
      if (n < 0 || n > (int)sizeof gsInData.track2 - 1) return -1;
      unsigned char enc[24];
      if (gsLibs.EncryptTrk2(gsInData.track2, enc, n) != 0) return -1;
      // The 24 encrypted bytes become 48 hex digits because field 35 is BCD; IsoEncodeField packs
      // them back into the same 24 bytes. The length sent is thus 48 whatever track2_len was.
      IsoUnpackBcd(enc, 48, (char*)data);
      *len = 48;
      return 1;
    }
    case 36: {
      int n = gsInData.track3_len;
      if (n < 0 || n > (int)sizeof gsInData.track3 - 1) return -1;
      Put(data, len, gsInData.track3, n);
      return 1;
    }
    case 37:
      // These types refer to a stored trade and take its reference from gsOrigRecord; type 10
      // takes the one in gsInData.old_reference. Other types drop the field.
      if (type == 2 || type == 30 || type == 32) {
        Put(data, len, gsOrigRecord.resF037, 12);
        return 1;
      }
      if (type == 10) {
        Put(data, len, gsInData.old_reference, 12);
        return 1;
      }
      return 0;
    case 38:
      if (type != 32 && type != 7) return 0;
      // Field 38 has a fixed length of 6, so a record without a usable code sends six zeros rather
      // than a shorter text.
      if (IsAlnumText(gsOrigRecord.resF038, 6)) {
        Put(data, len, gsOrigRecord.resF038, 6);
      } else {
        PutText(data, len, "000000");
      }
      return 1;
    case 39:
      if (!ReversalType(type)) return 0;
      Put(data, len, gsInData.rspcode, 2);
      return 1;
    case 41: Put(data, len, gsTerm.TerminalNumber, 8); return 1;
    case 42: Put(data, len, gsTerm.mcht_id, 15); return 1;
    case 44:
      InstitutionCode("FWD_INST_ID", (char*)data);
      // 8 code digits and 17 spaces make 25 bytes, the maximum of field 44.
      memset(data + 8, ' ', 17);
      *len = 25;
      return 1;
    case 46: {
      int n = gsInData.Account_sumlen;
      if (n < 0 || n > (int)sizeof gsInData.Account_sum) return -1;
      Put(data, len, gsInData.Account_sum, n);
      return 1;
    }
    case 47: {
      int n = gsInData.Account_listlen;
      if (n < 0 || n > (int)sizeof gsInData.Account_list) return -1;
      Put(data, len, gsInData.Account_list, n);
      return 1;
    }
    case 48:
      // The record is copied as raw characters and then packed as BCD digits. Its size is
      // therefore the field length, and a change to its layout changes the message.
      if (type == 4) {
        Put(data, len, &gstFiled48, (int)sizeof gstFiled48);
      } else if (type == 8 || type == 9) {
        // The count comes from a global set elsewhere, so it is checked against the buffer's limit
        // before the copy.
        if (giBatchField48Len < 0 || giBatchField48Len > BATCH_FIELD48_MAX) return -1;
        Put(data, len, gszBatchField48, giBatchField48Len);
      } else {
        *len = 0;
      }
      return 1;
    case 49: PutText(data, len, "156"); return 1;
    // The length is 64 because binary fields count bits; the block itself is 8 bytes.
    case 52: memcpy(data, gsTerm.pinblock, 8); *len = 64; return 1;
    case 53: PutText(data, len, SecurityControl()); return 1;
    case 56:
      if (type != 28) return 0;
      Put(data, len, gsInData.counter_trace, (int)strnlen(gsInData.counter_trace, sizeof gsInData.counter_trace));
      return 1;
    case 60: {
      int n = Field60(type, (char*)data);
      if (n == 0) return 0;
      *len = n;
      return 1;
    }
    case 61:
      // Batch number and original voucher number, 6 + 6 digits. Types 10 and 17 below send zeros
      // in place of the voucher number and add the 4-digit original date, 16 digits in total.
      if (type == 2 || type == 7 || type == 30 || type == 31 || type == 32 || type == 33) {
        memcpy(data, gsTerm.sbatchno, 6);
        memcpy(data + 6, gsInData.orgno, 6);
        *len = 12;
        return 1;
      }
      if (type == 10 || type == 17) {
        memcpy(data, gsTerm.sbatchno, 6);
        memcpy(data + 6, "000000", 6);
        memcpy(data + 12, gsInData.old_date, 4);
        *len = 16;
        return 1;
      }
      return 0;
    case 62:
      if (gsLibs.EncryptTrk2Key == nullptr) return -1;
      // keyshield writes straight into data, and 16 bytes of it are taken as the value.
      if (gsLibs.EncryptTrk2Key(data, gsPOSINI) != 0) return -1;
      *len = 16;
      return 1;
    case 63:
      if (type == 0 || type == 4) {
        PutText(data, len, "001");
      } else if (type == 10) {
        PutText(data, len, "000");
      } else {
        *len = 0;
      }
      return 1;
    default: return 0;
  }
}

// The template's bitmap with the adjustments of the trades the operator starts.
void RequestBitmap(const IsoTemplate* row, int type, uint32_t* bm) {
  // The adjustments work on a copy, so the shared template row stays as it is for the next trade.
  memcpy(bm, row->bitmap, sizeof row->bitmap);
  if (AdjustedType(type)) {
    if (type == 28) IsoBitSet(bm, 56);
    // Fields 26 and 52 are added together: the first describes the PIN whose block the second
    // carries.
    if (gsInData.pin_flag == 1) {
      IsoBitSet(bm, 26);
      IsoBitSet(bm, 52);
    }
    if (CardLength() == 19 && gsInData.track2_len == 0) IsoBitSet(bm, 2);
    // With track 3 the request carries field 36 and drops field 62, even if the template asks for
    // it.
    if (gsInData.track3_len > 0) {
      IsoBitSet(bm, 36);
      IsoBitClear(bm, 62);
    }
    if (gsInData.track2_len > 0) IsoBitSet(bm, 35);
  }
  // Bit 1 announces a second bitmap of 8 bytes. None is written here, and a reader that saw the
  // bit would skip the first 8 bytes of field data.
  IsoBitClear(bm, 1);
}

// The MAC of frame[ISO_MTI_OFFSET, end) through keyshield; false when it cannot be computed.
bool ComputeMac(const unsigned char* frame, int end, unsigned char* mac) {
  // Static, so the builder and the parser must not compute MACs on two threads at once.
  static unsigned char input[ISO_MAC_INPUT_MAX];
  // The MAC covers message type, bitmap and fields up to the MAC field, but not length, TPDU or
  // header. Frame offset 243 as end gives 243 - 33 = 210 bytes.
  int n = end - ISO_MTI_OFFSET;
  if (gsLibs.SoftCalMac == nullptr || n < 0 || n > ISO_MAC_INPUT_MAX) return false;
  memcpy(input, frame + ISO_MTI_OFFSET, (size_t)n);
  return gsLibs.SoftCalMac(n, input, mac, 1) == 0;
}

// ------------------------------------------------------------------------------------------
// Reply storage

struct Slot {
  unsigned char field;
  unsigned short offset;  // of the member in DynData
  unsigned short width;
  short lenOffset;        // of its lenFnnn, or -1
};
// The casts limit the layout of DynData: member offsets must fit 16 bits, and offsets of length
// members must fit a signed short, where -1 stands for none.
#define SLOT(f, m) {f, (unsigned short)offsetof(DynData, m), (unsigned short)sizeof(DynData::m), -1}
#define SLOTL(f, m, l) {f, (unsigned short)offsetof(DynData, m), (unsigned short)sizeof(DynData::m), \
                        (short)offsetof(DynData, l)}
// A reply field without a row here, such as 15 or 43, is decoded and logged but not stored.
const Slot kSlots[] = {
    SLOTL(2, resF002, lenF002), SLOT(3, resF003),   SLOT(4, resF004),   SLOT(11, resF011),
    SLOT(12, resF012),          SLOT(13, resF013),  SLOT(14, resF014),  SLOT(22, resF022),
    SLOT(25, resF025),          SLOT(26, resF026),  SLOTL(32, resF032, lenF032),
    SLOTL(35, resF035, lenF035), SLOTL(36, resF036, lenF036), SLOT(37, resF037),
    SLOT(38, resF038),          SLOT(39, resF039),  SLOT(41, resF041),  SLOT(42, resF042),
    SLOTL(44, resF044, lenF044), SLOTL(46, resF046, lenF046), SLOTL(47, resF047, lenF047),
    SLOTL(48, resF048, lenF048), SLOT(49, resF049), SLOT(52, resF052),  SLOT(53, resF053),
    SLOT(54, resF054),          SLOTL(56, resF056, lenF056), SLOTL(60, resF060, lenF060),
    SLOTL(61, resF061, lenF061), SLOTL(62, resF062, lenF062), SLOTL(63, resF063, lenF063),
};
#undef SLOT
#undef SLOTL

const Slot* SlotOf(int field) {
  for (const Slot& s : kSlots)
    if (s.field == field) return &s;
  return nullptr;
}

// Stores a decoded field in its member, cut to the member's width; the stored length goes to
// its lenFnnn.
void StoreField(int no, const IsoFieldView& v) {
  const Slot* s = SlotOf(no);
  if (s == nullptr) return;
  const IsoFieldDef* def = IsoFieldInfo(no);
  char* member = (char*)&dynData + s->offset;
  // The unit is the character written to the member: a binary field gives two hex digits per byte,
  // so 8 bytes become 16.
  int units = def->format == ISO_BIN ? v.dataBytes * 2 : v.length;
  // No terminator is added. A value shorter than its member is followed by zeros because the
  // parser clears dynData first; one that fills the member has none.
  int n = units < s->width ? units : s->width;
  if (def->format == ISO_ASC) {
    memcpy(member, v.data, (size_t)n);
  } else {
    IsoUnpackBcd(v.data, n, member);
  }
  // The expiry date is kept XORed in memory, so a reader of resF014 must apply DYN_EXPIRY_MASK
  // again to get the digits.
  if (no == 14) {
    for (int i = 0; i < n; ++i) member[i] = (char)(member[i] ^ DYN_EXPIRY_MASK);
  }
  if (s->lenOffset >= 0) {
    // The length after the cut is stored, so a reader that trusts it stays inside the member. It
    // is written as 32 bits, which the lenFnnn members must match.
    int32_t stored = n;
    memcpy((char*)&dynData + s->lenOffset, &stored, sizeof stored);
  }
}

// The working keys of a sign-in reply's field 62. Triple DES: bytes 0-18 and 19-37; single
// DES: the 8-byte keys at bytes 0 and 12, each given twice (K|K is single DES). Only bytes the
// field holds are copied; the rest stays zero.
void TakeWorkingKeys(const IsoFieldView& v) {
  // Both keys are cleared first, so a short field cannot leave part of an earlier key behind the
  // new bytes.
  memset(gucPinKey, 0, sizeof gucPinKey);
  memset(gucMacKey, 0, sizeof gucMacKey);
  auto part = [&](unsigned char* key, int at, int n, int dst) {
    // With 16 data bytes, a part of 8 at offset 12 copies 4 bytes. An offset beyond the data makes
    // have negative and nothing is copied.
    int have = v.dataBytes - at;
    if (have > n) have = n;
    if (have > 0) memcpy(key + dst, v.data + at, (size_t)have);
  };
  int need;
  if (gsTerm.encrypt_method == 6) {
    part(gucPinKey, 0, WORK_KEY_BUF, 0);
    part(gucMacKey, WORK_KEY_BUF, WORK_KEY_BUF, 0);
    need = 2 * WORK_KEY_BUF;
  } else {
    part(gucPinKey, 0, 8, 0);
    part(gucPinKey, 0, 8, 8);
    part(gucMacKey, 12, 8, 0);
    part(gucMacKey, 12, 8, 8);
    // The second key ends at byte 12 + 8 = 20.
    need = 20;
  }
  if (v.dataBytes < need) {
    LOG_ERROR(kTag, "sign-in field 62 holds %d bytes, %d expected: keys incomplete", v.dataBytes, need);
  }
}

// A sign-in reply's batch (field 60 digits 2-7) replaces sbatchno and BATCH_NO when it differs.
void TakeSignInBatch() {
  // Two digits come before the six of the batch, so a field 60 below 8 digits holds no complete
  // batch number.
  if (dynData.lenF060 < 8) return;
  const char* batch = dynData.resF060 + 2;
  for (int i = 0; i < 6; ++i) {
    // The field was unpacked from BCD, where a nibble above 9 becomes a letter A to F; such a
    // value must not become the batch number.
    if (batch[i] < '0' || batch[i] > '9') {
      LOG_ERROR(kTag, "sign-in batch [%.6s] is not decimal: kept [%s]", batch, gsTerm.sbatchno);
      return;
    }
  }
  // An unchanged, terminated number skips the write to the settings.
  if (memcmp(batch, gsTerm.sbatchno, 6) == 0 && gsTerm.sbatchno[6] == '\0') return;
  memcpy(gsTerm.sbatchno, batch, 6);
  gsTerm.sbatchno[6] = '\0';
  // The new number already applies in memory at this point; if the write fails, only the log shows
  // it.
  int rc = SetCfgItem(gsPOSINI, "TERMINF", "BATCH_NO", gsTerm.sbatchno);
  LOG_INFO(kTag, "sign-in batch number [%s], BATCH_NO written: %d", gsTerm.sbatchno, rc);
}

}  // namespace

bool IsoFieldHidden(int fieldNo, int tradeType) {
  for (const HiddenField& h : kHidden)
    if (h.field == fieldNo && (h.onlyType < 0 || h.onlyType == tradeType)) return true;
  return false;
}

void HostHead(unsigned char* head, int filled) {
  memset(head, 0, ISO_HEAD_SIZE);
  memcpy(head, gsTerm.ver, 4);
  memcpy(head + 4, gsInData.casher, 5);
  memcpy(head + 9, gsInData.counter, 8);
  // Any filled value other than ISO_HEAD_SIZE leaves bytes 17-29 zero. The copies take fixed
  // widths without looking for a terminator, so casher must hold 15 bytes.
  if (filled == ISO_HEAD_SIZE) memcpy(head + 17, gsInData.casher + 5, 10);
}

int ISO8583_BuildFrame(const IsoTemplate* row, unsigned char* out) {
  return ISO8583_BuildFrameN(row, out, ISO_OUT_MIN);
}

int ISO8583_BuildFrameN(const IsoTemplate* row, unsigned char* out, int cap) {
  // Both buffers are static, so only one request can be built at a time. The frame reaches out
  // only after it is complete; a failed build leaves out untouched.
  static unsigned char frame[ISO_FRAME_BUF];
  static unsigned char data[kDataMax];
  // Below 43 bytes not even the fixed parts would fit.
  if (row == nullptr || out == nullptr || cap < kFieldsOffset) return ISO_BUILD_FAILED;
  int type = gsInData.tratype;
  char now[11] = "0000000000";
  GetTimeStamp(now, 2);
  memset(frame, 0, sizeof frame);
  int limit = cap < (int)sizeof frame ? cap : (int)sizeof frame;

  // Ten digits fill bytes 2-6. Header bytes from 9 to 32 keep the zeros of the memset above.
  IsoPackBcd(gsTerm.tpdu, 10, frame + 2);
  frame[7] = 0x60;
  frame[8] = 0x21;
  memcpy(frame + ISO_MTI_OFFSET, row->mti, 2);
  uint32_t bm[2];
  RequestBitmap(row, type, bm);
  IsoBitmapToWire(bm, frame + kBitmapOffset);
  int pos = kFieldsOffset;

  for (int no = 2; no <= 64; ++no) {
    if (!IsoBitTest(bm, no)) continue;
    int len = 0;
    // Field 64 comes last, so by now the skipped fields have left the bitmap and pos marks the end
    // of the covered data. Computed earlier, the MAC would miss a later change of the bitmap.
    if (no == 64) {
      unsigned char mac[8];
      if (!ComputeMac(frame, pos, mac)) {
        LOG_ERROR(kTag, "SoftCalMac failed: trade type %d", type);
        return ISO_MAC_FAILED;
      }
      memcpy(data, mac, 8);
      len = 64;
    } else {
      int r = PrepareField(no, type, row, now, data, &len);
      if (r < 0) {
        LOG_ERROR(kTag, "field %d of trade type %d cannot be prepared", no, type);
        return ISO_BUILD_FAILED;
      }
      if (r == 0) {
        // The bitmap on the wire must not announce a field that is not there.
        LOG_DEBUG(kTag, "field %d of trade type %d has no value: skipped", no, type);
        IsoBitClear(bm, no);
        IsoBitmapToWire(bm, frame + kBitmapOffset);
        continue;
      }
    }
    int n = IsoEncodeField(no, data, len, frame + pos, limit - pos);
    if (n < 0) {
      LOG_ERROR(kTag, "field %d of trade type %d not encoded (%d), length %d", no, type, n, len);
      return ISO_BUILD_FAILED;
    }
    const IsoFieldDef* def = IsoFieldInfo(no);
    // The log reads the encoded bytes behind the length prefix, so it shows what is really sent.
    LogFieldValue("request", no, def->format, frame + pos + def->prefix, len, type);
    pos += n;
  }
  // The length does not count its own two bytes: a frame of 143 bytes announces 141.
  IntToBE16(pos - 2, frame);
  memcpy(out, frame, (size_t)pos);
  IsoDumpFrame("ISO8583_BuildFrame", frame, pos, 0);
  return pos;
}

int BuildShortHeadRequest(unsigned char* buf) {
  memset(buf, 0, ISO_HEAD_SIZE + ISO_OUT_MIN);
  HostHead(buf, ISO_HEAD_SHORT);
  // A type without a template row needs no test here: the builder answers a null row with
  // ISO_BUILD_FAILED, which becomes 0 below.
  int n = ISO8583_BuildFrame(IsoTemplateFor(gsInData.tratype), buf + ISO_HEAD_SIZE);
  if (n <= 0 || n > ISO_SHORT_FRAME_MAX) {
    LOG_ERROR(kTag, "request of type %d not built: %d", (int)gsInData.tratype, n);
    return 0;
  }
  return n + ISO_HEAD_SIZE;
}

int ISO8583_FreeFrame(const unsigned char* reply) { return ISO8583_FreeFrameN(reply, ISO_REPLY_MAX); }

int ISO8583_FreeFrameN(const unsigned char* reply, int available) {
  static unsigned char frame[ISO_FRAME_BUF];
  // Cleared before the first check, so a refused reply leaves no fields of an earlier one.
  memset(&dynData, 0, sizeof dynData);
  if (reply == nullptr || available < 2) {
    LOG_ERROR(kTag, "reply of %d bytes has no length", available);
    return ISO_UNPARSABLE;
  }
  int announced = BE16ToInt(reply);
  int total = announced + 2;
  if (announced < ISO_FIXED_PART) {
    LOG_ERROR(kTag, "reply announces %d bytes, fewer than its fixed parts (%d)", announced, ISO_FIXED_PART);
    return ISO_UNPARSABLE;
  }
  // The announced length must fit both what arrived and the local buffer; 100 announced bytes need
  // 102.
  if (total > available || total > (int)sizeof frame) {
    LOG_ERROR(kTag, "reply announces %d bytes, %d arrived", announced, available - 2);
    return ISO_UNPARSABLE;
  }
  memset(frame, 0, sizeof frame);  // nothing of an earlier frame shows through
  memcpy(frame, reply, (size_t)total);
  int type = gsInData.tratype;
  IsoUnpackBcd(frame + ISO_MTI_OFFSET, 4, dynData.resF001);
  uint32_t bm[2];
  IsoBitmapFromWire(frame + kBitmapOffset, bm);

  IsoCursor cur;
  // The cursor ends with the announced length, so bytes that arrived beyond it are not taken as
  // fields.
  IsoCursorInit(&cur, frame + kFieldsOffset, announced - ISO_FIXED_PART);
  // A second bitmap is stepped over; its fields above 64 are not read.
  if (IsoBitTest(bm, 1)) IsoCursorTake(&cur, 8);
  bool haveMac = false, haveKeys = false;
  // Both views point into the static frame, so they stay valid after the loop, when keys and MAC
  // are handled.
  IsoFieldView mac = {}, keys = {};
  int macEnd = 0;
  for (int no = 2; no <= 64 && !cur.error; ++no) {
    if (!IsoBitTest(bm, no)) continue;
    int start = (int)(cur.pos - frame);
    IsoFieldView v;
    if (!IsoCursorField(&cur, no, &v)) {
      LOG_ERROR(kTag, "reply field %d does not decode (%d) at byte %d", no, cur.error, start);
      break;
    }
    // Fixed fields with maximum 0 in the table, such as 50, decode to length 0 and therefore make
    // the reply unparsable.
    if (v.length == 0) {
      LOG_ERROR(kTag, "reply field %d is empty", no);
      cur.error = ISO_ERR_LENGTH;
      break;
    }
    LogFieldValue("reply", no, IsoFieldInfo(no)->format, v.data, v.length, type);
    if (no == 64) {
      haveMac = true;
      mac = v;
      // The MAC covers the bytes before field 64, so its start offset is kept as the end of the
      // input.
      macEnd = start;
    } else if (no == 62) {
      // Field 62 goes to dynData for type 3 only. In a sign-in it is held back as key data, and
      // for other types it is dropped.
      if (type == 3) StoreField(no, v);
      if (type == 0) {
        haveKeys = true;
        keys = v;
      }
    } else {
      StoreField(no, v);
    }
  }
  if (cur.error) {
    IsoDumpFrame("ISO8583_FreeFrame", frame, total, 0);
    return ISO_UNPARSABLE;
  }
  // Batch and keys change only after the whole reply has decoded, so a broken sign-in leaves the
  // current ones in force. The batch is read from dynData, which the loop has filled.
  if (type == 0) {
    TakeSignInBatch();
    if (haveKeys) TakeWorkingKeys(keys);
  }
  if (haveMac) {
    unsigned char computed[8];
    bool ok = ComputeMac(frame, macEnd, computed);
    if (!ok) LOG_ERROR(kTag, "SoftCalMac failed on the reply");
    // A MAC that cannot be computed counts as a mismatch. The comparison uses the first 4 of the 8
    // bytes.
    if ((!ok || memcmp(computed, mac.data, 4) != 0) && type != 0) {
      LOG_ERROR(kTag, "reply MAC mismatch: response code [%.2s] becomes A0", dynData.resF039);
      memcpy(dynData.resF039, "A0", 2);
    }
  }
  IsoDumpFrame("ISO8583_FreeFrame", frame, total, 0);
  return ISO_PARSED;
}

void IsoMaskFrame(const unsigned char* frame, int len, unsigned char* out, int tradeType) {
  if (len <= 0) return;
  memcpy(out, frame, (size_t)len);
  int stop = len;  // from here on nothing is known: all masked
  // A frame of 43 bytes or fewer has no field data and is copied as it is.
  if (len > kFieldsOffset) {
    uint32_t bm[2];
    IsoBitmapFromWire(frame + kBitmapOffset, bm);
    IsoCursor cur;
    IsoCursorInit(&cur, frame + kFieldsOffset, len - kFieldsOffset);
    if (IsoBitTest(bm, 1)) IsoCursorTake(&cur, 8);
    for (int no = 2; no <= 64 && !cur.error; ++no) {
      if (!IsoBitTest(bm, no)) continue;
      IsoFieldView v;
      if (!IsoCursorField(&cur, no, &v)) break;
      if (IsoFieldHidden(no, tradeType) && v.dataBytes > 0) {
        // Only the data is overwritten; the length prefix stays readable in the dump.
        memset(out + (v.data - frame), '*', (size_t)v.dataBytes);
      }
    }
    // A field that fails to decode does not move the cursor, so pos still marks its first byte and
    // masking starts there.
    stop = cur.error ? (int)(cur.pos - frame) : len;
  }
  if (stop < len) memset(out + stop, '*', (size_t)(len - stop));
}

void IsoDumpFrame(const char* title, const unsigned char* buf, int len, int frameOffset) {
  static unsigned char masked[ISO_HEAD_SIZE + ISO_FRAME_BUF];
  if (buf == nullptr || len <= 0) return;
  // If the cut falls inside a field, the walk in IsoMaskFrame fails there and the rest is masked.
  if (len > (int)sizeof masked) len = (int)sizeof masked;
  if (frameOffset < 0 || frameOffset > len) frameOffset = len;
  memcpy(masked, buf, (size_t)frameOffset);
  IsoMaskFrame(buf + frameOffset, len - frameOffset, masked + frameOffset, gsInData.tratype);
  LOG_HEX(kTag, title, masked, len);
}
