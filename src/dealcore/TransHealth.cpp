// PreDealcore, the one export of dealcore.dll: one trade request from the dispatcher, with the
// day's automatic settlement and sign-in in front, the operator dialogs, the trade, the forced
// sign-in after certain host answers, the final text and the retry of a failed sale.
#include <windows.h>

#include <stdio.h>
#include <string.h>

#include "CfgFile.h"
#include "DailyFlag.h"
#include "EngineGlobals.h"
#include "EngineLibs.h"
#include "EntrySteps.h"
#include "Input.h"
#include "NoteLog.h"
#include "Paths.h"
#include "Receipt.h"
#include "TradeFlow.h"

namespace {

const char kTag[] = "SALE";
const char kNoText[] = "交易失败";

enum { kTextMax = 40, kNoTextResult = -17 };

InData gsCallerIn;  // the caller's record as it came, for every pass

bool ForcesSignIn(int type, const char* code) {
  bool trade = type == 28 || type == 32 || type == 10 || type == 3 || type == 26 || type == 1 || type == 2 ||
               type == 30 || type == 4;
  if (!trade) return false;
  static const char* const kCodes[] = {"58", "77", "94", "99", "A0"};
  for (const char* c : kCodes)
    if (memcmp(code, c, 2) == 0) return true;
  return false;
}

void ResetCallGlobals() {
  ResetEngineGlobals();
  ResetTradeFlowGlobals();
  WipeInputGlobals();
}

// Runs the day's settlement and sign-in when due; false (in holds the code) when the sign-in
// failed and the trade does not go on.
bool DailyActions(InData* in, int* result) {
  int due = auto_settle_login(2, 1, '!');
  if (due != 0) {
    LOG_INFO(kTag, "自动结算auto_settle_login nReturn=%d", due);
    LOG_INFO(kTag, "开始做自动结算 nReturn=%d", due);
    InData tmp = *in;
    tmp.tratype = 4;
    int r = Dealcore(NULL, &tmp);
    LOG_INFO(kTag, "自动结算返回 nReturn=%d", r);
    if (r == 0) auto_settle_login(2, 2, '!');
  }
  if (in->tratype != 5 && auto_settle_login(1, 1, '!') != 0) {
    InData tmp = *in;
    tmp.tratype = 0;
    int r = Dealcore(NULL, &tmp);
    LOG_INFO(kTag, "自动签到返回 nReturn=%d,tmpDataIn.rspcode=%.2s", r, tmp.rspcode);
    if (memcmp(tmp.rspcode, "00", 2) != 0) {
      memcpy(in->rspcode, tmp.rspcode, sizeof in->rspcode);
      *result = r;
      return false;
    }
    auto_settle_login(1, 2, '!');
  }
  return true;
}

// One pass of the trade: the code ends in in->rspcode, the internal type in *internalType.
int RunPass(InData* in, int* internalType) {
  *internalType = -1;
  if (in->tratype == 13) {
    *internalType = 68;
    memset(in->rspcode, 0, sizeof in->rspcode);
    int r = PrintParamReport(in);
    in->tratype = 68;
    return r;
  }
  int r = myloaddll();
  if (r != BIND_OK) {
    LOG_ERROR(kTag, "动态库调用失败，ret=[%d]", r);
    memcpy(in->rspcode, "ZB", 3);
    return r;
  }
  int result = 0;
  if (!DailyActions(in, &result)) return result;
  DialogSwitches sw;
  r = ReadDialogSwitches(&sw);
  if (r != 0) {
    memcpy(in->rspcode, "Y3", 3);
    return r;
  }
  TradeSetup setup;
  PrepareTrade(in, sw, &setup);
  *internalType = setup.internalType;
  if (setup.failed) return setup.result;
  in->tratype = setup.internalType;
  in->pin_flag = setup.pinFlag;
  memcpy(in->rspcode, "Z0", 3);
  LOG_INFO(kTag, "begin Dealcore");
  result = Dealcore(NULL, in);
  LOG_INFO(kTag, "end Dealcore");
  LOG_INFO(kTag, "inData->rspcode=%.2s", in->rspcode);
  in->tratype = setup.internalType;
  if (ForcesSignIn(setup.internalType, in->rspcode)) auto_settle_login(1, 3, '!');
  return result;
}

// The final text of the code into text (kTextMax + 1 bytes); false when rspcode.ini has none.
bool FinalText(const char* code, char* text) {
  memset(text, 0, kTextMax + 1);
  if (memcmp(code, "ZZ", 2) == 0) {
    int n = dynData.lenF056 < 0 ? 0 : dynData.lenF056;
    if (n > kTextMax) n = kTextMax;
    memcpy(text, dynData.resF056, (size_t)n);
    return true;
  }
  char key[3] = {code[0], code[0] ? code[1] : '\0', 0};
  char value[256];
  if (key[0] == '\0' || GetCfgItemN(gsRspCodeIni, "RETCODE", key, value, sizeof value) != 0) return false;
  memcpy(text, value, strnlen(value, kTextMax));
  return true;
}

}  // namespace

extern "C" int __stdcall PreDealcore(const char* text, InData* in, DynData* out) {
  (void)text;
  InitPaths();
  LOG_INFO(kTag, "setbench.ini = %s", gsPOSINI);
  if (in == nullptr || out == nullptr || strnlen(gsBasePath, sizeof gsBasePath) <= 2) {
    LOG_ERROR(kTag, "input parameter is null");
    return -1;
  }
  memcpy(&gsCallerIn, in, sizeof gsCallerIn);
  int result = 0;
  char message[kTextMax + 1];
  for (;;) {
    ResetCallGlobals();
    memcpy(in, &gsCallerIn, sizeof *in);
    SetCurrentDirectoryA(gsBasePath);
    LOG_INFO(kTag, "inData->tratype=%d", (int)in->tratype);
    int internalType = -1;
    result = RunPass(in, &internalType);
    myfreedll();
    if (!FinalText(in->rspcode, message)) {
      // An approved trade stays approved without its text.
      if (memcmp(in->rspcode, "00", 2) != 0) {
        snprintf(message, sizeof message, "%s", kNoText);
        result = kNoTextResult;
      }
    }
    LOG_INFO(kTag, "gsRESPONSE.resp_chin=%s", message);
    bool retry = internalType == 28 && memcmp(in->rspcode, "00", 2) != 0 && memcmp(in->rspcode, "W3", 2) != 0 &&
                 AskRetry(message) == IDOK;
    if (!retry) break;
  }
  memcpy(dynData.resF039, in->rspcode, 2);
  memset(dynData.resF056, 0, kTextMax);
  memcpy(dynData.resF056, message, strnlen(message, kTextMax));
  memcpy(out, &dynData, sizeof *out);
  ResetCallGlobals();
  return result;
}
