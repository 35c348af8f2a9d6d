// The one wipe of clear secrets; pure code, so native builds carry it too.
#include "Wipe.h"

void WipeSecret(void* p, size_t n) {
  if (!p) return;
  volatile unsigned char* v = (volatile unsigned char*)p;
  while (n--) *v++ = 0;
}
