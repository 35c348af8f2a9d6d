// The host thread's agent loop (see AgentLoop.h).
#include "AgentLoop.h"

#include <windows.h>

#include <stdio.h>

#include "HostkeepModule.h"
#include "KivoPlatform.h"
#include "NoteLog.h"

namespace {

typedef int(WINAPI* SyncwellRunFn)(int* status);

// One agent loop per machine, whichever process runs it (service or plain process).
const char kAgentMutex[] = "Global\\KivoSyncwellAgentLoop";
// After a staged library could not be moved in, the old agent is loaded again only after this
// pause, so a file that stays locked does not turn the loop into a spin.
const DWORD kSwapRetryMs = 5000;

bool HoldAgentMutex(const char* tag) {
  HANDLE mutex = CreateMutexA(NULL, FALSE, kAgentMutex);
  DWORD err = GetLastError();
  if (mutex && err != ERROR_ALREADY_EXISTS) return true;  // kept until the process ends
  if (mutex) CloseHandle(mutex);
  LOG_ERROR(tag, "another agent loop runs on this machine (mutex %s, error %lu): this host ends", kAgentMutex,
            (unsigned long)err);
  return false;
}

// Moves syncwell.tmp over syncwell.dll. false when a staged file is there and could not be moved.
bool SwapStagedAgent(const char* tag, const char* tmpPath, const char* dllPath) {
  if (GetFileAttributesA(tmpPath) == INVALID_FILE_ATTRIBUTES) return true;
  if (MoveFileExA(tmpPath, dllPath, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    LOG_INFO(tag, "Update %s to %s file ok", tmpPath, dllPath);
    return true;
  }
  LOG_ERROR(tag, "Update %s to %s failed, error %lu: the old library stays", tmpPath, dllPath,
            (unsigned long)GetLastError());
  return false;
}

}  // namespace

bool RunAgentLoop(CHostkeepModule& module) {
  const char* tag = module.LogTag();
  char dir[MAX_PATH];
  char dllPath[MAX_PATH + 16];
  char tmpPath[MAX_PATH + 16];
  if (PlatModuleDir(dir, sizeof dir) != 0) {
    LOG_ERROR(tag, "the program's folder does not fit %u characters", (unsigned)sizeof dir);
    return true;
  }
  snprintf(dllPath, sizeof dllPath, "%ssyncwell.dll", dir);
  snprintf(tmpPath, sizeof tmpPath, "%ssyncwell.tmp", dir);
  if (!HoldAgentMutex(tag)) return false;

  while (!module.StopRequested()) {
    HMODULE lib = LoadLibraryA(dllPath);
    if (!lib) {
      LOG_ERROR(tag, "LoadLibrary %s error", dllPath);
      break;
    }
    SyncwellRunFn run = (SyncwellRunFn)(void*)GetProcAddress(lib, "syncwellRun");
    if (!run) {
      FreeLibrary(lib);
      LOG_ERROR(tag, "GetProcAddress syncwellRun error");
      break;
    }
    module.SetAgentLoaded(true);
    LOG_INFO(tag, "Start welo service");
    int result = run((int*)module.RunStatus());
    if (result != 0) {
      LOG_INFO(tag, "End welo service");
      // Ended by a stop, the agent has joined its threads: its library goes. Otherwise it
      // stays loaded, as an agent that gave up may leave threads behind.
      if (module.StopRequested()) {
        module.SetAgentLoaded(false);
        FreeLibrary(lib);
        LOG_INFO(tag, "%s freed after the stop", dllPath);
      }
      break;
    }
    module.SetAgentLoaded(false);
    FreeLibrary(lib);
    if (!SwapStagedAgent(tag, tmpPath, dllPath) && module.WaitForStop(kSwapRetryMs)) break;
  }
  return true;
}
