// Request mode (giRunMode 2): the cash register's request through GetTradeInfo, shown in the
// request fields, and the one-shot timer that starts the requested function as if its code had
// been typed. This system's dispatcher answers GetTradeInfo with -2, so the timer never starts.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "CashdeskGlobals.h"
#include "CfgFile.h"
#include "NoteLog.h"
#include "RequestRules.h"
#include "RudIriDlg.h"
#include "resource.h"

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
  bool bad = false;
  giRequestKind = RequestKind(tratype, giMessageType, giRequestKind, &bad);
  if (bad) LOG_ERROR(kViewTag, "交易类型有误[%s]", tratype);
  return rc;
}

void CRudIriDlg::OnTimer(UINT_PTR id) {
  if (id == kRequestTimer && giRunMode == 2 && !gbRequestTimerFired) {
    gbRequestTimerFired = 1;
    if (CWnd* box = GetDlgItem(IDC_FUNCTION)) box->SetFocus();
    bool known = false;
    const char* section = RequestSection(giRequestKind, &known);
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
