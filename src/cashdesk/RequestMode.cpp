// Request mode (giRunMode 2): the cash register's request through GetTradeInfo, shown in the
// request fields, and the one-shot timer that starts the requested function as if its code had
// been typed. This system's dispatcher answers GetTradeInfo with -2, so the timer never starts.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "CashdeskGlobals.h"
#include "CfgFile.h"
#include "NoteLog.h"
#include "RudIriDlg.h"
#include "resource.h"

namespace {

// The request kind of a trade type text, by MESSAGE_TYPE; current when no rule applies.
int RequestKind(const char* tratype, int messageType, int current) {
  if (messageType == 0) {
    if (strcmp(tratype, "C") == 0) return 50;
    if (strcmp(tratype, "D") == 0) return 51;
    if (strcmp(tratype, "E") == 0) return 52;
    LOG_ERROR(kViewTag, "交易类型有误[%s]", tratype);
    return 52;
  }
  if (messageType == 1) {
    size_t n = strlen(tratype);
    bool digits = n >= 1 && n <= 2;
    for (size_t i = 0; digits && i < n; ++i) digits = tratype[i] >= '0' && tratype[i] <= '9';
    int kind = digits ? atoi(tratype) : -1;
    if (kind >= 0 && kind <= 12) return kind;
    LOG_ERROR(kViewTag, "交易类型有误[%s]", tratype);
    return 14;
  }
  return current;
}

// The function section a request kind starts; null for 51 and 52 (nothing) and for unknown kinds.
const char* KindSection(int kind, bool* known) {
  static const char* const kSections[] = {"IDC_CONSUME",  "IDC_UNDO",  "IDC_REFUND",       "IDC_BALANCE",
                                          "IDC_REPRINT",  "IDC_SIGN_IN", "IDC_SETTLE",     "IDC_SETTLE_PRINT",
                                          "IDC_SELF_CHECKING", "IDC_TRACE", "IDC_SUM",     "IDC_RECHARGE",
                                          "IDC_EXCHANGE"};
  *known = true;
  if (kind >= 0 && kind <= 12) return kSections[kind];
  if (kind == 14) return "IDC_MANAGEMENT";
  if (kind == 50) return "IDC_CONSUME";
  if (kind == 51 || kind == 52) return nullptr;
  *known = false;
  return nullptr;
}

}  // namespace

int CRudIriDlg::RunRequestStep() {
  int rc = gpfnGetTradeInfo ? gpfnGetTradeInfo(&gTradeRequest) : -1;
  if (rc != 0) {
    LOG_ERROR(kViewTag, "读取request.txt文件失败");
    if (CWnd* box = GetDlgItem(IDC_FUNCTION)) box->SetFocus();
  }
  char counter[sizeof gTradeRequest.CashRegNo + 1] = "";
  memcpy(counter, gTradeRequest.CashRegNo, sizeof gTradeRequest.CashRegNo);
  m_strCounterNo = counter;
  char yuan[11] = "";
  memcpy(yuan, gTradeRequest.TransAmount, 10);
  char amount[32];
  snprintf(amount, sizeof amount, "%d.%.2s", atoi(yuan), gTradeRequest.TransAmount + 10);
  m_strAmount = amount;
  UpdateData(FALSE);

  char tratype[sizeof gTradeRequest.tratype + 1] = "";
  memcpy(tratype, gTradeRequest.tratype, sizeof gTradeRequest.tratype);
  giRequestKind = RequestKind(tratype, giMessageType, giRequestKind);
  return rc;
}

void CRudIriDlg::OnTimer(UINT_PTR id) {
  if (id == kRequestTimer && giRunMode == 2 && !gbRequestTimerFired) {
    gbRequestTimerFired = 1;
    if (CWnd* box = GetDlgItem(IDC_FUNCTION)) box->SetFocus();
    bool known = false;
    const char* section = KindSection(giRequestKind, &known);
    if (section) {
      char code[CFG_MAX_VALUE + 3] = "";
      GetCfgItemN(gszConfigFile, section, "FUNCTION_ID", code, sizeof code);
      gstrPresetCode = code;
      gbCodePreset = 1;
      PostMessage(WM_KEYDOWN, VK_RETURN, 0);
    } else if (!known) {
      LOG_ERROR(kViewTag, "没有找到正确的交易类型[%d]", giRequestKind);
      AfxShowMessageBox(NULL, "没有找到正确的交易类型", "警告", MB_OK | MB_SYSTEMMODAL);
    }
  }
  if (id == kRequestTimer) KillTimer(kRequestTimer);
  CDialog::OnTimer(id);
}
