// The service module of the host program: service entry and control handler, status reports,
// installation through the service control manager, the registration of the application ID and
// of the type library, and the event texts. A program has exactly one module object.
#pragma once
#include <windows.h>

struct HostModuleConfig {
  UINT serviceNameId;              // string resource: the service name, also its display name
  UINT registryScriptId;           // resource of type "REGISTRY": the registration script
  const char* appId;               // "{...}": the key of the application ID below HKCR\AppID
  const char* localService;        // the LocalService value written for a service registration
  const char* serviceParameters;   // the ServiceParameters value written with it
  const wchar_t* dependencies;     // the service's dependencies, each terminated, then one more 0
  const char* logTag;              // module tag of the log lines
  DWORD stopBoundMs;               // how long a stop waits for the host thread before ending the process
};

class CHostkeepModule;
// The work of the host thread between "Service started" and the wait for WM_QUIT. Returns false
// when the program is to end at once, without waiting for a stop.
typedef bool (*HostAgentBody)(CHostkeepModule& module);

class CHostkeepModule {
 public:
  CHostkeepModule();
  ~CHostkeepModule();
  CHostkeepModule(const CHostkeepModule&) = delete;
  CHostkeepModule& operator=(const CHostkeepModule&) = delete;

  // Service name from the string resource; status: own process, stopped, accepting stop; the
  // service flag set. runStatus is the program's status int, handed to the body untouched.
  void InitModule(HINSTANCE instance, const HostModuleConfig& config, HostAgentBody body, volatile int* runStatus);
  // The program: a switch runs its action; otherwise the registration decides service or plain
  // process. Returns the program's exit code.
  int HostMain(const char* cmdLine);

  // As a service, hands ServiceEntry to the dispatcher (falling back to a plain process when
  // the program was not started by the service control manager); else RunAgentHost.
  void StartHost();
  static void WINAPI ServiceEntry(DWORD argc, LPSTR* argv);
  void ServiceMainBody(DWORD argc, LPSTR* argv);
  void HandleControl(DWORD code);
  void RunAgentHost();

  HRESULT RegisterHost(BOOL typeLib, BOOL asService);
  HRESULT UnregisterHost();
  BOOL InstallService();
  BOOL UninstallService();
  BOOL IsServiceInstalled();

  // As a service, one information event of the source named after the service; as a plain
  // process, the text and a line end on standard output. Formatted into 256 bytes.
  void WriteEventLog(const char* fmt, ...) __attribute__((format(gnu_printf, 2, 3)));
  void ReportStatus(DWORD state);
  LONG AddServerLock();
  // At zero in a plain process, posts WM_QUIT to the host thread.
  LONG DropServerLock();

  // For the agent body on the host thread.
  bool StopRequested() const;
  bool WaitForStop(DWORD ms);  // true when a stop or shutdown arrives within ms
  void SetAgentLoaded(bool loaded);
  volatile int* RunStatus() const { return m_runStatus; }
  const char* ServiceName() const { return m_szServiceName; }
  const char* LogTag() const { return m_config.logTag; }
  BOOL RunsAsService() const { return m_bService; }
  DWORD HostThreadId() const { return m_dwThreadID; }
  DWORD CurrentState() const { return m_status.dwCurrentState; }

 private:
  static void WINAPI ControlEntry(DWORD code);
  static DWORD WINAPI StopWatch(LPVOID self);
  void TellAgentToEnd();
  void BeginStop();
  void ReportStoppedOnce();
  void ShowBox(const char* text);
  LONG ApplyScript(bool install);
  HRESULT RegisterTypeLibrary(bool install);
  void InitComSecurity();
  void WaitUntilStopped(SC_HANDLE service);

  HostModuleConfig m_config;
  HostAgentBody m_body;
  volatile int* m_runStatus;
  HINSTANCE m_hInstance;
  char m_szServiceName[257];
  SERVICE_STATUS m_status;
  SERVICE_STATUS_HANDLE m_hServiceStatus;
  BOOL m_bService;
  volatile DWORD m_dwThreadID;
  volatile LONG m_nLockCnt;
  volatile LONG m_stopRequested;
  volatile LONG m_stoppedReported;
  volatile LONG m_agentLoaded;
  HANDLE m_stopEvent;
  HANDLE m_hostDone;
  HANDLE m_watch;
};
