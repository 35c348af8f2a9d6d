// The template table as constant data, written from readable field lists and checked for its
// row layout at compile time.
#include "IsoTemplate.h"

#include <initializer_list>

namespace {

// Splits the hexadecimal arguments into BCD bytes, so 0x200808 becomes 20 08 08, and sets one bit
// per listed field. Field 11 is 0x00200000 in word 0 and field 41 is 0x00800000 in word 1. Numbers
// must lie in 1 to 64, as nothing here checks them; a repeated one does no harm.
constexpr IsoTemplate Row(unsigned mti, unsigned long proc, std::initializer_list<int> fields) {
  IsoTemplate r{};
  r.mti[0] = (unsigned char)(mti >> 8);
  r.mti[1] = (unsigned char)mti;
  r.proc[0] = (unsigned char)(proc >> 16);
  r.proc[1] = (unsigned char)(proc >> 8);
  r.proc[2] = (unsigned char)proc;
  for (int f : fields) r.bitmap[(f - 1) / 32] |= 0x80000000u >> ((f - 1) % 32);
  return r;
}

}  // namespace

// The position of a row is its trade type, so rows must keep their order and new ones go at the
// end with ISO_TEMPLATE_COUNT raised. Row 0 yields the words 0x00200000 and 0x00C00012. The
// processing code is stored even where field 3 is not listed, as in row 0, so test the bitmap
// before sending it.
const IsoTemplate gsIsoTemplate[ISO_TEMPLATE_COUNT] = {
    /* 0 sign-in */ Row(0x0800, 0x960000, {11, 41, 42, 60, 63}),
    /* 1 exchange */ Row(0x0200, 0x000000, {3, 4, 11, 22, 25, 41, 42, 49, 53, 60, 62, 64}),
    /* 2 void of an exchange */ Row(0x0200, 0x200808, {3, 11, 22, 24, 25, 35, 37, 41, 42, 49, 53, 60, 61, 64}),
    /* 3 balance inquiry */ Row(0x0200, 0x310000, {3, 11, 22, 25, 41, 42, 49, 53, 60, 62, 64}),
    /* 4 settlement */ Row(0x0500, 0x000000, {11, 41, 42, 48, 49, 60, 63}),
    /* 5 sign-off */ Row(0x0820, 0x930000, {11, 41, 42, 60}),
    /* 6 reversal of 1 */ Row(0x0400, 0x000808, {3, 4, 11, 22, 24, 25, 35, 39, 41, 42, 49, 53, 60, 63, 64}),
    /* 7 reversal of 2 */ Row(0x0400, 0x200808, {3, 11, 22, 24, 25, 35, 39, 41, 42, 49, 53, 60, 64}),
    /* 8 batch upload */ Row(0x0320, 0x920000, {11, 41, 42, 48, 60}),
    /* 9 end of batch upload */ Row(0x0320, 0x920000, {11, 41, 42, 48, 60}),
    /* 10 refund */ Row(0x0220, 0x200000, {3, 4, 11, 22, 25, 37, 41, 42, 49, 53, 60, 61, 62, 63, 64}),
    /* 11 placeholder */ Row(0x5555, 0x555555, {3, 11, 41, 42}),
    /* 12 */ Row(0x0800, 0x920000, {3, 11, 24, 41}),
    /* 13 */ Row(0x0500, 0x940000, {3, 11, 41, 42, 49, 62, 63, 64}),
    /* 14 */ Row(0x0320, 0x920000, {2, 3, 4, 11, 12, 13, 15, 22, 37, 38, 39, 41, 42, 44, 49, 63}),
    /* 15 */ Row(0x0800, 0x920000, {3, 11, 24, 41}),
    /* 16 */ Row(0x0100, 0x310000, {2, 3, 11, 14, 22, 35, 36, 41, 42, 49, 52, 63, 64}),
    /* 17 reversal of 10 */ Row(0x0400, 0x600046, {2, 3, 4, 11, 12, 13, 22, 24, 25, 39, 41, 42, 49, 53, 60, 61, 64}),
    /* 18 */ Row(0x0100, 0x030000, {2, 3, 4, 11, 14, 22, 35, 36, 41, 42, 49, 52, 63, 64}),
    /* 19 */ Row(0x0420, 0x030000, {2, 3, 4, 11, 14, 22, 35, 36, 41, 42, 49, 62, 63, 64}),
    /* 20 */ Row(0x0100, 0x670000, {2, 3, 4, 11, 14, 22, 35, 36, 38, 41, 42, 49, 52, 63, 64}),
    /* 21 */ Row(0x0420, 0x670000, {2, 3, 4, 11, 14, 22, 35, 36, 38, 41, 42, 49, 62, 63, 64}),
    /* 22 */ Row(0x0200, 0x580000, {2, 3, 4, 11, 14, 22, 35, 36, 38, 41, 42, 49, 52, 63, 64}),
    /* 23 */ Row(0x0420, 0x580000, {2, 3, 4, 11, 14, 22, 35, 36, 38, 41, 42, 49, 62, 63, 64}),
    /* 24 */ Row(0x0200, 0x680000, {2, 3, 4, 11, 14, 22, 35, 36, 41, 42, 49, 52, 62, 63, 64}),
    /* 25 */ Row(0x0420, 0x680000, {2, 3, 4, 11, 14, 22, 35, 36, 41, 42, 49, 62, 63, 64}),
    /* 26 charge */ Row(0x0200, 0x280008, {2, 3, 4, 11, 12, 13, 22, 24, 25, 35, 41, 42, 49, 53, 60, 63, 64}),
    /* 27 reversal of 26 */ Row(0x0400, 0x280008, {2, 3, 4, 11, 12, 13, 22, 24, 25, 35, 39, 41, 42, 49, 53, 60, 63, 64}),
    /* 28 sale */ Row(0x0200, 0x000000, {3, 4, 11, 22, 25, 41, 42, 46, 47, 49, 53, 60, 62, 64}),
    /* 29 reversal of 28 */ Row(0x0400, 0x000000, {3, 4, 11, 22, 25, 39, 41, 42, 49, 53, 60, 64}),
    /* 30 void of a charge */ Row(0x0200, 0x180008, {3, 4, 11, 22, 24, 25, 35, 37, 41, 42, 49, 53, 60, 61, 64}),
    /* 31 reversal of 30 */ Row(0x0400, 0x180008, {3, 4, 11, 22, 24, 25, 35, 39, 41, 42, 49, 53, 60, 61, 64}),
    /* 32 void of a sale */ Row(0x0200, 0x200000, {3, 4, 11, 22, 25, 37, 38, 41, 42, 49, 53, 60, 61, 62, 64}),
    /* 33 reversal of 32 */ Row(0x0400, 0x200000, {3, 4, 11, 22, 25, 39, 41, 42, 49, 53, 60, 64}),
    /* 34 */ Row(0x0200, 0x970000, {3, 4, 11, 22, 25, 37, 38, 41, 42, 49, 53, 60, 61, 62, 64}),
    /* 35 card-number inquiry */ Row(0x0200, 0x311000, {2, 3, 11, 25, 41, 42, 49, 60, 64}),
};

// The result points into the constant table. Copy the bitmap before changing it with IsoBitSet or
// IsoBitClear.
const IsoTemplate* IsoTemplateFor(int tradeType) {
  if (tradeType < 0 || tradeType >= ISO_TEMPLATE_COUNT) return nullptr;
  return &gsIsoTemplate[tradeType];
}

// The range check keeps the index within the two words and the shift from going negative. Field 32
// is the lowest bit of word 0, field 33 the highest of word 1.
bool IsoBitTest(const uint32_t* bitmap, int fieldNo) {
  if (fieldNo < 1 || fieldNo > 64) return false;
  return (bitmap[(fieldNo - 1) / 32] & (0x80000000u >> ((fieldNo - 1) % 32))) != 0;
}

// A number outside 1 to 64 is ignored without a report, and setting a bit twice changes nothing.
void IsoBitSet(uint32_t* bitmap, int fieldNo) {
  if (fieldNo < 1 || fieldNo > 64) return;
  bitmap[(fieldNo - 1) / 32] |= 0x80000000u >> ((fieldNo - 1) % 32);
}

// The inverted mask keeps the other 31 bits of the word.
void IsoBitClear(uint32_t* bitmap, int fieldNo) {
  if (fieldNo < 1 || fieldNo > 64) return;
  bitmap[(fieldNo - 1) / 32] &= ~(0x80000000u >> ((fieldNo - 1) % 32));
}

// Shifting instead of copying memory gives the same wire order on any processor. Byte 5, for
// instance, is word 1 shifted right by 16.
void IsoBitmapToWire(const uint32_t* bitmap, unsigned char* wire) {
  for (int i = 0; i < 8; ++i) wire[i] = (unsigned char)(bitmap[i / 4] >> (24 - 8 * (i % 4)));
}

// The words are zeroed first because the bytes are ORed in, so wire must not overlap bitmap. The
// cast comes before the shift because a byte of 0x80 or more moved up by 24 would not fit a signed
// int.
void IsoBitmapFromWire(const unsigned char* wire, uint32_t* bitmap) {
  bitmap[0] = bitmap[1] = 0;
  for (int i = 0; i < 8; ++i) bitmap[i / 4] |= (uint32_t)wire[i] << (24 - 8 * (i % 4));
}
