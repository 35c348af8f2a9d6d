// The host's service module: the program's start, the service entry and control handler, and
// its own installation and registration (see HostkeepModule.h).
#include "HostkeepModule.h"

#include <objbase.h>
#include <oleauto.h>

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "HostSwitch.h"
#include "NoteLog.h"
#include "RegScript.h"

namespace {

CHostkeepModule* g_module = NULL;

enum { kScriptEntriesMax = 32, kEventTextMax = 256, kLocalServiceMax = 260 };

// How often and how long an uninstall looks for the stopped state before it deletes the service.
const DWORD kStopPollMs = 100;
const DWORD kUninstallExtraMs = 5000;

bool HasInteractiveStation() {
  HWINSTA station = GetProcessWindowStation();
  if (!station) return false;
  char name[64] = "";
  DWORD need = 0;
  if (!GetUserObjectInformationA(station, UOI_NAME, name, sizeof name - 1, &need)) return false;
  name[sizeof name - 1] = '\0';
  return lstrcmpiA(name, "WinSta0") == 0;
}

void WriteStdout(const char* text) {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (out == NULL || out == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(out, text, (DWORD)strlen(text), &written, NULL);
  WriteFile(out, "\r\n", 2, &written, NULL);
}

// The program file's full path as wide text. false when it does not fit.
bool ModulePathW(HINSTANCE instance, wchar_t* out, DWORD cap) {
  DWORD n = GetModuleFileNameW(instance, out, cap);
  return n > 0 && n < cap;
}

bool ToWide(const char* text, wchar_t* out, int cap) {
  return MultiByteToWideChar(CP_ACP, 0, text, -1, out, cap) > 0;
}

}  // namespace

CHostkeepModule::CHostkeepModule()
    : m_config(),
      m_body(NULL),
      m_runStatus(NULL),
      m_hInstance(NULL),
      m_status(),
      m_hServiceStatus(NULL),
      m_bService(FALSE),
      m_dwThreadID(0),
      m_nLockCnt(0),
      m_stopRequested(0),
      m_stoppedReported(0),
      m_agentLoaded(0),
      m_stopEvent(NULL),
      m_hostDone(NULL),
      m_watch(NULL) {
  m_szServiceName[0] = '\0';
}

CHostkeepModule::~CHostkeepModule() {
  if (g_module == this) g_module = NULL;
  if (m_watch) {
    // The host is gone: release the stop watch before its handles go.
    if (m_hostDone) SetEvent(m_hostDone);
    WaitForSingleObject(m_watch, 1000);
    CloseHandle(m_watch);
  }
  if (m_stopEvent) CloseHandle(m_stopEvent);
  if (m_hostDone) CloseHandle(m_hostDone);
}

void CHostkeepModule::InitModule(HINSTANCE instance, const HostModuleConfig& config, HostAgentBody body,
                                 volatile int* runStatus) {
  g_module = this;
  m_config = config;
  if (!m_config.logTag) m_config.logTag = "";
  m_body = body;
  m_runStatus = runStatus;
  m_hInstance = instance;
  if (LoadStringA(instance, config.serviceNameId, m_szServiceName, sizeof m_szServiceName) <= 0) {
    m_szServiceName[0] = '\0';
    LOG_ERROR(m_config.logTag, "string %u (the service name) is missing", config.serviceNameId);
  }
  memset(&m_status, 0, sizeof m_status);
  m_status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
  m_status.dwCurrentState = SERVICE_STOPPED;
  m_status.dwControlsAccepted = SERVICE_ACCEPT_STOP;
  m_bService = TRUE;
  if (!m_stopEvent) m_stopEvent = CreateEventA(NULL, TRUE, FALSE, NULL);
  if (!m_hostDone) m_hostDone = CreateEventA(NULL, TRUE, FALSE, NULL);
}

int CHostkeepModule::HostMain(const char* cmdLine) {
  switch (FindHostSwitch(cmdLine)) {
    case HOST_SWITCH_UNREGSERVER:
      return (int)UnregisterHost();
    case HOST_SWITCH_REGSERVER:
      return (int)RegisterHost(TRUE, FALSE);
    case HOST_SWITCH_SERVICE:
      return (int)RegisterHost(TRUE, TRUE);
    case HOST_SWITCH_NONE:
      break;
  }
  HKEY appIdRoot;
  LONG rc = RegOpenKeyExA(HKEY_CLASSES_ROOT, "AppID", 0, KEY_READ, &appIdRoot);
  if (rc != ERROR_SUCCESS) return (int)rc;
  HKEY appKey;
  rc = RegOpenKeyExA(appIdRoot, m_config.appId, 0, KEY_READ, &appKey);
  if (rc != ERROR_SUCCESS) {
    RegCloseKey(appIdRoot);
    return (int)rc;
  }
  char value[kLocalServiceMax];
  DWORD size = sizeof value;
  DWORD type = 0;
  m_bService = RegQueryValueExA(appKey, "LocalService", NULL, &type, (BYTE*)value, &size) == ERROR_SUCCESS;
  RegCloseKey(appKey);
  RegCloseKey(appIdRoot);
  StartHost();
  return (int)m_status.dwWin32ExitCode;
}

void CHostkeepModule::StartHost() {
  if (m_bService) {
    SERVICE_TABLE_ENTRYA table[] = {{m_szServiceName, ServiceEntry}, {NULL, NULL}};
    if (StartServiceCtrlDispatcherA(table)) return;
    LOG_INFO(m_config.logTag, "not started by the service control manager (error %lu): running as a plain process",
             (unsigned long)GetLastError());
    m_bService = FALSE;
  }
  RunAgentHost();
}

void WINAPI CHostkeepModule::ServiceEntry(DWORD argc, LPSTR* argv) {
  if (g_module) g_module->ServiceMainBody(argc, argv);
}

void WINAPI CHostkeepModule::ControlEntry(DWORD code) {
  if (g_module) g_module->HandleControl(code);
}

void CHostkeepModule::ServiceMainBody(DWORD, LPSTR*) {
  m_status.dwCurrentState = SERVICE_START_PENDING;
  m_status.dwControlsAccepted = SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN;
  m_hServiceStatus = RegisterServiceCtrlHandlerA(m_szServiceName, ControlEntry);
  if (!m_hServiceStatus) {
    WriteEventLog("Handler not installed");
    return;
  }
  m_status.dwWin32ExitCode = 0;
  m_status.dwServiceSpecificExitCode = 0;
  m_status.dwCheckPoint = 0;
  m_status.dwWaitHint = 0;
  ReportStatus(SERVICE_START_PENDING);
  RunAgentHost();
  ReportStoppedOnce();
}

// The text goes out first: the process may end as soon as the stop is reported.
void CHostkeepModule::ReportStoppedOnce() {
  if (InterlockedExchange(&m_stoppedReported, 1) != 0) return;
  WriteEventLog("Service stopped");
  ReportStatus(SERVICE_STOPPED);
}

void CHostkeepModule::RunAgentHost() {
  m_dwThreadID = GetCurrentThreadId();
  MSG msg;
  // The queue exists before any stop request can post to it.
  PeekMessageA(&msg, NULL, WM_USER, WM_USER, PM_NOREMOVE);
  HRESULT com = CoInitialize(NULL);
  if (FAILED(com)) LOG_ERROR(m_config.logTag, "CoInitialize failed: 0x%08lx", (unsigned long)com);
  else InitComSecurity();
  // The host offers no COM class, so there are no class objects to register or revoke.
  WriteEventLog("Service started");
  if (m_bService) ReportStatus(SERVICE_RUNNING);
  bool wait = m_body ? m_body(*this) : true;
  while (wait && !StopRequested()) {
    BOOL r = GetMessageA(&msg, NULL, 0, 0);
    if (r == 0 || r == -1) break;
    DispatchMessageA(&msg);
  }
  if (SUCCEEDED(com)) CoUninitialize();
  if (m_hostDone) SetEvent(m_hostDone);
}

void CHostkeepModule::HandleControl(DWORD code) {
  switch (code) {
    case SERVICE_CONTROL_STOP:
      TellAgentToEnd();
      ReportStatus(SERVICE_STOP_PENDING);
      BeginStop();
      break;
    case SERVICE_CONTROL_PAUSE:
    case SERVICE_CONTROL_CONTINUE:
    case SERVICE_CONTROL_INTERROGATE:
      break;
    case SERVICE_CONTROL_SHUTDOWN:
      LOG_INFO(m_config.logTag, "testlog shutdown");
      TellAgentToEnd();
      ReportStatus(SERVICE_STOP_PENDING);
      BeginStop();
      break;
    default:
      WriteEventLog("Bad service request");
      break;
  }
}

// A running agent ends when its status int is 0: it looks at it at least every 500 ms and
// never overwrites the 0 (it writes -1 by compare-exchange).
void CHostkeepModule::TellAgentToEnd() {
  if (m_agentLoaded && m_runStatus) InterlockedExchange((volatile LONG*)m_runStatus, 0);
}

// The host thread sees the request once the agent returns. A watch thread gives it
// stopBoundMs (for an agent that does not look at its status int); after that the stop is
// reported and the process ends without freeing the agent's library.
void CHostkeepModule::BeginStop() {
  if (InterlockedExchange(&m_stopRequested, 1) != 0) return;
  if (m_stopEvent) SetEvent(m_stopEvent);
  DWORD host = m_dwThreadID;
  if (host) PostThreadMessageA(host, WM_QUIT, 0, 0);
  m_watch = CreateThread(NULL, 0, StopWatch, this, 0, NULL);
  if (!m_watch)
    LOG_ERROR(m_config.logTag, "the stop watch could not start, error %lu", (unsigned long)GetLastError());
}

DWORD WINAPI CHostkeepModule::StopWatch(LPVOID self) {
  CHostkeepModule* m = static_cast<CHostkeepModule*>(self);
  if (WaitForSingleObject(m->m_hostDone, m->m_config.stopBoundMs) == WAIT_OBJECT_0) return 0;
  LOG_WARN(m->m_config.logTag, "the agent did not return within %lu ms of the stop request: ending the process",
           (unsigned long)m->m_config.stopBoundMs);
  if (m->m_bService) m->ReportStoppedOnce();
  TerminateProcess(GetCurrentProcess(), 0);
  return 0;
}

bool CHostkeepModule::StopRequested() const { return m_stopRequested != 0; }

bool CHostkeepModule::WaitForStop(DWORD ms) {
  if (StopRequested()) return true;
  if (!m_stopEvent) {
    Sleep(ms);
    return StopRequested();
  }
  return WaitForSingleObject(m_stopEvent, ms) == WAIT_OBJECT_0;
}

void CHostkeepModule::SetAgentLoaded(bool loaded) { InterlockedExchange(&m_agentLoaded, loaded ? 1 : 0); }

void CHostkeepModule::ReportStatus(DWORD state) {
  m_status.dwCurrentState = state;
  if (!m_hServiceStatus) return;
  if (!SetServiceStatus(m_hServiceStatus, &m_status))
    LOG_ERROR(m_config.logTag, "SetServiceStatus(%lu) failed, error %lu", (unsigned long)state,
              (unsigned long)GetLastError());
}

LONG CHostkeepModule::AddServerLock() { return InterlockedIncrement(&m_nLockCnt); }

LONG CHostkeepModule::DropServerLock() {
  LONG n = InterlockedDecrement(&m_nLockCnt);
  if (n == 0 && !m_bService && m_dwThreadID) PostThreadMessageA(m_dwThreadID, WM_QUIT, 0, 0);
  return n;
}

void CHostkeepModule::WriteEventLog(const char* fmt, ...) {
  char text[kEventTextMax];
  va_list args;
  va_start(args, fmt);
  int n = vsnprintf(text, sizeof text, fmt, args);
  va_end(args);
  if (n < 0) text[0] = '\0';
  LOG_INFO(m_config.logTag, "event: %s", text);
  if (!m_bService) {
    WriteStdout(text);
    return;
  }
  HANDLE source = RegisterEventSourceA(NULL, m_szServiceName);
  if (!source) return;
  const char* strings[1] = {text};
  ReportEventA(source, EVENTLOG_INFORMATION_TYPE, 0, 0, NULL, 1, 0, strings, NULL);
  DeregisterEventSource(source);
}

void CHostkeepModule::ShowBox(const char* text) {
  LOG_ERROR(m_config.logTag, "%s (error %lu)", text, (unsigned long)GetLastError());
  if (!HasInteractiveStation()) return;
  MessageBoxA(NULL, text, m_szServiceName, MB_OK);
}

// COM security for the process: owner and group from the process token, access for its user.
void CHostkeepModule::InitComSecurity() {
  HANDLE token = NULL;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
    LOG_ERROR(m_config.logTag, "OpenProcessToken failed, error %lu", (unsigned long)GetLastError());
    return;
  }
  union {
    TOKEN_USER user;
    BYTE bytes[512];
  } user;
  union {
    TOKEN_PRIMARY_GROUP group;
    BYTE bytes[512];
  } group;
  DWORD need = 0;
  BOOL ok = GetTokenInformation(token, TokenUser, &user, sizeof user, &need) &&
            GetTokenInformation(token, TokenPrimaryGroup, &group, sizeof group, &need);
  CloseHandle(token);
  if (!ok) {
    LOG_ERROR(m_config.logTag, "GetTokenInformation failed, error %lu", (unsigned long)GetLastError());
    return;
  }
  PSID sid = user.user.User.Sid;
  union {
    ACL acl;
    BYTE bytes[256];
  } dacl;
  SECURITY_DESCRIPTOR sd;
  ok = InitializeAcl(&dacl.acl, sizeof dacl, ACL_REVISION) &&
       AddAccessAllowedAce(&dacl.acl, ACL_REVISION, 1 /* COM execute */, sid) &&
       InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION) &&
       SetSecurityDescriptorOwner(&sd, sid, FALSE) &&
       SetSecurityDescriptorGroup(&sd, group.group.PrimaryGroup, FALSE) &&
       SetSecurityDescriptorDacl(&sd, TRUE, &dacl.acl, FALSE);
  if (!ok) {
    LOG_ERROR(m_config.logTag, "building the COM security descriptor failed, error %lu",
              (unsigned long)GetLastError());
    return;
  }
  HRESULT hr = CoInitializeSecurity(&sd, -1, NULL, NULL, RPC_C_AUTHN_LEVEL_PKT, RPC_C_IMP_LEVEL_IMPERSONATE, NULL,
                                    EOAC_NONE, NULL);
  if (FAILED(hr)) LOG_ERROR(m_config.logTag, "CoInitializeSecurity failed: 0x%08lx", (unsigned long)hr);
}

LONG CHostkeepModule::ApplyScript(bool install) {
  HRSRC res = FindResourceA(m_hInstance, MAKEINTRESOURCEA(m_config.registryScriptId), "REGISTRY");
  HGLOBAL data = res ? LoadResource(m_hInstance, res) : NULL;
  const char* text = data ? (const char*)LockResource(data) : NULL;
  if (!text) {
    LOG_ERROR(m_config.logTag, "the registration script %u is missing", m_config.registryScriptId);
    return ERROR_RESOURCE_DATA_NOT_FOUND;
  }
  RegScriptEntry entries[kScriptEntriesMax];
  int bad = 0;
  int count = ParseRegScript(text, SizeofResource(m_hInstance, res), entries, kScriptEntriesMax, &bad);
  if (count < 0) {
    LOG_ERROR(m_config.logTag, "the registration script is malformed at line %d", bad);
    return ERROR_INVALID_DATA;
  }
  LONG rc = install ? ApplyRegScript(entries, count) : RemoveRegScript(entries, count);
  if (rc != ERROR_SUCCESS)
    LOG_ERROR(m_config.logTag, "%s the registration script failed, error %ld", install ? "applying" : "removing",
              (long)rc);
  return rc;
}

HRESULT CHostkeepModule::RegisterTypeLibrary(bool install) {
  wchar_t path[MAX_PATH];
  if (!ModulePathW(m_hInstance, path, MAX_PATH)) return HRESULT_FROM_WIN32(ERROR_BUFFER_OVERFLOW);
  ITypeLib* lib = NULL;
  HRESULT hr = LoadTypeLib(path, &lib);
  if (FAILED(hr)) {
    LOG_ERROR(m_config.logTag, "LoadTypeLib failed: 0x%08lx", (unsigned long)hr);
    return hr;
  }
  if (install) {
    hr = RegisterTypeLib(lib, path, NULL);
  } else {
    TLIBATTR* attr = NULL;
    hr = lib->GetLibAttr(&attr);
    if (SUCCEEDED(hr)) {
      hr = UnRegisterTypeLib(attr->guid, attr->wMajorVerNum, attr->wMinorVerNum, attr->lcid, attr->syskind);
      lib->ReleaseTLibAttr(attr);
    }
  }
  lib->Release();
  if (FAILED(hr))
    LOG_ERROR(m_config.logTag, "%s the type library failed: 0x%08lx", install ? "registering" : "unregistering",
              (unsigned long)hr);
  return hr;
}

HRESULT CHostkeepModule::RegisterHost(BOOL typeLib, BOOL asService) {
  HRESULT hr = CoInitialize(NULL);
  if (FAILED(hr)) return hr;
  UninstallService();
  LONG rc = ApplyScript(true);
  if (rc != ERROR_SUCCESS) {
    CoUninitialize();
    return HRESULT_FROM_WIN32(rc);
  }
  HKEY appIdRoot;
  rc = RegOpenKeyExA(HKEY_CLASSES_ROOT, "AppID", 0, KEY_WRITE, &appIdRoot);
  if (rc != ERROR_SUCCESS) {
    CoUninitialize();
    return rc;
  }
  HKEY appKey;
  rc = RegOpenKeyExA(appIdRoot, m_config.appId, 0, KEY_WRITE, &appKey);
  if (rc != ERROR_SUCCESS) {
    RegCloseKey(appIdRoot);
    CoUninitialize();
    return rc;
  }
  RegDeleteValueA(appKey, "LocalService");
  if (asService) {
    const char* ls = m_config.localService;
    const char* sp = m_config.serviceParameters;
    RegSetValueExA(appKey, "LocalService", 0, REG_SZ, (const BYTE*)ls, (DWORD)strlen(ls) + 1);
    RegSetValueExA(appKey, "ServiceParameters", 0, REG_SZ, (const BYTE*)sp, (DWORD)strlen(sp) + 1);
    if (!InstallService()) LOG_ERROR(m_config.logTag, "the service %s was not installed", m_szServiceName);
  }
  RegCloseKey(appKey);
  RegCloseKey(appIdRoot);
  hr = typeLib ? RegisterTypeLibrary(true) : S_OK;
  CoUninitialize();
  return hr;
}

HRESULT CHostkeepModule::UnregisterHost() {
  HRESULT hr = CoInitialize(NULL);
  if (FAILED(hr)) return hr;
  ApplyScript(false);
  UninstallService();
  RegisterTypeLibrary(false);
  CoUninitialize();
  return S_OK;
}

BOOL CHostkeepModule::IsServiceInstalled() {
  SC_HANDLE scm = OpenSCManagerA(NULL, NULL, SC_MANAGER_ALL_ACCESS);
  if (!scm) return FALSE;
  SC_HANDLE service = OpenServiceA(scm, m_szServiceName, SERVICE_QUERY_CONFIG);
  BOOL found = service != NULL;
  if (service) CloseServiceHandle(service);
  CloseServiceHandle(scm);
  return found;
}

BOOL CHostkeepModule::InstallService() {
  if (IsServiceInstalled()) return TRUE;
  SC_HANDLE scm = OpenSCManagerA(NULL, NULL, SC_MANAGER_ALL_ACCESS);
  if (!scm) {
    ShowBox("Couldn't open service manager");
    return FALSE;
  }
  wchar_t file[MAX_PATH];
  wchar_t path[MAX_PATH + 3];
  wchar_t name[257];
  SC_HANDLE service = NULL;
  if (ModulePathW(m_hInstance, file, MAX_PATH) && ToWide(m_szServiceName, name, 257)) {
    _snwprintf(path, MAX_PATH + 3, L"\"%ls\"", file);
    path[MAX_PATH + 2] = L'\0';
    // The wide call: the narrow one of some platforms mangles the dependency list.
    service = CreateServiceW(scm, name, name, SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START,
                             SERVICE_ERROR_NORMAL, path, NULL, NULL, m_config.dependencies, NULL, NULL);
  }
  if (!service) {
    ShowBox("Couldn't create service");
    CloseServiceHandle(scm);
    return FALSE;
  }
  CloseServiceHandle(service);
  CloseServiceHandle(scm);
  return TRUE;
}

// A running service is only marked for deletion; waiting for its stop lets it go at once, so
// that a registration while it runs can create it again.
void CHostkeepModule::WaitUntilStopped(SC_HANDLE service) {
  DWORD bound = m_config.stopBoundMs + kUninstallExtraMs;
  DWORD start = GetTickCount();
  SERVICE_STATUS st;
  while (QueryServiceStatus(service, &st) && st.dwCurrentState != SERVICE_STOPPED) {
    if (GetTickCount() - start >= bound) {
      LOG_WARN(m_config.logTag, "the service %s did not stop within %lu ms", m_szServiceName, (unsigned long)bound);
      return;
    }
    Sleep(kStopPollMs);
  }
}

BOOL CHostkeepModule::UninstallService() {
  if (!IsServiceInstalled()) return TRUE;
  SC_HANDLE scm = OpenSCManagerA(NULL, NULL, SC_MANAGER_ALL_ACCESS);
  if (!scm) {
    ShowBox("Couldn't open service manager");
    return FALSE;
  }
  SC_HANDLE service = OpenServiceA(scm, m_szServiceName, SERVICE_STOP | SERVICE_QUERY_STATUS | DELETE);
  if (!service) {
    ShowBox("Couldn't open service");
    CloseServiceHandle(scm);
    return FALSE;
  }
  SERVICE_STATUS st;
  if (ControlService(service, SERVICE_CONTROL_STOP, &st)) WaitUntilStopped(service);
  BOOL deleted = DeleteService(service);
  if (!deleted) ShowBox("Service could not be deleted");
  CloseServiceHandle(service);
  CloseServiceHandle(scm);
  return deleted;
}
