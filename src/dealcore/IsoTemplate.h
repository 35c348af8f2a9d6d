// The request templates, indexed by the internal trade type: message type, processing code and
// the fields of the bitmap before the per-trade adjustments. Constant data of 24-byte rows.
#pragma once
#include <stdint.h>

#pragma pack(push, 1)
struct IsoTemplate {
  unsigned char mti[2];   // BCD
  unsigned char proc[3];  // BCD
  unsigned char zero_5[3];
  uint32_t bitmap[2];     // fields 1-32, then 33-64; field 1 or 33 in the most significant bit
  unsigned char zero_16[8];
};
#pragma pack(pop)
static_assert(sizeof(IsoTemplate) == 24, "template row layout");

enum { ISO_TEMPLATE_COUNT = 36 };

extern const IsoTemplate gsIsoTemplate[ISO_TEMPLATE_COUNT];

// The row of an internal trade type, or null when the type has none.
const IsoTemplate* IsoTemplateFor(int tradeType);

// A bitmap in the row's form (two words, field 1 or 33 in the most significant bit).
bool IsoBitTest(const uint32_t* bitmap, int fieldNo);
void IsoBitSet(uint32_t* bitmap, int fieldNo);
void IsoBitClear(uint32_t* bitmap, int fieldNo);
// The 8 wire bytes: field n is bit 0x80 >> ((n - 1) % 8) of byte (n - 1) / 8.
void IsoBitmapToWire(const uint32_t* bitmap, unsigned char* wire);
void IsoBitmapFromWire(const unsigned char* wire, uint32_t* bitmap);
