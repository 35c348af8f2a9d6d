// The parameter update's test fixture (see twkit.h).
#include "twkit.h"

#include <windows.h>

#include <set>

namespace twkit {

// Each line ends in CR LF, so the text can be put straight into the TERMINF section.
const char kStepsDone[] = "KIVO_ISMODIFYSHORTCUT=1\r\nKIVO_ISDELETESYNCWELL=1\r\n";

// The extra lines continue TERMINF and must each end their own line. The rest has to begin with a
// section header, or its keys would land in TERMINF too.
std::string SetbenchIni(const std::string& terminfExtra, const std::string& rest) {
  return "[TERMINF]\r\nLOG_LEVEL=DEBUG\r\nLOG_FILE_NAME=tunewise\r\nDUMP_FILE_NAME=tunewisedump\r\n" + terminfExtra +
         rest;
}

// A library without the export gives -101. Freeing the library after each call lets the next one
// load it anew, so a second call relies on what was saved to disk.
int CallUpdateParam(const std::string& dir) {
  HMODULE lib = LoadLibraryA((dir + "tunewise.dll").c_str());
  if (!lib) return -100;
  typedef int (*UpdateParamFn)(void);
  UpdateParamFn fn = (UpdateParamFn)(void*)GetProcAddress(lib, "UpdateParam");
  int rc = fn ? fn() : -101;
  FreeLibrary(lib);
  return rc;
}

// The default text tells an absent key from one with an empty value. Values longer than 511
// characters are cut.
std::string Ini(const std::string& path, const std::string& section, const std::string& key) {
  char buf[512];
  GetPrivateProfileStringA(section.c_str(), key.c_str(), "<missing>", buf, sizeof buf, path.c_str());
  return buf;
}

std::string ListFolder(const std::string& dir) {
  // The set sorts the names, so the result does not depend on the file system's order: "b" and "a"
  // give "a b".
  std::set<std::string> names;
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((dir + "*").c_str(), &fd);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      std::string n = fd.cFileName;
      if (n != "." && n != "..") names.insert(n);
    } while (FindNextFileA(h, &fd));
    FindClose(h);
  }
  std::string out;
  for (const auto& n : names) out += (out.empty() ? "" : " ") + n;
  return out;
}

void StartHostService(const std::string& folderName) {
  using namespace svckit;
  // An earlier service has to go first, since its registration would still point at another
  // folder.
  RemoveService();
  RemoveHostRegistration();
  std::string dir = MakeProgramFolder(folderName);
  Copy(ProgramFile("hostkeep.exe"), dir + "hostkeep.exe");
  Copy(TestFile("stubagent_a\\syncwell.dll"), dir + "syncwell.dll");
  WriteText(dir + "stubagent.txt", "return 1\r\n");  // the agent ends at once: the host idles, a stop is quick
  WriteLogSettings(dir + "welocfg.ini", "hostkeep");
  RunCmd(HostCmd(dir, "/Service"), 60000);
  StartSvc();
  // Waits for the running state, so the suite's first test does not meet a service that is still
  // starting.
  WaitState("RUNNING", 20);
}

void RemoveHostService() {
  svckit::RemoveService();
  svckit::RemoveHostRegistration();
}

}  // namespace twkit
