// The trade functions of the main window, one handler per function button (the buttons'
// BN_CLICKED, the dispatch of a typed code, F8 and F9): the host trades through the dispatcher
// with their status lines and after-trade steps, the purchase items of a consume, the detail
// line of an approved trade whose items did not travel, and the dialogs of the other functions.
#include <windows.h>
#include <shellapi.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <memory>

#include "CashdeskGlobals.h"
#include "CfgFile.h"
#include "ConsumeTypeDlg.h"
#include "GoodsJson.h"
#include "ManagementDlg.h"
#include "NoteLog.h"
#include "RudIriDlg.h"
#include "SumDlg.h"
#include "SupervisorCheckDlg.h"
#include "TraceDlg.h"
#include "TradeFiles.h"
#include "TradeListDlg.h"
#include "TradeLines.h"
#include "UiWipe.h"
#include "resource.h"

namespace {

// Runs the function buttons of the main window: each handler sets the status line, then sends a
// host trade or opens a dialog or program. The host trades share the globals gTradeRequest and
// gTradeResponse, so fields must be set before CallRoutegate and the answer read before the next
// trade. RunHostTrade covers the plain trades; consume and settlement call the dispatcher
// themselves because they have extra steps. An approved trade ends in CloseAfterApproval. Some
// approved trades first add a line to tradelist.dat.
const char kTitle[] = "提示";

void Box(const char* text) { AfxShowMessageBox(NULL, text, kTitle, MB_OK | MB_SYSTEMMODAL); }

// A flag of section TERMINF that bars a consume while it is 1. FALSE (after the box) when the
// consume must stop.
BOOL FlagAllowsConsume(const char* file, const char* key, const char* unreadable, const char* busy) {
  // An unreadable flag stops the consume just as a 1 does. A value that is not a number gives 0
  // and lets it pass.
  char value[256] = "";
  if (GetCfgItem(file, "TERMINF", key, value) != 0) {
    LOG_ERROR(kViewTag, "%s", unreadable);
    Box(unreadable);
    return FALSE;
  }
  if (atoi(value) == 1) {
    Box(busy);
    return FALSE;
  }
  return TRUE;
}

// Today's local date as YYYYMMDD, the first 8 characters of "%04d%02d%02d%02d%02d%02d".
void Today(char* out8) {
  time_t now = time(nullptr);
  const struct tm* t = localtime(&now);
  // The zeros remain when localtime fails, so the date is then eight zeros.
  char stamp[32] = "00000000000000";
  if (t)
    snprintf(stamp, sizeof stamp, "%04d%02d%02d%02d%02d%02d", t->tm_year + 1900, t->tm_mon + 1, t->tm_mday,
             t->tm_hour, t->tm_min, t->tm_sec);
  // Exactly eight characters without a NUL: the caller's field is fixed-width.
  memcpy(out8, stamp, 8);
}

// The detail line of an approved trade: the key from the answer, the cash register's serial
// (null: six blanks), now, the trade code and the 12 digits of the amount.
void FormatListLine(const char* cashTrace, const char* code, const char* amount, char* out, size_t cap) {
  // The key is made from gTradeResponse, so this is meaningful only after the answer has arrived
  // and before another trade replaces it.
  char key[TRADE_KEY_LEN + 1] = "";
  FormatTradeKey(gTradeResponse.MerchantID, gTradeResponse.TerminalID, gTradeResponse.BathNo,
                 gTradeResponse.CardTraceNo, key, sizeof key);
  if (FormatTradeListLine(key, cashTrace, time(nullptr), code, amount, out, cap) < 0) out[0] = '\0';
}

}  // namespace

int CRudIriDlg::AppendTradeList(const char* line) {
  char path[KIVO_PATH_MAX + 16];
  // No separator is added, so gsBasePath has to end in one.
  snprintf(path, sizeof path, "%stradelist.dat", gsBasePath);
  if (AppendTextLine(path, line) != 0) {
    LOG_ERROR(kViewTag, "Open or Create tradelist.dat file fail!");
    return -1;
  }
  return 0;
}

// The common course of a host trade. The result is returned so that the caller can decide on
// approval; the status line is already written by then, whatever the outcome.
int CRudIriDlg::RunHostTrade(const char* code, const char* prefix) {
  int result = CallRoutegate(code);
  ClearFunctionBox();
  ShowTradeResult(prefix);
  return result;
}

void CRudIriDlg::OnConsume() {
  SetStatus("您选择的交易类型: 消费");
  // The second flag is read only when the first allows the consume, so at most one box appears.
  if (!FlagAllowsConsume(gszConfigFile, "KIVO_STATE", "读取setbench.ini配置文件配置参数KIVO_STATE失败!",
                         "正在自检中，请稍后重试!") ||
      !FlagAllowsConsume(gszAgentConfigFile, "IMMEDIATE_FLG", "读取welocfg.ini配置文件配置参数IMMEDIATE_FLG失败!",
                         "正在升级中，请稍后重试!"))
    return;
  // The dialog object outlives its window: its amount, number and goods record are read after
  // DoModal, and m_bDetailsIncomplete even after the trade.
  std::unique_ptr<CConsumeTypeDlg> dlg(new CConsumeTypeDlg(NULL));
  if (dlg->DoModal() == IDCANCEL) {
    ClearFunctionBox();
    return;
  }
  memcpy(gTradeRequest.TransAmount, dlg->m_szAmount, sizeof gTradeRequest.TransAmount);
  // Cleared first so that a short number is not followed by digits of the previous trade; at most
  // six characters are copied.
  memset(gTradeRequest.CashTraceNo, 0, sizeof gTradeRequest.CashTraceNo);
  memcpy(gTradeRequest.CashTraceNo, dlg->m_strTradeNo,
         (size_t)(dlg->m_strTradeNo.GetLength() < 6 ? dlg->m_strTradeNo.GetLength() : 6));
  Today(gTradeRequest.BusinessDay);

  char record[GOODS_RECORD_CAP] = "";
  char sums[GOODS_SUMS_CAP] = "";
  char list[GOODS_LIST_CAP] = "";
  snprintf(record, sizeof record, "%s", (const char*)dlg->m_strRecord);
  // The goods data is checked before anything is sent: when it cannot be built, the consume ends
  // here without a host call.
  int rc = BuildGoodsJson(record, sums, sizeof sums, list, sizeof list);
  if (rc != 0) {
    LOG_ERROR(kViewTag, "交易明细数据错误 nReturn: = [%d]", rc);
    Box("交易明细数据错误!");
    return;
  }
  LOG_DEBUG(kViewTag, "the out46 : = [%s]", sums);
  LOG_DEBUG(kViewTag, "the out47 : = [%s]", list);
  memset(gTradeRequest.Account_sum, 0, sizeof gTradeRequest.Account_sum);
  // strnlen limits the copy to the field. A text that fills it leaves no NUL, which is why the log
  // lines below print with an explicit length.
  memcpy(gTradeRequest.Account_sum, sums, strnlen(sums, sizeof gTradeRequest.Account_sum));
  memset(gTradeRequest.Account_list, 0, sizeof gTradeRequest.Account_list);
  // Incomplete details are not sent: the list stays zeroed while the sums still go, and the detail
  // line written after approval stands in for it.
  if (dlg->m_bDetailsIncomplete == 0)
    memcpy(gTradeRequest.Account_list, list, strnlen(list, sizeof gTradeRequest.Account_list));
  LOG_DEBUG(kViewTag, "Account_sum: = [%.*s]\n", (int)sizeof gTradeRequest.Account_sum, gTradeRequest.Account_sum);
  LOG_DEBUG(kViewTag, "Account_list: = [%.*s]\n", (int)sizeof gTradeRequest.Account_list,
            gTradeRequest.Account_list);

  int result = CallRoutegate("00");
  LOG_DEBUG(kViewTag, "ret = %d", result);
  ClearFunctionBox();
  ShowTradeResult("消费返回:");
  // A refused consume stops here with its result on the status line; no detail line is written.
  if (!IsApproved(result)) return;
  if (dlg->m_bDetailsIncomplete == 1) {
    char line[128] = "";
    FormatListLine(gTradeRequest.CashTraceNo, gTradeRequest.tratype, gTradeRequest.TransAmount, line, sizeof line);
    AppendTradeList(line);
  }
  CloseAfterApproval();
}

// Like the next three handlers, this differs from the others only in its code and texts. Without
// approval CloseAfterApproval is not called.
void CRudIriDlg::OnBalance() {
  SetStatus("您选择的交易类型: 查询余额");
  if (IsApproved(RunHostTrade("03", "查余返回:"))) CloseAfterApproval();
}

void CRudIriDlg::OnReprint() {
  SetStatus("您选择的交易类型: 重打上笔");
  if (IsApproved(RunHostTrade("04", "重打印返回:"))) CloseAfterApproval();
}

void CRudIriDlg::OnSettlePrint() {
  SetStatus("您选择的交易类型: 重打印结算单");
  if (IsApproved(RunHostTrade("07", "重打印结算单返回:"))) CloseAfterApproval();
}

void CRudIriDlg::OnSelfChecking() {
  SetStatus("您选择的交易类型: 自检");
  if (IsApproved(RunHostTrade("08", "自检返回:"))) CloseAfterApproval();
}

void CRudIriDlg::OnSettle() {
  SetStatus("您选择的交易类型: 结算");
  int result = CallRoutegate("06");
  bool approved = IsApproved(result);
  // The sign-out has to come between the call and the result display, so RunHostTrade, which does
  // both in one go, cannot be used here.
  if (approved) SignOutAfterSettlement();
  ClearFunctionBox();
  ShowTradeResult("结算返回:");
  if (approved) CloseAfterApproval();
}

// Clears the sign-on everywhere it is kept: the members, the two input fields, the trade buttons,
// the signed-on flag and the configuration file. Leaving one out would make them disagree.
void CRudIriDlg::SignOutAfterSettlement() {
  m_strOperator.Empty();
  WipeString(m_strPassword);
  SetDlgItemText(IDC_OPERATOR, "");
  SetDlgItemText(IDC_PASSWORD, "");
  EnableTradeButtons(false);
  m_bSignedOn = 0;
  SetCfgItem(gszConfigFile, "TERMINF", "gsaOper", "");
  SetCfgItem(gszConfigFile, "TERMINF", "gbIssignon", "2");
}

// Void and refund: a supervisor first, then the trade; an approved refund leaves a detail line.
void CRudIriDlg::RunSupervisedTrade(const char* code, const char* prefix) {
  std::unique_ptr<CSupervisorCheckDlg> check(new CSupervisorCheckDlg(IDD_SUPERVISOR_CHECK, NULL));
  // Nothing is sent to the host unless the supervisor dialog ends with IDOK.
  if (check->DoModal() != IDOK) {
    ClearFunctionBox();
    return;
  }
  // The request is shared by all trades, so the number of an earlier consume would otherwise go
  // along with this one.
  memset(gTradeRequest.CashTraceNo, 0, sizeof gTradeRequest.CashTraceNo);
  int result = RunHostTrade(code, prefix);
  if (IsApproved(result)) {
    // These are the dispatcher's codes, not the journal's: "02" is a refund here, while the
    // journal report counts "02" as a void.
    if (strcmp(code, "02") == 0) {
      char line[100] = "";
      // No cash register number exists for this trade, so null is passed and the line gets six
      // blanks. The amount is taken from the answer, not from the request.
      FormatListLine(nullptr, code, gTradeResponse.TransAmount, line, sizeof line);
      AppendTradeList(line);
    }
    CloseAfterApproval();
  }
  ClearFunctionBox();
}

void CRudIriDlg::OnUndo() {
  SetStatus("您选择的交易类型: 撤销");
  RunSupervisedTrade("01", "撤销返回:");
}

void CRudIriDlg::OnRefund() {
  SetStatus("您选择的交易类型: 退货");
  RunSupervisedTrade("02", "退货返回:");
}

void CRudIriDlg::OnTrace() {
  SetStatus("您选择的交易类型: 查流水");
  {
    // The block destroys the dialog, with its fonts and list, before the function box is cleared.
    CTraceDlg dlg(NULL);
    dlg.DoModal();
  }
  ClearFunctionBox();
}

void CRudIriDlg::OnSum() {
  SetStatus("您选择的交易类型: 当日合计");
  {
    CSumDlg dlg(NULL);
    dlg.DoModal();
  }
  ClearFunctionBox();
}

void CRudIriDlg::OnExchange() {
  SetStatus("您选择的交易类型: 上传明细");
  LOG_DEBUG(kViewTag, "begin updata tradelist!");
  {
    CTradeListDlg dlg;
    dlg.DoModal();
  }
  LOG_DEBUG(kViewTag, "end updata tradelist!");
}

void CRudIriDlg::OnManagement() {
  SetStatus("您选择的交易类型: 管理");
  std::unique_ptr<CSupervisorCheckDlg> check(new CSupervisorCheckDlg(IDD_SUPERVISOR_CHECK, NULL));
  // The management dialog is created only after the supervisor check succeeds; either way the
  // function box is cleared at the end.
  if (check->DoModal() == IDOK) {
    std::unique_ptr<CManagementDlg> management(new CManagementDlg(NULL));
    management->DoModal();
  }
  ClearFunctionBox();
}

void CRudIriDlg::OnRecharge() {
  SetStatus("您选择的交易类型: 参数配置");
  ClearFunctionBox();
  char path[KIVO_PATH_MAX + 16];
  snprintf(path, sizeof path, "%s%s", gsBasePath, "setbench.exe");
  // Starts the program and does not wait for it to end, so this window stays usable meanwhile.
  HINSTANCE r = ShellExecuteA(NULL, "open", path, NULL, NULL, SW_SHOW);
  // ShellExecute reports success by a value above 32 and errors by values up to 32; the handle is
  // only a number here and needs no closing.
  if ((INT_PTR)r > 31) {
    LOG_DEBUG(kViewTag, "打开参数配置文件: = [%s]", path);
    return;
  }
  LOG_ERROR(kViewTag, "打开参数配置工具失败: = [%s]", path);
  Box("打开参数配置文件失败!");
}
