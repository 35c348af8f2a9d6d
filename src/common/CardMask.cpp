// Masking of card numbers for display by the TERMINF settings; every setting read is logged
// under the "EMV" tag. A setting longer than two characters counts as missing.
#include "CardMask.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "CfgFile.h"
#include "NoteLog.h"
#include "Paths.h"

namespace {

int ReadMaskSetting(const char* cfgPath, const char* key) {
  char value[3];  // the values are at most two characters
  if (GetCfgItemN(cfgPath, "TERMINF", key, value, sizeof value) != 0) {
    LOG_ERROR("EMV", "getstarcard(): No Found %s", key);
    snprintf(value, sizeof value, "0");
  }
  LOG_INFO("EMV", "getstarcard(): %s=%s", key, value);
  return atoi(value);
}

void MaskCard(const char* cfgPath, const char* pan, int len, char* out) {
  int star = ReadMaskSetting(cfgPath, "STAR_CARD");
  int left = ReadMaskSetting(cfgPath, "LEFT_STAR_CARD");
  int right = ReadMaskSetting(cfgPath, "RIGHT_STAR_CARD");
  MaskCardWith(star, left, right, pan, len, out);
}

}  // namespace

void MaskCardWith(int star, int left, int right, const char* pan, int len, char* out) {
  if (pan == nullptr || out == nullptr || len <= 0) return;
  if (len < 11) {
    memcpy(out, pan, (size_t)len);
    return;
  }
  // Unmasked copies never pass CARD_MASK_MAX characters, whatever the settings.
  if ((star == 1 && left + right > len + 1) || len > CARD_MASK_MAX) {
    memcpy(out, pan, (size_t)(len > CARD_MASK_MAX ? CARD_MASK_MAX : len));
    return;
  }
  for (int p = 0; p < len; ++p) {
    bool masked = star == 1 && p >= left && p < len - right;
    out[p] = masked ? '*' : pan[p];
  }
}

void getstarcard(const char* pan, int len, char* out) { MaskCard(gsPOSINI, pan, len, out); }

void getstarcard(const char* cfgPath, const char* pan, int len, char* out) {
  MaskCard(cfgPath != nullptr ? cfgPath : "", pan, len, out);
}
