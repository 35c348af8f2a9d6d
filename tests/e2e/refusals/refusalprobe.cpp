// refusalprobe.exe: one outside-input refusal tried against the module's own code, in a program
// folder given by the refusal table (test_refusals.py), which checks what was written around it.
//   refusalprobe <folder\> zip <entry name>    a package holding that entry, unpacked by the agent
//   refusalprobe <folder\> name <local name>   the agent's check of a download's local name
//   refusalprobe <folder\> queue <queue line>  the parameter queue's line rule
//   refusalprobe <folder\> logo <named path>   the printer library's logo path rule
// Prints "result=N" (0 = accepted).
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "ParamQueue.h"
#include "PrintLines.h"
#include "WeloState.h"
#include "testkit.h"
#include "ways.h"
#include "zipmaker.h"

namespace {

int Unpack(const std::string& base, const char* entry) {
  volatile static int status = 1;
  if (!WeloSetBase(base.c_str())) return -100;
  WeloBeginLife(&status);
  std::string zip = base + "pkg.zip";
  testkit::WriteFile(zip, testkit::MakeZip({{"a.txt", "a"}, {entry, "outside"}}));
  int rc = unZipFile(zip.c_str(), (base + "down\\").c_str(), base.c_str());
  DeleteFileA(zip.c_str());
  WeloEndLife();
  return rc;
}

int QueueLine(const char* text) {
  char line[QUEUE_LINE_MAX + 1];
  snprintf(line, sizeof line, "%s\r\n", text);
  QueueChange change;
  return ParseQueueLine(line, &change) == QUEUE_CHANGE ? 0 : 1;
}

int Logo(const std::string& base, const char* named) {
  char out[MAX_PATH];
  return ResolveLogoPath(base.c_str(), named, out, sizeof out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  std::string base = argv[1];
  const char* kind = argv[2];
  const char* input = argv[3];
  int rc;
  if (!strcmp(kind, "zip"))
    rc = Unpack(base, input);
  else if (!strcmp(kind, "name"))
    rc = PackageNameOk(input) ? 0 : 1;
  else if (!strcmp(kind, "queue"))
    rc = QueueLine(input);
  else if (!strcmp(kind, "logo"))
    rc = Logo(base, input);
  else
    return 2;
  printf("result=%d\n", rc);
  fflush(stdout);
  return 0;
}
