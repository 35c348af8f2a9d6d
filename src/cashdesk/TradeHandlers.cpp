// The trade functions of the main window, one handler per function button (the buttons'
// BN_CLICKED, the dispatch of a typed code, F8 and F9). Each shows its first text; the trades,
// dialogs and after-trade steps are the trades engineer's to fill in (see README.md).
#include "CashdeskGlobals.h"
#include "NoteLog.h"
#include "RudIriDlg.h"
#include "TradeListDlg.h"

namespace {
void NotBuilt(const char* name) { LOG_DEBUG(kViewTag, "%s: not built yet", name); }
}  // namespace

void CRudIriDlg::OnConsume() {
  SetStatus("您选择的交易类型: 消费");
  NotBuilt("OnConsume");
}

void CRudIriDlg::OnBalance() {
  SetStatus("您选择的交易类型: 查询余额");
  NotBuilt("OnBalance");
}

void CRudIriDlg::OnReprint() {
  SetStatus("您选择的交易类型: 重打上笔");
  NotBuilt("OnReprint");
}

void CRudIriDlg::OnSettle() {
  SetStatus("您选择的交易类型: 结算");
  NotBuilt("OnSettle");
}

void CRudIriDlg::OnTrace() {
  SetStatus("您选择的交易类型: 查流水");
  NotBuilt("OnTrace");
}

void CRudIriDlg::OnSum() {
  SetStatus("您选择的交易类型: 当日合计");
  NotBuilt("OnSum");
}

void CRudIriDlg::OnSettlePrint() {
  SetStatus("您选择的交易类型: 重打印结算单");
  NotBuilt("OnSettlePrint");
}

void CRudIriDlg::OnUndo() {
  SetStatus("您选择的交易类型: 撤销");
  NotBuilt("OnUndo");
}

void CRudIriDlg::OnRefund() {
  SetStatus("您选择的交易类型: 退货");
  NotBuilt("OnRefund");
}

void CRudIriDlg::OnRecharge() {
  SetStatus("您选择的交易类型: 参数配置");
  NotBuilt("OnRecharge");
}

void CRudIriDlg::OnExchange() {
  SetStatus("您选择的交易类型: 上传明细");
  LOG_DEBUG(kViewTag, "begin updata tradelist!");
  CTradeListDlg dlg;
  dlg.DoModal();
  LOG_DEBUG(kViewTag, "end updata tradelist!");
}

void CRudIriDlg::OnSelfChecking() {
  SetStatus("您选择的交易类型: 自检");
  NotBuilt("OnSelfChecking");
}

void CRudIriDlg::OnManagement() {
  SetStatus("您选择的交易类型: 管理");
  NotBuilt("OnManagement");
}

int CRudIriDlg::AppendTradeList(const char*) {
  NotBuilt("AppendTradeList");
  return -1;
}
