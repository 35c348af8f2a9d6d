// The exports of keyshield.dll (standard calling convention, undecorated names, ordinals in
// keyshield.def) and the pointer types its callers bind them with by name at run time.
#pragma once
#include <windows.h>

extern "C" {
int WINAPI GetPinData(int pinCom, const char* panField, const char* amount, char* pinBuf, const char* cfgPath);
int WINAPI WriteWkey(int pinCom, const unsigned char* pinKey, const unsigned char* macKey);
// The trailing parameter has to stay in the signature: under 32-bit stdcall the callee pops its
// own arguments, so dropping it would unbalance the stack of a caller bound through SoftCalMacFn.
int WINAPI SoftCalMac(int len, unsigned char* msg, unsigned char* mac, int unused);
int WINAPI ShowAmt(int pinCom, const char* cardNo, const char* text);
int WINAPI EncryptTrk2(const char* track, unsigned char* out, int len);
int WINAPI EncryptTrk2Key(unsigned char* out, const char* unused);
int WINAPI GetRandomCode(const unsigned char* key, const unsigned char* in, unsigned char* out, const char* cfgPath);
int WINAPI GetPinDataAuto(const char* panField, const char* pin, unsigned char* out, const char* cfgPath);
}

// A pointer looked up by name carries no type, so the compiler cannot compare these typedefs with
// the exports. Each one must repeat its prototype above, WINAPI included; change the two together,
// or a caller passes arguments in a layout the export does not expect.
typedef int(WINAPI* GetPinDataFn)(int, const char*, const char*, char*, const char*);
typedef int(WINAPI* WriteWkeyFn)(int, const unsigned char*, const unsigned char*);
typedef int(WINAPI* SoftCalMacFn)(int, unsigned char*, unsigned char*, int);
typedef int(WINAPI* ShowAmtFn)(int, const char*, const char*);
typedef int(WINAPI* EncryptTrk2Fn)(const char*, unsigned char*, int);
typedef int(WINAPI* EncryptTrk2KeyFn)(unsigned char*, const char*);
typedef int(WINAPI* GetRandomCodeFn)(const unsigned char*, const unsigned char*, unsigned char*, const char*);
typedef int(WINAPI* GetPinDataAutoFn)(const char*, const char*, unsigned char*, const char*);
