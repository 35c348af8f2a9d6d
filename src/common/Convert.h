// Hex, packed BCD and two-byte length conversions for host-message fields and keys.
// Converters write no terminator; hex output is upper case, input either case.
#pragma once
#include <stdint.h>

bool BytesToHex(const unsigned char* in, char* out, uint16_t nDigits);
// A character that is not a hex digit packs as 0.
bool HexToBytes(const char* in, unsigned char* out, uint16_t nChars);
bool BcdToU16(const unsigned char* bcd, uint16_t* out, int nBytes);
bool U16ToBcd(uint16_t value, unsigned char* out, int nBytes);
int BE16ToInt(const unsigned char* p);
void IntToBE16(int value, unsigned char* out);
int IsAlnumText(const char* s, int n);

// Signed packed decimal and digit texts; nothing in the system calls these.
int PackedToLong(const unsigned char* packed, int32_t* out, int nBytes);
void LongToPacked(int32_t value, unsigned char* out, int nBytes);
short DigitsToULong(uint32_t* out, const char* text, int n);
short ULongToDigits(uint32_t value, char* out, int n);
