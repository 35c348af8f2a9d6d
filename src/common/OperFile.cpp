// Password blocks of oper.ini. The stored format is reversible DES of digits, so the key comes
// only from the installation secrets and no text, key or block is ever logged.
#include "OperFile.h"

#include <stdio.h>
#include <string.h>

#include "CfgFile.h"
#include "Des.h"
#include "NoteLog.h"
#include "Secrets.h"
#include "TextUtil.h"

const char kOperSection[] = "OPER";
const char kManageOperSection[] = "MANAGEOPER";
const char kOperAppSection[] = "APP";

namespace {

const char kFill[] = "FFFFFFFFFFFFFFFF";

// Characters beyond the hex digits would pack to the same nibble and collide.
bool AllDigits(const char* s) {
  for (; *s; ++s)
    if (*s < '0' || *s > '9') return false;
  return true;
}

// Bounded copy of an operator text; false when it does not fit.
bool CopyText(char* dst, size_t cap, const char* src) {
  size_t n = strnlen(src, cap);
  if (n >= cap) return false;
  memcpy(dst, src, n + 1);
  return true;
}

}  // namespace

int MakeOperBlockWithKey(const char* number, const char* password, const char* keyHex, char* out,
                         size_t cap) {
  if (out && cap) memset(out, 0, cap);
  if (!keyHex || CheckSecretFormat(kSecretOperKey, keyHex, strnlen(keyHex, OPER_BLOCK_LEN + 1)) != SECRET_OK)
    return OPER_KEY_MISSING;
  if (!number || !password || !out || cap < OPER_BLOCK_BUF) return OPER_BAD_TEXT;

  char num[OPER_TEXT_MAX + 1];
  char pwd[OPER_TEXT_MAX + 1];
  char text[OPER_BLOCK_LEN + 1];
  int result = OPER_BAD_TEXT;
  if (CopyText(num, sizeof num, number) && CopyText(pwd, sizeof pwd, password)) {
    TrimSpaces(num);
    TrimSpaces(pwd);
    if (AllDigits(num) && AllDigits(pwd)) {
      // Only the first 16 characters count; the fill completes a short pair.
      size_t used = 0;
      const char* parts[] = {num, pwd, kFill};
      for (const char* p : parts) {
        for (; *p && used < OPER_BLOCK_LEN; ++p) text[used++] = *p;
      }
      text[used] = '\0';
      DesEncryptHex(text, keyHex, out);
      out[OPER_BLOCK_LEN] = '\0';
      result = OPER_ACCEPTED;
    }
  }
  WipeSecret(num, sizeof num);
  WipeSecret(pwd, sizeof pwd);
  WipeSecret(text, sizeof text);
  return result;
}

int MakeOperBlock(const char* number, const char* password, char* out, size_t cap) {
  if (out && cap) memset(out, 0, cap);
  char key[SECRET_BUF];
  int rc = ReadInstallSecret(kSecretOperKey, key, sizeof key);
  if (rc != SECRET_OK) {
    LOG_ERROR("EMV", "operator-password key unavailable (%s, code %d)", kSecretOperKey, rc);
    return OPER_KEY_MISSING;
  }
  int result = MakeOperBlockWithKey(number, password, key, out, cap);
  WipeSecret(key, sizeof key);
  return result;
}

int CheckOperPassword(const char* operIni, const char* section, const char* number,
                      const char* password) {
  char block[OPER_BLOCK_BUF];
  int made = MakeOperBlock(number ? number : "", password ? password : "", block, sizeof block);
  if (made == OPER_KEY_MISSING) return OPER_KEY_MISSING;

  // An empty key would match a line that begins with "=".
  if (!operIni || !section || !number || !*number) {
    WipeSecret(block, sizeof block);
    return OPER_NOT_FOUND;
  }
  char stored[CFG_MAX_VALUE + 3];
  int rc = GetCfgItemN(operIni, section, number, stored, sizeof stored);
  int result;
  if (rc == -4) {
    result = OPER_WRONG_PASSWORD;  // present, but far longer than any block
  } else if (rc != 0) {
    result = OPER_NOT_FOUND;
  } else if (made != OPER_ACCEPTED) {
    result = OPER_WRONG_PASSWORD;
  } else {
    result = strcmp(stored, block) == 0 ? OPER_ACCEPTED : OPER_WRONG_PASSWORD;
  }
  WipeSecret(block, sizeof block);
  WipeSecret(stored, sizeof stored);
  return result;
}
