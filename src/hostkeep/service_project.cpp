// hostkeep.exe: the Windows service Hostkeep that carries the background agent, or the same
// agent host as a plain process; it also installs and removes itself.
#include <windows.h>

#include <stdio.h>

#include "AgentLoop.h"
#include "HostkeepModule.h"
#include "KivoPlatform.h"
#include "Paths.h"
#include "resource.h"

// The agent's status int, 1 at start; its address goes to every syncwellRun call.
volatile int giRunStatus = 1;

namespace {

CHostkeepModule _Module;

const HostModuleConfig kConfig = {
    IDS_SERVICENAME,
    IDR_HOSTKEEP,
    "{84A7A2F7-DF37-408F-A60C-0F459E7F03C1}",
    "service_project",
    "-Service",
    L"RPCSS\0",
    "CWelo",
    10000,
};

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  // The logger's settings are welocfg.ini beside the program.
  char dir[MAX_PATH];
  if (PlatModuleDir(dir, sizeof dir) == 0) snprintf(gsPOSINI, sizeof gsPOSINI, "%swelocfg.ini", dir);
  _Module.InitModule(instance, kConfig, RunAgentLoop, &giRunStatus);
  return _Module.HostMain(GetCommandLineA());
}
