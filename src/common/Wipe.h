// Wiping of clear secrets (PINs, keys, passwords) from memory, in a way the compiler keeps.
#pragma once
#include <stddef.h>

// Zeroes n bytes through a volatile pointer; a null pointer or zero count does nothing.
void WipeSecret(void* p, size_t n);
