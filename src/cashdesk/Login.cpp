// The keyboard side of the main window: Enter in the operator, password and function boxes, the
// operator login with its sign-in at the host, the sign-in and sign-out buttons, the hotkeys F8
// and F9, and the match of a typed function code against the configured functions.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <initializer_list>

#include "CashdeskGlobals.h"
#include "CfgFile.h"
#include "FunctionRules.h"
#include "FunctionSections.h"
#include "NoteLog.h"
#include "OperFile.h"
#include "RudIriDlg.h"
#include "Secrets.h"
#include "UiWipe.h"
#include "resource.h"

namespace {

const char kTerminf[] = "TERMINF";

// A hotkey's setting: 1 runs its function, anything else (or a missing key, logged) nothing.
bool HotkeyOn(const char* key, const char* failure) {
  char value[CFG_MAX_VALUE + 3] = "";
  if (GetCfgItemN(gszConfigFile, kTerminf, key, value, sizeof value) != 0) {
    LOG_ERROR(kViewTag, "Read ConfigFile Segment failed[%s]", failure);
    return false;
  }
  return atoi(value) == 1;
}

}  // namespace

void CRudIriDlg::OnEnter() {
  UpdateData(TRUE);
  HWND focus = ::GetFocus();
  CWnd* oper = GetDlgItem(IDC_OPERATOR);
  CWnd* password = GetDlgItem(IDC_PASSWORD);
  CWnd* function = GetDlgItem(IDC_FUNCTION);
  if (!m_strOperator.IsEmpty() && oper && focus == oper->m_hWnd && password) {
    password->SetFocus();
    SetStatus("请输入操作员号密码");
    password->SendMessage(EM_SETSEL, 0, -1);
  }
  if (password && focus == password->m_hWnd) Login();
  if (function && focus == function->m_hWnd) DispatchFunctionCode();
}

void CRudIriDlg::Login() {
  // The number as typed finds the entry (an empty one would find a line that begins with "=").
  char stored[CFG_MAX_VALUE + 3] = "";
  int found = m_strOperator.IsEmpty() ? -3 : GetCfgItemN(gszOperFile, kOperSection, m_strOperator, stored, sizeof stored);
  WipeSecret(stored, sizeof stored);
  if (found != 0 && found != -4) {
    ForgetPassword();
    SetStatus("操作员不存在");
    ClearFunctionBox();
    return;
  }
  // The block is made of the number and password without their blanks, under the installation's
  // key; without that key nobody is accepted.
  int rc = CheckOperPassword(gszOperFile, kOperSection, m_strOperator, m_strPassword);
  ForgetPassword();
  if (rc != OPER_ACCEPTED) {
    SetStatus("密码错误");
    ClearFunctionBox();
    return;
  }

  SetStatus("正在通讯中...");
  if (CWnd* status = GetDlgItem(IDC_STATUS)) status->UpdateWindow();
  int result = CallRoutegate("05");
  if (IsApproved(result)) {
    for (int id : {IDC_OPERATOR, IDC_PASSWORD})
      if (CWnd* w = GetDlgItem(id)) w->EnableWindow(FALSE);
    EnableTradeButtons(true);
    m_bSignedOn = 1;
    CString number = m_strOperator;
    number.TrimLeft(' ');
    number.TrimRight(' ');
    SetCfgItem(gszConfigFile, kTerminf, "gsaOper", number);
    SetCfgItem(gszConfigFile, kTerminf, "gbIssignon", "1");
    if (giRunMode == 1 || giRunMode == 2) {
      char oper[CFG_MAX_VALUE + 3] = "";
      if (GetCfgItemN(gszConfigFile, kTerminf, "gsaOper", oper, sizeof oper) == 0 && oper[0]) {
        memset(gTradeRequest.CasherNo, 0, sizeof gTradeRequest.CasherNo);
        memcpy(gTradeRequest.CasherNo, oper, strnlen(oper, sizeof gTradeRequest.CasherNo));
      }
    }
  }
  ShowTradeResult("签到返回:");
  ClearFunctionBox();
}

// Once checked, the password is kept nowhere: neither in the member nor in the box.
void CRudIriDlg::ForgetPassword() {
  WipeString(m_strPassword);
  if (CWnd* password = GetDlgItem(IDC_PASSWORD)) password->SetWindowText("");
}

void CRudIriDlg::EnableTradeButtons(bool enable) {
  for (int i = 0; i < kFunctionSections; ++i) {
    const FunctionSection& s = kFunctionSection[i];
    if (s.beforeSignIn) continue;
    if (!enable) {
      m_btn[i].EnableButton(FALSE);
      continue;
    }
    // The position is read again; a hidden function's may be anything: outside 1 to 15 its
    // button stays as it is.
    char position[CFG_MAX_VALUE + 3] = "";
    if (GetCfgItemN(gszConfigFile, s.section, "POSITION_ID", position, sizeof position) != 0) continue;
    int p = atoi(position);
    if (p < 1 || p > kSlots) continue;
    if (m_bSlotEnabled[p - 1]) m_btn[i].EnableButton(TRUE);
  }
}

void CRudIriDlg::OnSignIn() {
  m_strOperator.Empty();
  WipeString(m_strPassword);
  UpdateData(FALSE);
  if (giRunMode != 1 && giRunMode != 2) return;
  SetStatus("请输入操作员号");
  if (CWnd* oper = GetDlgItem(IDC_OPERATOR)) {
    oper->EnableWindow(TRUE);
    oper->SetFocus();
  }
  if (CWnd* password = GetDlgItem(IDC_PASSWORD)) password->EnableWindow(TRUE);
}

void CRudIriDlg::OnSignOut() {
  m_strOperator.Empty();
  WipeString(m_strPassword);
  UpdateData(FALSE);
  EnableTradeButtons(false);
  ClearFunctionBox();
  SetCfgItem(gszConfigFile, kTerminf, "gsaOper", "");
  SetCfgItem(gszConfigFile, kTerminf, "gbIssignon", "2");
  m_bSignedOn = 0;
  SetStatus("签退返回 = 交易成功");
}

void CRudIriDlg::OnChangePassword() { SetStatus(""); }

void CRudIriDlg::DispatchFunctionCode() {
  if (!gbCodePreset) gstrPresetCode = m_strFunction;
  gbCodePreset = 0;
  const CString typed = gstrPresetCode;
  for (int i = 0; i < kSlots; ++i) {
    bool match = CodeMatches(typed, m_strSlotFunctionId[i]);
    if (!match || !m_bSlotVisible[i]) continue;
    bool allowed = m_bSlotEnabled[i] && (m_bSignedOn || m_bSlotBeforeSignIn[i]);
    if (allowed && m_pfnSlotHandler[i])
      (this->*m_pfnSlotHandler[i])();
    else
      ClearFunctionBox();
    return;
  }
  SetStatus("交易类型选择错误");
  ClearFunctionBox();
}

void CRudIriDlg::OnSelfCheckHotkey() {
  if (HotkeyOn("SELF_CHECKING_HOTKEY", "读取pos.ini配置文件配置参数SELF_CHECKING_HOTKEY失败"))
    PostMessage(WM_COMMAND, MAKEWPARAM(IDC_BTN_SELF_CHECKING, 0), 0);
}

void CRudIriDlg::OnManagementHotkey() {
  if (HotkeyOn("MANAGEMENT_HOTKEY", "读取pos.ini配置文件配置参数MANAGEMENT_HOTKEY失败"))
    PostMessage(WM_COMMAND, MAKEWPARAM(IDC_BTN_MANAGEMENT, 0), 0);
}
