// Card numbers inside free log text: every run of 13 to 32 digits keeps its first 6 and last 4
// digits, the rest become '*'. Longer runs (packed batch entries) are starred whole.
#pragma once
#include <stddef.h>

void MaskCardRuns(char* text, size_t len);
