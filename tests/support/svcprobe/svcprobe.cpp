// Prints a service's state and configuration, one "key=value" line each, for tests and by hand:
//   svcprobe NAME                     state, process id and configuration ("state=MISSING" if none)
//   svcprobe wait NAME STATE SECONDS  polls until the state is reached; exit 0 when it was
//   svcprobe disable NAME | enable NAME   sets the start type to disabled, or back to automatic
//   svcprobe end NAME PID             ends process PID only while it runs NAME's program file
// The dependencies come from the service's registry key, which also holds them where the
// configuration query leaves them out.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "pidcheck.h"

namespace {

const char* StateName(DWORD s) {
  switch (s) {
    case SERVICE_STOPPED: return "STOPPED";
    case SERVICE_START_PENDING: return "START_PENDING";
    case SERVICE_STOP_PENDING: return "STOP_PENDING";
    case SERVICE_RUNNING: return "RUNNING";
    case SERVICE_CONTINUE_PENDING: return "CONTINUE_PENDING";
    case SERVICE_PAUSE_PENDING: return "PAUSE_PENDING";
    case SERVICE_PAUSED: return "PAUSED";
  }
  return "UNKNOWN";
}

const char* StartName(DWORD s) {
  switch (s) {
    case SERVICE_BOOT_START: return "BOOT";
    case SERVICE_SYSTEM_START: return "SYSTEM";
    case SERVICE_AUTO_START: return "AUTO";
    case SERVICE_DEMAND_START: return "DEMAND";
    case SERVICE_DISABLED: return "DISABLED";
  }
  return "UNKNOWN";
}

const char* ErrorName(DWORD e) {
  switch (e) {
    case SERVICE_ERROR_IGNORE: return "IGNORE";
    case SERVICE_ERROR_NORMAL: return "NORMAL";
    case SERVICE_ERROR_SEVERE: return "SEVERE";
    case SERVICE_ERROR_CRITICAL: return "CRITICAL";
  }
  return "UNKNOWN";
}

// The state name, or "MISSING" when the service cannot be opened.
const char* QueryState(const char* name, DWORD* pid) {
  *pid = 0;
  SC_HANDLE scm = OpenSCManagerA(NULL, NULL, SC_MANAGER_CONNECT);
  if (!scm) return "MISSING";
  SC_HANDLE s = OpenServiceA(scm, name, SERVICE_QUERY_STATUS);
  const char* state = "MISSING";
  if (s) {
    SERVICE_STATUS_PROCESS p;
    DWORD need = 0;
    if (QueryServiceStatusEx(s, SC_STATUS_PROCESS_INFO, (BYTE*)&p, sizeof p, &need)) {
      state = StateName(p.dwCurrentState);
      *pid = p.dwProcessId;
    }
    CloseServiceHandle(s);
  }
  CloseServiceHandle(scm);
  return state;
}

void PrintDependencies(const char* name) {
  char path[300];
  snprintf(path, sizeof path, "System\\CurrentControlSet\\Services\\%s", name);
  char deps[1024];
  DWORD size = sizeof deps - 2;
  DWORD type = 0;
  HKEY key;
  printf("depends=");
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) == ERROR_SUCCESS) {
    if (RegQueryValueExA(key, "DependOnService", NULL, &type, (BYTE*)deps, &size) == ERROR_SUCCESS &&
        type == REG_MULTI_SZ) {
      deps[size] = deps[size + 1] = '\0';
      const char* sep = "";
      for (const char* d = deps; *d; d += strlen(d) + 1) {
        printf("%s%s", sep, d);
        sep = ",";
      }
    }
    RegCloseKey(key);
  }
  printf("\n");
}

int Describe(const char* name) {
  DWORD pid = 0;
  const char* state = QueryState(name, &pid);
  printf("name=%s\nstate=%s\n", name, state);
  if (strcmp(state, "MISSING") == 0) return 0;
  printf("pid=%lu\n", (unsigned long)pid);
  SC_HANDLE scm = OpenSCManagerA(NULL, NULL, SC_MANAGER_CONNECT);
  SC_HANDLE s = scm ? OpenServiceA(scm, name, SERVICE_QUERY_CONFIG) : NULL;
  static BYTE buf[8192];
  DWORD need = 0;
  QUERY_SERVICE_CONFIGA* c = (QUERY_SERVICE_CONFIGA*)buf;
  if (s && QueryServiceConfigA(s, c, sizeof buf, &need)) {
    DWORD kind = c->dwServiceType & ~SERVICE_INTERACTIVE_PROCESS;
    printf("type=%s\n", kind == SERVICE_WIN32_OWN_PROCESS ? "OWN_PROCESS"
                        : kind == SERVICE_WIN32_SHARE_PROCESS ? "SHARE_PROCESS" : "OTHER");
    printf("interactive=%d\n", (c->dwServiceType & SERVICE_INTERACTIVE_PROCESS) ? 1 : 0);
    printf("start=%s\nerror=%s\n", StartName(c->dwStartType), ErrorName(c->dwErrorControl));
    printf("path=%s\n", c->lpBinaryPathName ? c->lpBinaryPathName : "");
    printf("account=%s\n", c->lpServiceStartName ? c->lpServiceStartName : "");
    printf("display=%s\n", c->lpDisplayName ? c->lpDisplayName : "");
  } else {
    printf("config=UNREADABLE %lu\n", (unsigned long)GetLastError());
  }
  PrintDependencies(name);
  if (s) CloseServiceHandle(s);
  if (scm) CloseServiceHandle(scm);
  return 0;
}

int Wait(const char* name, const char* want, int seconds) {
  DWORD start = GetTickCount();
  DWORD pid = 0;
  const char* state = QueryState(name, &pid);
  while (strcmp(state, want) != 0 && GetTickCount() - start < (DWORD)seconds * 1000) {
    Sleep(100);
    state = QueryState(name, &pid);
  }
  printf("state=%s\npid=%lu\n", state, (unsigned long)pid);
  return strcmp(state, want) == 0 ? 0 : 1;
}

// Exit 0 when the start type was changed.
int SetStartType(const char* name, DWORD startType) {
  SC_HANDLE scm = OpenSCManagerA(NULL, NULL, SC_MANAGER_CONNECT);
  SC_HANDLE s = scm ? OpenServiceA(scm, name, SERVICE_CHANGE_CONFIG) : NULL;
  bool ok = s && ChangeServiceConfigA(s, SERVICE_NO_CHANGE, startType, SERVICE_NO_CHANGE, NULL, NULL, NULL, NULL,
                                      NULL, NULL, NULL);
  printf("start=%s\nchanged=%d\n", StartName(startType), ok ? 1 : 0);
  if (s) CloseServiceHandle(s);
  if (scm) CloseServiceHandle(scm);
  return ok ? 0 : 1;
}

// The program file of the service's command line: the quoted first part, or up to ".exe".
bool ProgramOf(const char* name, char* out, size_t cap) {
  SC_HANDLE scm = OpenSCManagerA(NULL, NULL, SC_MANAGER_CONNECT);
  SC_HANDLE s = scm ? OpenServiceA(scm, name, SERVICE_QUERY_CONFIG) : NULL;
  static BYTE buf[8192];
  DWORD need = 0;
  QUERY_SERVICE_CONFIGA* c = (QUERY_SERVICE_CONFIGA*)buf;
  bool ok = s && QueryServiceConfigA(s, c, sizeof buf, &need) && c->lpBinaryPathName;
  if (ok) {
    const char* line = c->lpBinaryPathName;
    size_t n;
    if (line[0] == '"') {
      ++line;
      n = strcspn(line, "\"");
    } else {
      const char* exe = strstr(line, ".exe");
      if (!exe) exe = strstr(line, ".EXE");
      n = exe ? (size_t)(exe - line) + 4 : strcspn(line, " ");
    }
    snprintf(out, cap, "%.*s", (int)n, line);
  }
  if (s) CloseServiceHandle(s);
  if (scm) CloseServiceHandle(scm);
  return ok && out[0];
}

// Exit 0 when the process was ended; one that has ended or runs another program is left alone.
int End(const char* name, DWORD pid) {
  char program[MAX_PATH * 2] = "";
  bool ended = ProgramOf(name, program, sizeof program) && EndProcessRunning(pid, program, 5000);
  printf("program=%s\nended=%d\n", program, ended ? 1 : 0);
  return ended ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2) return Describe(argv[1]);
  if (argc == 5 && strcmp(argv[1], "wait") == 0) return Wait(argv[2], argv[3], atoi(argv[4]));
  if (argc == 3 && strcmp(argv[1], "disable") == 0) return SetStartType(argv[2], SERVICE_DISABLED);
  if (argc == 3 && strcmp(argv[1], "enable") == 0) return SetStartType(argv[2], SERVICE_AUTO_START);
  if (argc == 4 && strcmp(argv[1], "end") == 0) return End(argv[2], (DWORD)strtoul(argv[3], NULL, 10));
  fprintf(stderr, "usage: svcprobe NAME | svcprobe wait NAME STATE SECONDS | svcprobe disable|enable NAME"
                  " | svcprobe end NAME PID\n");
  return 2;
}
