// The entry points the engine binds by name from keyshield.dll and tallyroll.dll in its own
// folder at every call (myloaddll), and their release. The engine calls them only through gsLibs.
#pragma once

#if defined(_WIN32)
#define KIVO_STDCALL __stdcall
#else
#define KIVO_STDCALL
#endif

typedef int(KIVO_STDCALL* PfnGetPinData)(int pinCom, const char* panField, const char* amount, char* pinBuf,
                                         const char* cfgPath);
typedef int(KIVO_STDCALL* PfnGetPinDataAuto)(const char* panField, const char* pin, unsigned char* out,
                                             const char* cfgPath);
typedef int(KIVO_STDCALL* PfnWriteWkey)(int pinCom, const unsigned char* pinKey, const unsigned char* macKey);
typedef int(KIVO_STDCALL* PfnSoftCalMac)(int len, unsigned char* msg, unsigned char* mac, int unused);
typedef int(KIVO_STDCALL* PfnShowAmt)(int pinCom, const char* cardNo, const char* text);
typedef int(KIVO_STDCALL* PfnPrintReceipt)(const char* receiptPath, const char* cfgPath);
typedef int(KIVO_STDCALL* PfnEncryptTrk2)(const char* track, unsigned char* out, int len);
typedef int(KIVO_STDCALL* PfnEncryptTrk2Key)(unsigned char* out, const char* cfgPath);

struct EngineLibs {
  PfnGetPinData GetPinData;
  PfnGetPinDataAuto GetPinDataAuto;
  PfnWriteWkey WriteWkey;
  PfnSoftCalMac SoftCalMac;
  PfnShowAmt ShowAmt;
  PfnPrintReceipt PrintReceipt;
  PfnEncryptTrk2 EncryptTrk2;
  PfnEncryptTrk2Key EncryptTrk2Key;
};

// The bound entry points; all null outside a binding.
extern EngineLibs gsLibs;

// myloaddll results.
enum {
  BIND_OK = 0,
  BIND_NO_PINPAD = -1,          // keyshield.dll did not load
  BIND_NO_PRINTER = -2,         // tallyroll.dll did not load
  BIND_NO_GETPINDATA = -4,      // GetPinData or GetPinDataAuto
  BIND_NO_WRITEWKEY = -5,
  BIND_NO_SOFTCALMAC = -6,
  BIND_NO_SHOWAMT = -7,
  BIND_NO_PRINTRECEIPT = -8,
  BIND_NO_ENCRYPTTRK2 = -9,
  BIND_NO_ENCRYPTTRK2KEY = -10
};

// Loads gsPinpadDllPath and gsPrintDllPath of the path table and binds every entry point, in
// the documented order; stops at the first failure. Whatever an earlier binding still held is
// released first, so one myfreedll always frees everything.
int myloaddll(void);
// Frees whatever is loaded and clears gsLibs.
void myfreedll(void);

// The operating system's side: one library by full path, one export by name. Kept apart so
// the binding steps above stay plain code.
void* EngineLibOpen(const char* path);
void* EngineLibSymbol(void* lib, const char* name);
void EngineLibClose(void* lib);
