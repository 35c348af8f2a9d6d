// The Hostkeep check (see HostService.h). The service is only queried, so it is opened with the
// rights of a query and nothing more.
#include "HostService.h"

#include <windows.h>

#include "AfxMisc.h"
#include "NoteLog.h"

namespace {

const char kTag[] = "Interface";

void Warn(const char* text) { AfxShowMessageBox(NULL, text, "警告", MB_OK | MB_SYSTEMMODAL); }

}  // namespace

const char* CheckHostService(void) {
  SC_HANDLE scm = OpenSCManagerA(NULL, NULL, SC_MANAGER_CONNECT);
  SC_HANDLE service = scm ? OpenServiceA(scm, "Hostkeep", SERVICE_QUERY_STATUS) : NULL;
  SERVICE_STATUS status;
  bool queried = service && QueryServiceStatus(service, &status);
  DWORD error = GetLastError();
  const char* code = NULL;
  if (!queried) {
    LOG_ERROR(kTag, "the service Hostkeep cannot be queried, error %lu", (unsigned long)error);
    Warn("VelmoraKIVO终端支付系统服务不存在!");
    code = "G8";
  } else if (status.dwCurrentState != SERVICE_RUNNING) {
    LOG_ERROR(kTag, "the service Hostkeep is not running, state %lu", (unsigned long)status.dwCurrentState);
    Warn("VelmoraKIVO终端支付系统服务未运行，请启动服务!");
    code = "G9";
  } else {
    LOG_DEBUG(kTag, "the service Hostkeep is running");
  }
  if (service) CloseServiceHandle(service);
  if (scm) CloseServiceHandle(scm);
  return code;
}
