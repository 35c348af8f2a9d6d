// routegate.dll: the one door from the front end and the agent to the engine. Routegate checks
// the terminal's state flags, the parameter update and the service before each trade, maps the
// request into the engine's record and the engine's answer back; SelfCheck and ConstraintSettle
// are the agent's; GetTradeInfo answers the front end's request mode with no request.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "Afx.h"
#include "BalanceDlg.h"
#include "CfgFile.h"
#include "HostService.h"
#include "NoteLog.h"
#include "Paths.h"
#include "TradeLibs.h"
#include "TradeMap.h"

namespace {

const char kTag[] = "Interface";
const char kTermSection[] = "TERMINF";

// The library's globals (the bound libraries, the engine's own globals behind them) serve one
// trade at a time: the engine-reaching exports run one after the other in a process.
CRITICAL_SECTION g_tradeLock;

class TradeLock {
 public:
  TradeLock() { EnterCriticalSection(&g_tradeLock); }
  ~TradeLock() { LeaveCriticalSection(&g_tradeLock); }
  TradeLock(const TradeLock&) = delete;
  TradeLock& operator=(const TradeLock&) = delete;
};

class CRoutegateApp : public CWinApp {
 public:
  CRoutegateApp() : CWinApp("routegate") { m_pszLogTag = kTag; }
  BOOL InitInstance() override {
    InitializeCriticalSection(&g_tradeLock);
    InitPaths();
    return TRUE;
  }
  int ExitInstance() override {
    DeleteCriticalSection(&g_tradeLock);
    return CWinApp::ExitInstance();
  }
};

CRoutegateApp theApp;

// A setting of TERMINF read as a decimal number (values are at most 99 characters).
bool ReadNumber(const char* path, const char* key, int* value) {
  char text[100];
  if (GetCfgItemN(path, kTermSection, key, text, sizeof text) != 0) {
    LOG_ERROR(kTag, "get %s from %s failed", key, path);
    return false;
  }
  *value = atoi(text);
  LOG_DEBUG(kTag, "%s = [%s]", key, text);
  return true;
}

void LocalYear(char year[4]) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  char text[8];
  snprintf(text, sizeof text, "%04u", (unsigned)now.wYear % 10000);
  memcpy(year, text, 4);
}

// The checks, the parameter update and the engine call of one trade. NULL when the engine
// answered (or trade code 99 ended the checks), else the dispatcher's own code; *result is the
// engine's result, or -2 after a PROGRAM_VER failure.
const char* RunTrade(const TradeRequest* req, InData* in, DynData* dyn, TradeResponse* rsp, int* result) {
  int value = 0;
  if (!ReadNumber(gsPOSINI, "KIVO_STATE", &value)) return "Y3";
  if (value == 1) {
    LOG_ERROR(kTag, "KIVO_STATE is 1: the agent runs a self-check");
    return "G5";
  }
  char welocfg[KIVO_PATH_MAX + 16];
  snprintf(welocfg, sizeof welocfg, "%swelocfg.ini", gsBasePath);
  if (!ReadNumber(welocfg, "IMMEDIATE_FLG", &value)) return "Y3";
  if (value == 1) {
    LOG_ERROR(kTag, "IMMEDIATE_FLG is 1: an update is being installed");
    return "G6";
  }
  int balanceView = 0;
  if (!ReadNumber(gsPOSINI, "BALANCEVIEW", &balanceView)) {
    LOG_ERROR(kTag, "No Found BALANCEVIEW");
    return "Y3";
  }
  switch (MapRequestToInData(in, req)) {
    case -1:
      return "X1";
    case -2:
      *result = -2;
      return "Y3";
  }

  LoadTradeLibraries();
  int updated = gpUpdateParam();
  if (updated != 0) {
    LOG_ERROR(kTag, "UpdateParam returned %d", updated);
    return "G7";
  }
  const char* serviceCode = CheckHostService();
  if (serviceCode) return serviceCode;
  int model = 0;
  if (!ReadNumber(gsPOSINI, "KIVO_MODEL", &model)) return "Y3";
  if (model == 1) {
    int rc = SetCfgItem(gsPOSINI, kTermSection, "KIVO_ISOPEN", "");
    if (rc != 0) {
      LOG_ERROR(kTag, "SetCfgItem KIVO_ISOPEN failed: %d", rc);
      AfxShowMessageBox(NULL, "设置setbench.ini配置文件配置参数KIVO_ISOPEN开启状态失败!", "提示",
                        MB_OK | MB_SYSTEMMODAL);
      return "Y3";
    }
  }
  if (in->tratype == 99) {
    LOG_INFO(kTag, "trade code 99: checks only, the engine is not called");
    return NULL;
  }

  LOG_DEBUG(kTag, "PreDealcore begin: tratype %d", (int)in->tratype);
  *result = gpPreDealcore("", in, dyn);
  LOG_DEBUG(kTag, "PreDealcore end: %d, tratype %d, code [%.2s]", *result, (int)in->tratype, dyn->resF039);
  char year[4];
  LocalYear(year);
  MapDynToResponse(dyn, in->tratype, year, rsp);
  if (memcmp(req->tratype, "03", 2) == 0 && memcmp(rsp->ResponseCode, "00", 2) == 0 && balanceView == 1)
    ShowBalanceDialog(dyn);
  return NULL;
}

// The response of an own code, its text from section RETCODE of rspcode.ini. The result:
// -17 when there is no text, else the one given.
int AnswerOwnCode(const char* code, int result, TradeResponse* rsp) {
  char text[256];
  if (GetCfgItem(gsRspCodeIni, "RETCODE", code, text) != 0) {
    LOG_ERROR(kTag, "no RETCODE text for [%s] in %s", code, gsRspCodeIni);
    SetOwnAnswer(rsp, code, NULL);
    return -17;
  }
  SetOwnAnswer(rsp, code, text);
  LOG_INFO(kTag, "own answer [%s] [%.40s]", code, text);
  return result;
}

// One engine call of the agent with the given trade type; the engine's result.
int RunAgentTrade(int type, DynData* dyn) {
  InData in;
  memset(&in, 0, sizeof in);
  memset(dyn, 0, sizeof *dyn);
  in.tratype = type;
  LoadTradeLibraries();
  int result = gpPreDealcore("", &in, dyn);
  FreeTradeLibraries();
  return result;
}

}  // namespace

extern "C" int __stdcall Routegate(const TradeRequest* request, TradeResponse* response) {
  if (!request || !response) {
    LOG_ERROR(kTag, "Routegate: a record pointer is null");
    return -1;
  }
  TradeLock lock;
  LOG_DEBUG(kTag, "BEGIN Routegate for dll call");
  TradeRequest req;
  memcpy(&req, request, sizeof req);
  InData in;
  DynData dyn;
  TradeResponse rsp;
  memset(&in, 0, sizeof in);
  memset(&dyn, 0, sizeof dyn);
  memset(&rsp, 0, sizeof rsp);
  int result = -1;
  const char* own = RunTrade(&req, &in, &dyn, &rsp, &result);
  if (own) result = AnswerOwnCode(own, result, &rsp);
  memcpy(response, &rsp, sizeof rsp);
  if (TradeLibrariesLoaded()) FreeTradeLibraries();
  LOG_DEBUG(kTag, "END Routegate for dll call: %d [%.2s]", result, rsp.ResponseCode);
  return result;
}

extern "C" int __stdcall SelfCheck(char* code, char* msg) {
  TradeLock lock;
  LOG_DEBUG(kTag, "BEGIN SelfCheck for dll call");
  DynData dyn;
  int result = RunAgentTrade(30, &dyn);
  if (code) memcpy(code, dyn.resF039, sizeof dyn.resF039);
  if (msg) memcpy(msg, dyn.resF056, 40);
  LOG_DEBUG(kTag, "END SelfCheck for dll call: %d [%.2s] [%.40s]", result, dyn.resF039, dyn.resF056);
  return result;
}

extern "C" int ConstraintSettle(void) {
  TradeLock lock;
  LOG_DEBUG(kTag, "BEGIN ConstraintSettle for dll call");
  DynData dyn;
  int engine = RunAgentTrade(6, &dyn);
  int result = memcmp(dyn.resF039, "00", 2) == 0 ? 0 : -1;
  LOG_DEBUG(kTag, "END ConstraintSettle for dll call: %d (engine %d, [%.2s])", result, engine, dyn.resF039);
  return result;
}

extern "C" int __stdcall GetTradeInfo(TradeRequest* request) {
  LOG_DEBUG(kTag, "GetTradeInfo function is null[%s]\n", "return -2");
  return -2;
}
