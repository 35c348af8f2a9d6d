// Test-only caller of dealcore.dll as the dispatcher calls it: loads the library from this
// program's folder, binds PreDealcore by name, calls it with an InData read from a file and a
// DynData, and writes both records back with the result and which engine libraries stay loaded.
//
// dealcore_driver.exe call <InData file> <output prefix> [--nodesktop]
//     -> <prefix>.in (5,440 bytes), <prefix>.dyn (9,092 bytes), <prefix>.txt (key=value lines)
// dealcore_driver.exe norecord <output prefix>   -> <prefix>.txt: each call with one record null
// dealcore_driver.exe storekey <32 hex digits> | delkey     (the installation's key-store key)
// --nodesktop first moves the process to a window station of its own, as a service runs.
#include <windows.h>

#include <stdio.h>
#include <string.h>

#include <string>

#include "EngineRecords.h"
#include "Secrets.h"

namespace {

typedef int(__stdcall* PreDealcoreFn)(const char*, InData*, DynData*);

std::string Folder() {
  char path[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, path, sizeof path);
  std::string p = path;
  return p.substr(0, p.find_last_of('\\') + 1);
}

bool ReadAll(const char* path, void* out, size_t size) {
  FILE* f = fopen(path, "rb");
  if (!f) return false;
  size_t n = fread(out, 1, size, f);
  fclose(f);
  return n == size;
}

bool WriteAll(const std::string& path, const void* data, size_t size) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return false;
  size_t n = fwrite(data, 1, size, f);
  fclose(f);
  return n == size;
}

int Call(const char* inPath, const std::string& prefix, bool nodesktop) {
  std::string report;
  if (nodesktop) {
    HWINSTA station = CreateWindowStationA("KivoDriverStation", 0, WINSTA_ALL_ACCESS, NULL);
    report += std::string("station=") + (station && SetProcessWindowStation(station) ? "own" : "failed") + "\n";
  }
  static InData in;
  static DynData dyn;
  if (!ReadAll(inPath, &in, sizeof in)) return 2;
  memset(&dyn, 0x5A, sizeof dyn);  // the engine writes it whole
  HMODULE lib = LoadLibraryA((Folder() + "dealcore.dll").c_str());
  if (!lib) return 3;
  PreDealcoreFn fn = (PreDealcoreFn)(void*)GetProcAddress(lib, "PreDealcore");
  if (!fn) return 4;
  int result = fn("", &in, &dyn);
  char line[200];
  snprintf(line, sizeof line, "result=%d\nkeyshield_loaded=%d\ntallyroll_loaded=%d\n", result,
           GetModuleHandleA("keyshield.dll") != nullptr, GetModuleHandleA("tallyroll.dll") != nullptr);
  report += line;
  FreeLibrary(lib);
  if (!WriteAll(prefix + ".in", &in, sizeof in) || !WriteAll(prefix + ".dyn", &dyn, sizeof dyn) ||
      !WriteAll(prefix + ".txt", report.data(), report.size()))
    return 5;
  return 0;
}

// Both calls with one record missing: their results and whether the other record stayed as it was.
int CallWithoutRecord(const std::string& prefix) {
  static InData in, inBefore;
  static DynData dyn, dynBefore;
  memset(&in, 0x33, sizeof in);
  memset(&dyn, 0x5A, sizeof dyn);
  inBefore = in;
  dynBefore = dyn;
  HMODULE lib = LoadLibraryA((Folder() + "dealcore.dll").c_str());
  if (!lib) return 3;
  PreDealcoreFn fn = (PreDealcoreFn)(void*)GetProcAddress(lib, "PreDealcore");
  if (!fn) return 4;
  int noIn = fn("", nullptr, &dyn);
  int noDyn = fn("", &in, nullptr);
  FreeLibrary(lib);
  char line[200];
  snprintf(line, sizeof line, "no_in=%d\nno_dyn=%d\ndyn_kept=%d\nin_kept=%d\n", noIn, noDyn,
           memcmp(&dyn, &dynBefore, sizeof dyn) == 0, memcmp(&in, &inBefore, sizeof in) == 0);
  return WriteAll(prefix + ".txt", line, strlen(line)) ? 0 : 5;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 4 && strcmp(argv[1], "call") == 0)
    return Call(argv[2], argv[3], argc > 4 && strcmp(argv[4], "--nodesktop") == 0);
  if (argc == 3 && strcmp(argv[1], "norecord") == 0) return CallWithoutRecord(argv[2]);
  if (argc == 3 && strcmp(argv[1], "storekey") == 0) return WriteInstallSecret(kSecretKeyStoreKey, argv[2]) == 0 ? 0 : 1;
  if (argc == 2 && strcmp(argv[1], "delkey") == 0) return DeleteInstallSecret(kSecretKeyStoreKey) == 0 ? 0 : 1;
  fprintf(stderr, "usage: dealcore_driver call <in> <prefix> [--nodesktop] | norecord <prefix> | storekey <hex> | delkey\n");
  return 1;
}
