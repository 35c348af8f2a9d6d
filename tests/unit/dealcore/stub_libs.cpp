// Stand-ins for keyshield.dll and tallyroll.dll in the binding tests: every entry point the
// engine binds, each left out when its OMIT_<name> is defined (built once per missing export).
#define STUB_EXPORT extern "C" __declspec(dllexport)

#ifndef OMIT_GetPinData
STUB_EXPORT int __stdcall GetPinData(int, const char*, const char*, char*, const char*) { return 0; }
#endif
#ifndef OMIT_GetPinDataAuto
STUB_EXPORT int __stdcall GetPinDataAuto(const char*, const char*, unsigned char*, const char*) { return 0; }
#endif
#ifndef OMIT_WriteWkey
STUB_EXPORT int __stdcall WriteWkey(int, const unsigned char*, const unsigned char*) { return 0; }
#endif
#ifndef OMIT_SoftCalMac
STUB_EXPORT int __stdcall SoftCalMac(int, unsigned char*, unsigned char* mac, int) {
  for (int i = 0; i < 8; ++i) mac[i] = '0';
  return 0;
}
#endif
#ifndef OMIT_ShowAmt
STUB_EXPORT int __stdcall ShowAmt(int, const char*, const char*) { return 0; }
#endif
#ifndef OMIT_PrintReceipt
STUB_EXPORT int __stdcall PrintReceipt(const char*, const char*) { return 0; }
#endif
#ifndef OMIT_EncryptTrk2
STUB_EXPORT int __stdcall EncryptTrk2(const char*, unsigned char*, int) { return 0; }
#endif
#ifndef OMIT_EncryptTrk2Key
STUB_EXPORT int __stdcall EncryptTrk2Key(unsigned char*, const char*) { return 0; }
#endif
