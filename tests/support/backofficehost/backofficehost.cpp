// Test-only host of the front end's back-office dialogs, in the program folder it runs from:
// shows the one the command line names and writes its result as key=value lines to --out.
//
// backofficehost.exe management | querydate | oper <mode> | trace | sum   --out=<file>
//
// The front end's state comes from the folder: setbench.ini (MESSAGE_TYPE), welocfg.ini,
// oper.ini. "management" runs under a small main window that stands in for the front end's and
// reports the WM_CLOSE it gets (main_closed=1). Its Routegate is routegate.dll of the folder
// when there is one, else the host's own stand-in, scripted by hostroutegate.ini [answer]:
//   ret=N, code=XX, msg=TEXT, receipt=FILE (copied over receipt.txt when given)
// which records each call's trade code as routegate_call<N>=<tratype>.
#include <stdio.h>
#include <string.h>

#include <string>

#include "BackOfficeIds.h"
#include "CashdeskGlobals.h"
#include "CfgFile.h"
#include "ManagementDlg.h"
#include "OperDlg.h"
#include "OperSteps.h"
#include "Paths.h"
#include "QueryDateDlg.h"
#include "SkinButton.h"
#include "SumDlg.h"
#include "TraceDlg.h"
#include "backofficehost_ids.h"
#include "hostreport.h"

namespace {

int g_routegateCalls = 0;

std::string Escape(const char* text) {
  std::string out;
  for (const char* p = text ? text : ""; *p; ++p) {
    if (*p == '\r')
      out += "\\r";
    else if (*p == '\n')
      out += "\\n";
    else if (*p == '\\')
      out += "\\\\";
    else
      out += *p;
  }
  return out;
}

void Report(const char* key, const char* value) { hostreport::Report(key, Escape(value).c_str()); }
void Report(const char* key, long value) { hostreport::Report(key, value); }

std::string HostSetting(const char* key) {
  char path[KIVO_PATH_MAX + 32], value[CFG_MAX_VALUE + 3] = "";
  snprintf(path, sizeof path, "%shostroutegate.ini", gsBasePath);
  return GetCfgItemN(path, "answer", key, value, sizeof value) == 0 ? value : "";
}

int WINAPI HostRoutegate(const TradeRequest* request, TradeResponse* response) {
  ++g_routegateCalls;
  Report(("routegate_call" + std::to_string(g_routegateCalls)).c_str(), std::string(request->tratype, 2).c_str());
  memset(response, 0, sizeof *response);
  std::string code = HostSetting("code"), msg = HostSetting("msg"), receipt = HostSetting("receipt");
  memcpy(response->ResponseCode, code.data(), code.size() < 2 ? code.size() : 2);
  memcpy(response->ResponseMsg, msg.data(), msg.size() < 40 ? msg.size() : 40);
  if (!receipt.empty()) ::CopyFileA((std::string(gsBasePath) + receipt).c_str(), gsReceiptTxt, FALSE);
  return atoi(HostSetting("ret").c_str());
}

void BindRoutegate() {
  ghRoutegateDll = ::LoadLibraryA(gsRoutegateDllPath);
  if (ghRoutegateDll)
    gpfnRoutegate = reinterpret_cast<RoutegateFn>(reinterpret_cast<void*>(::GetProcAddress(ghRoutegateDll, "Routegate")));
  if (!gpfnRoutegate) gpfnRoutegate = HostRoutegate;
}

// The stand-in main window: a WM_CLOSE is the close of the front end.
class CHostMainDlg : public CDialog {
 public:
  CHostMainDlg() : CDialog(IDD_BOHOST_MAIN) {}

 protected:
  void OnCancel() override {
    Report("main_closed", 1L);
    CDialog::OnCancel();
  }
};

// The management dialog with its text box reported when it ends.
class CHostManagementDlg : public CManagementDlg {
 public:
  BOOL DestroyWindow() override {
    CString text;
    GetDlgItemText(IDC_MANAGEMENT_TEXT, text);
    Report("text", text);
    return CManagementDlg::DestroyWindow();
  }
};

int RunManagement() {
  BindRoutegate();
  CHostMainDlg main;
  if (!main.Create(IDD_BOHOST_MAIN)) return -3;
  AfxGetApp()->m_pMainWnd = &main;
  main.ShowWindow(SW_SHOW);
  CHostManagementDlg dlg;
  int r = dlg.DoModal();
  // What the main window's message loop would do with a close sent meanwhile.
  MSG msg;
  while (::PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) ::DispatchMessageA(&msg);
  AfxGetApp()->m_pMainWnd = nullptr;
  main.DestroyWindow();
  return r;
}

int RunQueryDate() {
  CQueryDateDlg dlg;
  int r = dlg.DoModal();
  if (r == IDOK) {
    Report("from", dlg.m_dtFrom.Format("%Y-%m-%d %H:%M:%S"));
    Report("to", dlg.m_dtTo.Format("%Y-%m-%d %H:%M:%S"));
    Report("days", CQueryDateDlg::WholeDays(dlg.m_dtFrom, dlg.m_dtTo));
  }
  return r;
}

int RunOper(const char* mode) {
  gnOperDlgMode = mode ? atoi(mode) : 0;
  COperDlg dlg;
  int r = dlg.DoModal();
  Report("oper_result", gszOperResult);
  return r;
}

int RunTrace() {
  CTraceDlg dlg;
  return dlg.DoModal();
}

int RunSum() {
  CSumDlg dlg;
  int r = dlg.DoModal();
  Report("sale_count", dlg.m_strSaleCount);
  Report("sale_sum", dlg.m_strSaleSum);
  Report("void_count", dlg.m_strVoidCount);
  Report("void_sum", dlg.m_strVoidSum);
  Report("refund_count", dlg.m_strRefundCount);
  Report("refund_sum", dlg.m_strRefundSum);
  return r;
}

void ReadState() {
  InitPaths();
  snprintf(gszConfigFile, sizeof gszConfigFile, "%s", gsPOSINI);
  snprintf(gszAgentConfigFile, sizeof gszAgentConfigFile, "%swelocfg.ini", gsBasePath);
  snprintf(gszOperFile, sizeof gszOperFile, "%soper.ini", gsBasePath);
  char value[CFG_MAX_VALUE + 3] = "";
  if (GetCfgItemN(gszConfigFile, "TERMINF", "MESSAGE_TYPE", value, sizeof value) == 0) giMessageType = atoi(value);
  memset(&gTradeRequest, 0, sizeof gTradeRequest);
}

class CHostApp : public CWinApp {
 public:
  CHostApp() : CWinApp("backofficehost") {}
  BOOL InitInstance() override {
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_LISTVIEW_CLASSES | ICC_DATE_CLASSES};
    ::InitCommonControlsEx(&icc);
    ReadState();
    hostreport::Args args = hostreport::Parse(__argc, __argv);
    const char* what = args.mode;
    int r = -2;
    if (strcmp(what, "management") == 0)
      r = RunManagement();
    else if (strcmp(what, "querydate") == 0)
      r = RunQueryDate();
    else if (strcmp(what, "oper") == 0)
      r = RunOper(args.arg);
    else if (strcmp(what, "trace") == 0)
      r = RunTrace();
    else if (strcmp(what, "sum") == 0)
      r = RunSum();
    hostreport::Write(args.out, r);
    if (ghRoutegateDll) ::FreeLibrary(ghRoutegateDll);
    return FALSE;
  }
};

CHostApp theApp;

}  // namespace
