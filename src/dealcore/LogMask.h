// Card numbers inside free log text. MaskCardRuns: every run of 13 to 32 digits keeps its first
// 6 and last 4 digits, the rest become '*'; longer runs (packed batch entries) are starred whole.
#pragma once
#include <stddef.h>

void MaskCardRuns(char* text, size_t len);
// Every occurrence of the card number (cardLen digits, 11 or more) keeps its first 6 and last 4.
void MaskCardNumber(char* text, size_t len, const char* card, size_t cardLen);
