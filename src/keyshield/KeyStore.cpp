// Loading and decrypting the terminal's keys. Pure code; no key, hex form or half of one is
// ever logged, and every clear scratch copy is wiped before returning.
#include "KeyStore.h"

#include <string.h>

#include "CfgFile.h"
#include "Convert.h"
#include "NoteLog.h"
#include "PinCipher.h"
#include "Tdes.h"
#include "Trim.h"

namespace {

const char kTag[] = "PINPAD_SOFT";
enum { kLineBuf = 256 };

// The trimmed value of key in section into buf when it is exactly 32 hex digits.
bool ReadKeyHex(const char* path, const char* section, const char* key, char* buf) {
  if (GetCfgItemN(path, section, key, buf, kLineBuf) != 0) return false;
  AllTrim(buf);
  return strlen(buf) == KEY_HEX_LEN && IsHexText(buf, KEY_HEX_LEN);
}

int LoadStoreEntry(const char* cfgPath, const char* keyFile, const char* section,
                   const unsigned char* storeKey, unsigned char* out) {
  char termId[kLineBuf];
  if (GetCfgItemN(cfgPath, "TERMINF", "TERM_ID", termId, sizeof termId) != 0 || termId[0] == '\0') {
    LOG_ERROR(kTag, "%s 获取终端号失败", cfgPath);
    return -1;
  }
  char hex[kLineBuf];
  if (!ReadKeyHex(keyFile, section, termId, hex)) {
    LOG_ERROR(kTag, "[%s]中获取%s失败", keyFile, section);
    WipeSecret(hex, sizeof hex);
    return -2;
  }
  unsigned char sealed[KEY_LEN];
  HexToBytes(hex, sealed, KEY_HEX_LEN);
  TdesDecryptTwoBlocks(storeKey, sealed, out);
  WipeSecret(hex, sizeof hex);
  WipeSecret(sealed, sizeof sealed);
  return 0;
}

bool LoadWorkKey(const char* cfgPath, const char* name, const unsigned char* masterKey, unsigned char* out) {
  char hex[kLineBuf];
  bool ok = ReadKeyHex(cfgPath, "TERMINF", name, hex);
  if (ok) {
    unsigned char sealed[KEY_LEN];
    HexToBytes(hex, sealed, KEY_HEX_LEN);
    TdesDecryptBlock(masterKey, sealed, out);
    TdesDecryptBlock(masterKey, sealed + 8, out + 8);
    WipeSecret(sealed, sizeof sealed);
  } else {
    LOG_ERROR(kTag, "%s 不是32位十六进制数", name);
  }
  WipeSecret(hex, sizeof hex);
  return ok;
}

}  // namespace

int LoadMasterKey(const char* cfgPath, const char* keyFile, const unsigned char* storeKey, unsigned char* out) {
  return LoadStoreEntry(cfgPath, keyFile, "MASTER_KEY", storeKey, out);
}

int LoadTrackKey(const char* cfgPath, const char* keyFile, const unsigned char* storeKey, unsigned char* out) {
  return LoadStoreEntry(cfgPath, keyFile, "TRK_PROTECT_KEY", storeKey, out);
}

int LoadWorkKeys(const char* cfgPath, const unsigned char* masterKey, unsigned char* pinKey,
                 unsigned char* macKey) {
  WipeSecret(pinKey, KEY_LEN);
  WipeSecret(macKey, KEY_LEN);
  // Each key on its own: a MAC still uses a good MAC_KEY when PIN_KEY is refused.
  bool pinOk = LoadWorkKey(cfgPath, "PIN_KEY", masterKey, pinKey);
  bool macOk = LoadWorkKey(cfgPath, "MAC_KEY", masterKey, macKey);
  return pinOk && macOk ? 0 : -1;
}
