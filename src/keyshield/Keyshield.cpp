// keyshield.dll: the soft PIN pad's exports, the key store loaded when the library attaches,
// and the state that carries from one export to the next while it stays loaded.
#include "Keyshield.h"

#include <ntsecapi.h>
#include <stdio.h>
#include <string.h>

#include "CWinApp.h"
#include "CfgFile.h"
#include "Convert.h"
#include "KeyStore.h"
#include "KivoPlatform.h"
#include "NoteLog.h"
#include "Paths.h"
#include "PinCipher.h"
#include "PinDialog.h"
#include "PinpadCfg.h"
#include "Secrets.h"
#include "Tdes.h"

namespace {

// Turns PINs, messages and track data into their encrypted or authenticated forms with keys held
// in library-wide state. Attaching loads the master and track-protect keys, and the library
// refuses to load without them. The PIN and MAC exports then reload the working keys from the
// settings file on each call, decrypting them under the master key. WriteWkey and SoftCalMac take
// no path and use the one last set, while EncryptTrk2Key depends on the session key left by
// EncryptTrk2. Detaching wipes the keys.
const char kTag[] = "PINPAD_SOFT";

// Library-wide state, one copy per load. The configuration path is gsPOSINI, which the
// logger reads too, so the log follows the file the caller names.
unsigned char gMasterKey[KEY_LEN];
unsigned char gTrackKey[KEY_LEN];
// This key and gMacKey are refilled by LoadWorkKeys on each PIN or MAC call, so a change in the
// settings takes effect at the next one.
unsigned char gPinKey[KEY_LEN];
unsigned char gMacKey[KEY_LEN];
// Made by EncryptTrk2 and read by EncryptTrk2Key; it holds the digits of the latest track only.
char gszSessionKey[SESSION_DIGITS + 1];
char gKeyFile[KIVO_PATH_MAX];
PinpadCfg gCfg;

void WipeState() {
  WipeSecret(gMasterKey, sizeof gMasterKey);
  WipeSecret(gTrackKey, sizeof gTrackKey);
  WipeSecret(gPinKey, sizeof gPinKey);
  WipeSecret(gMacKey, sizeof gMacKey);
  WipeSecret(gszSessionKey, sizeof gszSessionKey);
  WipeSecret(gszPassword, sizeof gszPassword);
  WipeSecret(&gCfg, sizeof gCfg);
}

// A path that does not fit leaves the path empty, so every later read and write fails.
void SetCfgPath(const char* path) {
  // A null path is given the refused length, so it takes the same error branch as one that is too
  // long.
  size_t n = path ? strnlen(path, KIVO_PATH_MAX) : (size_t)KIVO_PATH_MAX;
  if (n < KIVO_PATH_MAX) {
    memcpy(gsPOSINI, path, n + 1);
    return;
  }
  LOG_ERROR(kTag, "配置文件路径为空或超长");
  gsPOSINI[0] = '\0';
}

bool ReadStoreKey(unsigned char* key) {
  char text[SECRET_BUF];
  int rc = ReadInstallSecret(kSecretKeyStoreKey, text, sizeof text);
  // The key is filled only on success, so callers must check the result before using it.
  if (rc == SECRET_OK) HexToBytes(text, key, KEY_HEX_LEN);
  WipeSecret(text, sizeof text);
  if (rc != SECRET_OK) LOG_ERROR(kTag, "读取安装设置%s失败(%d)", kSecretKeyStoreKey, rc);
  return rc == SECRET_OK;
}

BOOL KeyshieldInit() {
  char dir[KIVO_PATH_MAX];
  if (PlatModuleDir(dir, sizeof dir) != 0) return FALSE;
  // This is the settings path until an export that takes one replaces it.
  int a = snprintf(gsPOSINI, sizeof gsPOSINI, "%ssetbench.ini", dir);
  int b = snprintf(gKeyFile, sizeof gKeyFile, "%skey.ini", dir);
  // snprintf returns the length it needed, so a value at or above the buffer size means the path
  // was cut.
  if (a < 0 || a >= (int)sizeof gsPOSINI || b < 0 || b >= (int)sizeof gKeyFile) return FALSE;
  LOG_INFO(kTag, "配置文件: %s", gsPOSINI);

  unsigned char storeKey[KEY_LEN];
  // The order matters: both key loads need the store key, and the first failure skips the rest.
  bool ok = ReadStoreKey(storeKey) && LoadMasterKey(gsPOSINI, gKeyFile, storeKey, gMasterKey) == 0 &&
            LoadTrackKey(gsPOSINI, gKeyFile, storeKey, gTrackKey) == 0;
  WipeSecret(storeKey, sizeof storeKey);
  // The master key may already be loaded when the track key fails, so the state is cleared before
  // the load is refused.
  if (!ok) WipeState();
  return ok ? TRUE : FALSE;
}

bool PanFieldOk(const char* panField) {
  // Looking one character past the limit tells a field of the right length from a longer one
  // without reading further.
  return panField && strnlen(panField, PAN_FIELD_LEN + 1) == PAN_FIELD_LEN;
}

// The account field for a log line: first 6 and last 4 characters, the rest masked.
void MaskPanField(const char* panField, char* out) {
  size_t n = panField ? strnlen(panField, PAN_FIELD_LEN) : 0;
  // With 16 characters, positions 0 to 5 and 12 to 15 stay readable and 6 to 11 become asterisks.
  for (size_t i = 0; i < n; ++i) out[i] = (i < 6 || i + 4 >= n) ? panField[i] : '*';
  out[n] = '\0';
}

// gszPassword becomes the PIN block in out. 1 block written; 0 empty PIN; -2 not six digits.
// The clear PIN is wiped on every path.
int FinishPinBlock(const char* panField, unsigned char* out) {
  size_t n = strnlen(gszPassword, PIN_BUF);
  int rc;
  if (n == 0) {
    // An empty PIN leaves out untouched, so the caller has to tell it from a written block by the
    // 0.
    rc = 0;
  } else if (n != PIN_LEN || !IsDigitText(gszPassword, PIN_LEN)) {
    LOG_ERROR(kTag, "输入的密码长度不对，不为6位也不为空");
    rc = -2;
  } else {
    unsigned char block[8];
    BuildPinBlock(gPinKey, panField, gszPassword, block);
    // Eight binary bytes, not text: the block may contain zeros and has no terminator.
    memcpy(out, block, sizeof block);
    WipeSecret(block, sizeof block);
    rc = 1;
  }
  WipeSecret(gszPassword, sizeof gszPassword);
  return rc;
}

// The system's random generator, in the form MakeSessionDigits takes as a callback; a failure
// there ends EncryptTrk2 without a key.
bool FillRandom(unsigned char* buf, unsigned n) { return RtlGenRandom(buf, n) != FALSE; }

int WriteKeyHex(const char* name, const unsigned char* key) {
  char hex[KEY_HEX_LEN + 1];
  BytesToHex(key, hex, KEY_HEX_LEN);
  hex[KEY_HEX_LEN] = '\0';
  int rc = SetCfgItem(gsPOSINI, "TERMINF", name, hex);
  WipeSecret(hex, sizeof hex);
  if (rc != 0) {
    LOG_ERROR(kTag, "SetCfgItem %s ERROR", name);
    return -8;
  }
  return 0;
}

// The application object: its initialisation decides whether the library loads.
class CKeyshieldApp : public CWinApp {
 public:
  CKeyshieldApp() : CWinApp("keyshield") { m_pszLogTag = kTag; }
  BOOL InitInstance() override { return KeyshieldInit(); }
  int ExitInstance() override {
    // Goes before the base class's own exit work, so the keys are cleared first.
    WipeState();
    return CWinApp::ExitInstance();
  }
};

CKeyshieldApp theApp;

}  // namespace

// pinBuf is both input and output: it may bring the clear PIN and receives the block. Besides
// FinishPinBlock's results it returns -1 for refused working keys, a null buffer or a dialog that
// did not end with 1, -3 for the account field, -8 for the configuration and -9 for the dialog
// switch.
extern "C" int WINAPI GetPinData(int pinCom, const char* panField, const char* amount, char* pinBuf,
                                 const char* cfgPath) {
  SetCfgPath(cfgPath);
  char masked[PAN_FIELD_LEN + 1];
  MaskPanField(panField, masked);
  LOG_DEBUG(kTag, "GetPinData port=[%d] pan=[%s] amount=[%.12s]", pinCom, masked, amount ? amount : "");
  if (ReadConfig(gsPOSINI, &gCfg) != 0) {
    LOG_ERROR(kTag, "ReadConfig error");
    return -8;
  }
  if (LoadWorkKeys(gsPOSINI, gMasterKey, gPinKey, gMacKey) != 0) return -1;
  char flag[256];
  // The switch may have at most two characters, and only the first is looked at below.
  if (GetCfgItemN(gsPOSINI, "TERMINF", "NEED_PASSWD_DLG", flag, sizeof flag) != 0 || strlen(flag) > 2) {
    LOG_ERROR(kTag, "get NEED_PASSWD_DLG from file [%s] error", gsPOSINI);
    return -9;
  }
  if (!pinBuf) {
    LOG_ERROR(kTag, "GetPinData: PIN buffer is null");
    return -1;
  }
  if (!PanFieldOk(panField)) {
    LOG_ERROR(kTag, "卡号长度不对，请传入16位卡号");
    return -3;
  }
  // Only '1' opens the dialog; any other value, an empty one included, takes the PIN from pinBuf.
  if (flag[0] == '1') {
    if (ShowPinDialog() != 1) {
      WipeSecret(gszPassword, sizeof gszPassword);
      return -1;
    }
  } else {
    // One character more than a PIN is examined, so seven or more count as 7 and are refused.
    // Length 0 passes, and FinishPinBlock turns it into result 0.
    size_t n = strnlen(pinBuf, PIN_LEN + 1);
    if (n != 0 && n != PIN_LEN) {
      LOG_ERROR(kTag, "输入的密码长度不对，不为6位也不为空");
      return -2;
    }
    memcpy(gszPassword, pinBuf, n);
    gszPassword[n] = '\0';
  }
  // The PIN has been copied to gszPassword by now, so the block can overwrite pinBuf, which needs
  // room for 8 bytes.
  return FinishPinBlock(panField, (unsigned char*)pinBuf);
}

// The variant without a dialog: the PIN comes from the caller and the block goes to a separate
// buffer.
extern "C" int WINAPI GetPinDataAuto(const char* panField, const char* pin, unsigned char* out,
                                     const char* cfgPath) {
  SetCfgPath(cfgPath);
  if (ReadConfig(gsPOSINI, &gCfg) != 0) {
    LOG_ERROR(kTag, "ReadConfig error");
    return -8;
  }
  if (LoadWorkKeys(gsPOSINI, gMasterKey, gPinKey, gMacKey) != 0) return -1;
  if (!PanFieldOk(panField)) {
    LOG_ERROR(kTag, "卡号长度不对，请传入16位卡号");
    return -3;
  }
  // A null PIN counts as too long and gives -2, not the 0 of an empty one.
  size_t n = pin ? strnlen(pin, PIN_LEN + 1) : (size_t)PIN_LEN + 1;
  if (n != 0 && n != PIN_LEN) {
    LOG_ERROR(kTag, "输入的密码长度不对，不为6位也不为空");
    return -2;
  }
  // Answered before out is checked, so an empty PIN needs no output buffer.
  if (n == 0) {
    LOG_INFO(kTag, "密码为空");
    return 0;
  }
  if (!out) {
    LOG_ERROR(kTag, "GetPinDataAuto: output is null");
    return -1;
  }
  memcpy(gszPassword, pin, n);
  gszPassword[n] = '\0';
  return FinishPinBlock(panField, out);
}

// Stores the bytes as given, in hex. LoadWorkKeys later decrypts them under the master key, so
// both must arrive encrypted under it. The keys in memory do not change here.
extern "C" int WINAPI WriteWkey(int, const unsigned char* pinKey, const unsigned char* macKey) {
  if (!pinKey || !macKey) {
    LOG_ERROR(kTag, "WriteWkey: key is null");
    return -8;
  }
  int rc = WriteKeyHex("PIN_KEY", pinKey);
  // MAC_KEY is written only after PIN_KEY succeeded; if the second write fails, the new PIN_KEY
  // stays in the settings.
  return rc != 0 ? rc : WriteKeyHex("MAC_KEY", macKey);
}

extern "C" int WINAPI SoftCalMac(int len, unsigned char* msg, unsigned char* mac, int) {
  if (ReadConfig(gsPOSINI, &gCfg) != 0) {
    LOG_ERROR(kTag, "ReadConfig error");
    return -8;
  }
  LoadWorkKeys(gsPOSINI, gMasterKey, gPinKey, gMacKey);  // a refused key is zero; the MAC says so
  // A zero length is accepted even with a null message; the output buffer is required in every
  // case.
  if (len < 0 || len > MAC_MAX_LEN || (len > 0 && !msg) || !mac) {
    LOG_ERROR(kTag, "SoftCalMac: length %d out of range or buffer null", len);
    return -8;
  }
  // Field 64's bitmap bit is marked before the MAC is computed over the message.
  if (len > MAC_BIT_BYTE) msg[MAC_BIT_BYTE] |= 0x01;
  // CalcMac works on this copy, so the only change the caller sees in msg is the bitmap bit set
  // above.
  unsigned char copy[MAC_MAX_LEN];
  if (len > 0) memcpy(copy, msg, (size_t)len);
  CalcMac(gMacKey, copy, len, (char*)mac);
  WipeSecret(copy, (unsigned)len);
  return 0;
}

extern "C" int WINAPI ShowAmt(int, const char*, const char*) { return 0; }

extern "C" int WINAPI EncryptTrk2(const char* track, unsigned char* out, int len) {
  if (!out) {
    LOG_ERROR(kTag, "EncryptTrk2: output is null");
    return 0;
  }
  // Every path returns 0, so the result does not show a refusal. Clearing first means a refused
  // track leaves an all-zero block instead of old data.
  memset(out, 0, TRACK_BLOCK_LEN);
  if (!track || len < 0 || len > TRACK_MAX_LEN) {
    LOG_ERROR(kTag, "EncryptTrk2: track length %d out of range", len);
    return 0;
  }
  // Each track gets fresh digits that replace the previous ones, so EncryptTrk2Key has to be
  // called before the next track is encrypted.
  if (!MakeSessionDigits(gszSessionKey, FillRandom)) {
    LOG_ERROR(kTag, "EncryptTrk2: no random session key");
    return 0;
  }
  unsigned char packed[TRACK_BLOCK_LEN];
  unsigned char key[KEY_LEN];
  PackTrack(track, len, packed);
  PackSessionKey(gszSessionKey, key);
  EncryptTrackBlocks(key, packed, out);
  WipeSecret(packed, sizeof packed);
  WipeSecret(key, sizeof key);
  return 0;
}

extern "C" int WINAPI EncryptTrk2Key(unsigned char* out, const char*) {
  if (!out) {
    LOG_ERROR(kTag, "EncryptTrk2Key: output is null");
    return 0;
  }
  // Puts the digits of the last EncryptTrk2 under the track-protect key, so that call must come
  // first.
  EncryptSessionKey(gTrackKey, gszSessionKey, out);
  return 0;
}

extern "C" int WINAPI GetRandomCode(const unsigned char* key, const unsigned char* in, unsigned char* out,
                                    const char* cfgPath) {
  SetCfgPath(cfgPath);
  if (!key || !in || !out) {
    LOG_ERROR(kTag, "GetRandomCode: argument is null");
    return 0;
  }
  // Decrypts two 8-byte blocks, 16 bytes in and out, under the caller's own key; none of the
  // library's loaded keys is involved.
  TdesDecryptTwoBlocks(key, in, out);
  return 0;
}
