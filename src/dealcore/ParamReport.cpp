// The parameter report (external code 13): the terminal's core settings printed on a receipt,
// outside any trade.
#include <stdio.h>
#include <string.h>
#include <time.h>

#include "EngineCfg.h"
#include "EngineGlobals.h"
#include "EngineLibs.h"
#include "FileUtil.h"
#include "NoteLog.h"
#include "Paths.h"
#include "Receipt.h"
#include "TimeUtil.h"

namespace {

const char kTag[] = "SALE";

void WriteReport() {
  const char* path = gsReceiptTxt;
  char text[32];
  AppendPairLine(path, "", "\t核心参数报告\n");
  AppendPairLine(path, "商户名称：", gsTerm.mcht_name);
  AppendPairLine(path, "商 户 号：", gsTerm.mcht_id);
  AppendPairLine(path, "终 端 号：", gsTerm.TerminalNumber);
  AppendPairLine(path, "目标主机IP：", gsTerm.host_ip);
  snprintf(text, sizeof text, "%d", (int)gsTerm.host_port);
  AppendPairLine(path, "目标主机端口：", text);
  AppendPairLine(path, "TPDU：", gsTerm.tpdu);
  char now[21] = "";
  GetCurDateTime(now);
  AppendPairLine(path, "\n打印日期：", now);
  AppendPairLine(path, "", "\n\n");
}

}  // namespace

int PrintParamReport(InData* io) {
  // Only a receipt that exists and stays stops the report: a missing one is as good as deleted.
  if (FileExists(gsReceiptTxt) == 0 && remove(gsReceiptTxt) != 0) {
    LOG_ERROR(kTag, "%s not deleted: no parameter report", gsReceiptTxt);
    return -5;
  }
  int rc = myloaddll();
  if (rc != BIND_OK) {
    LOG_ERROR(kTag, "动态库调用失败，ret=[%d]\n", rc);
    myfreedll();
    return rc;
  }
  rc = InitCfg();
  if (rc != INITCFG_OK) {
    LOG_ERROR(kTag, "初始化参数(initcfg)调用失败\n");
    if (io != nullptr) memcpy(io->rspcode, "Y3", 3);
    myfreedll();
    return rc;
  }
  if (io != nullptr) memcpy(io->rspcode, "00", 3);
  WriteReport();
  int printed = gsLibs.PrintReceipt(gsReceiptTxt, gsPOSINI);
  LOG_INFO(kTag, "PrintReceipt(%s) = %d", gsReceiptTxt, printed);
  myfreedll();
  return 0;
}
