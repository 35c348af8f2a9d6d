// The binding steps of the engine's two libraries: one helper loads a library, one turns an
// export into a typed pointer, and a table gives each step its failure code.
#include "EngineLibs.h"

#include <string.h>

#include "NoteLog.h"
#include "Paths.h"

namespace {

// Binds the engine's two libraries into gsLibs for the length of one call. myloaddll drops any
// earlier binding, opens both libraries and fills the pointers one by one. A failed step returns
// at once and leaves in place what was already loaded, so myfreedll is needed after a failure too.
const char kTag[] = "SALE";

void* ghPinpadLib = nullptr;
void* ghPrintLib = nullptr;

// A null library or a missing export puts null in the slot, so no old pointer survives there.
template <typename Fn>
bool BindExport(void* lib, const char* name, Fn* slot) {
  void* p = lib ? EngineLibSymbol(lib, name) : nullptr;
  *slot = reinterpret_cast<Fn>(p);
  if (p == nullptr) LOG_ERROR(kTag, "GetProcAddress %s failed", name);
  return p != nullptr;
}

void* LoadEngineLib(const char* path) {
  // An empty path counts as a failed load without asking the system.
  void* lib = path[0] ? EngineLibOpen(path) : nullptr;
  if (lib == nullptr) LOG_ERROR(kTag, "LoadLibrary %s failed", path);
  return lib;
}

}  // namespace

int myloaddll(void) {
  myfreedll();
  LOG_DEBUG(kTag, "gsPinpadDllPath = %s", gsPinpadDllPath);
  LOG_DEBUG(kTag, "gsPrintDllPath = %s", gsPrintDllPath);
  ghPinpadLib = LoadEngineLib(gsPinpadDllPath);
  if (ghPinpadLib == nullptr) return BIND_NO_PINPAD;
  ghPrintLib = LoadEngineLib(gsPrintDllPath);
  if (ghPrintLib == nullptr) return BIND_NO_PRINTER;
  if (!BindExport(ghPinpadLib, "GetPinData", &gsLibs.GetPinData)) return BIND_NO_GETPINDATA;
  // Shares its code with GetPinData, so -4 alone does not tell which one is missing; the log line
  // does.
  if (!BindExport(ghPinpadLib, "GetPinDataAuto", &gsLibs.GetPinDataAuto)) return BIND_NO_GETPINDATA;
  if (!BindExport(ghPinpadLib, "WriteWkey", &gsLibs.WriteWkey)) return BIND_NO_WRITEWKEY;
  if (!BindExport(ghPinpadLib, "SoftCalMac", &gsLibs.SoftCalMac)) return BIND_NO_SOFTCALMAC;
  if (!BindExport(ghPinpadLib, "ShowAmt", &gsLibs.ShowAmt)) return BIND_NO_SHOWAMT;
  if (!BindExport(ghPrintLib, "PrintReceipt", &gsLibs.PrintReceipt)) return BIND_NO_PRINTRECEIPT;
  if (!BindExport(ghPinpadLib, "EncryptTrk2", &gsLibs.EncryptTrk2)) return BIND_NO_ENCRYPTTRK2;
  if (!BindExport(ghPinpadLib, "EncryptTrk2Key", &gsLibs.EncryptTrk2Key)) return BIND_NO_ENCRYPTTRK2KEY;
  return BIND_OK;
}

void myfreedll(void) {
  // The pointers go first, so gsLibs does not point into a closed library.
  memset(&gsLibs, 0, sizeof gsLibs);
  if (ghPinpadLib) EngineLibClose(ghPinpadLib);
  if (ghPrintLib) EngineLibClose(ghPrintLib);
  ghPinpadLib = ghPrintLib = nullptr;
}
