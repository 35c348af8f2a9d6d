// The terminal's keys: the master and track-protect keys of key.ini (encrypted under the
// installation's key-store key) and the working keys of the settings (encrypted under the master).
#pragma once

enum { KEY_LEN = 16, KEY_HEX_LEN = 32 };

// TERM_ID of section TERMINF in cfgPath, then that terminal's entry of section MASTER_KEY
// (or TRK_PROTECT_KEY) of keyFile: 32 hex digits decrypted as two blocks under storeKey.
// 0; -1 TERM_ID unreadable; -2 the entry missing or not 32 hex digits. Each failure is logged.
int LoadMasterKey(const char* cfgPath, const char* keyFile, const unsigned char* storeKey, unsigned char* out);
int LoadTrackKey(const char* cfgPath, const char* keyFile, const unsigned char* storeKey, unsigned char* out);

// PIN_KEY and MAC_KEY of cfgPath, each 32 hex digits decrypted half by half under the master
// key into the clear PIN and MAC keys. A key that is missing or not 32 hex digits is refused
// (logged) and left zero, never an older value: then -1, else 0.
int LoadWorkKeys(const char* cfgPath, const unsigned char* masterKey, unsigned char* pinKey,
                 unsigned char* macKey);
