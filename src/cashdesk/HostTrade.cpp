// The steps every trade through the dispatcher shares with the login's sign-in: the call of
// Routegate with the one request and response, its result line in the status line, the function
// box cleared, and the close that giCloseMode asks for after an approved trade.
#include <string.h>

#include "CashdeskGlobals.h"
#include "NoteLog.h"
#include "RudIriDlg.h"
#include "resource.h"

namespace {
const char kDashes[] = "----------------------------------------";
}  // namespace

int CRudIriDlg::CallRoutegate(const char* code) {
  memset(&gTradeResponse, 0, sizeof gTradeResponse);
  memset(gszTradeCode, 0, sizeof gszTradeCode);
  strncpy(gszTradeCode, code, 2);
  LOG_DEBUG(kViewTag, "gszTradeCode: = [%s]", gszTradeCode);
  LOG_DEBUG(kViewTag, "start to call Routegate: = [%s]\n", kDashes);
  memset(gTradeRequest.tratype, 0, sizeof gTradeRequest.tratype);
  memcpy(gTradeRequest.tratype, gszTradeCode, sizeof gTradeRequest.tratype);
  int result = gpfnRoutegate ? gpfnRoutegate(&gTradeRequest, &gTradeResponse) : -1;
  LOG_DEBUG(kViewTag, "end to call Routegate: = [%s]", kDashes);
  LOG_DEBUG(kViewTag, "Response ResponseCode: = [%.*s]", (int)sizeof gTradeResponse.ResponseCode,
            gTradeResponse.ResponseCode);
  LOG_DEBUG(kViewTag, "Response ResponseMsg: = [%.*s]", (int)sizeof gTradeResponse.ResponseMsg,
            gTradeResponse.ResponseMsg);
  return result;
}

bool CRudIriDlg::IsApproved(int result) {
  return result == 0 && memcmp(gTradeResponse.ResponseCode, "00", 2) == 0;
}

void CRudIriDlg::ShowTradeResult(const char* prefix) {
  // prefix, the code (up to two characters), "=", the message (up to 40 bytes, maybe unterminated)
  char line[512] = "";
  size_t n = strnlen(prefix, 400);
  memcpy(line, prefix, n);
  memcpy(line + n, gTradeResponse.ResponseCode, sizeof gTradeResponse.ResponseCode);
  strcat(line, "=");
  memcpy(line + n + 3, gTradeResponse.ResponseMsg, sizeof gTradeResponse.ResponseMsg);
  SetStatus(line);
}

void CRudIriDlg::CloseAfterApproval() {
  if (giCloseMode == 1) {
    PostMessage(WM_CLOSE);
  } else if (giCloseMode == 2) {
    ShowWindow(SW_MINIMIZE);
    ShowWindow(SW_HIDE);
    PostMessage(WM_CLOSE);
  }
}

void CRudIriDlg::ClearFunctionBox() {
  m_strFunction.Empty();
  SetDlgItemText(IDC_FUNCTION, "");
  if (CWnd* box = GetDlgItem(IDC_FUNCTION)) box->SetFocus();
}

void CRudIriDlg::SetStatus(const char* text) { SetDlgItemText(IDC_STATUS, text ? text : ""); }
