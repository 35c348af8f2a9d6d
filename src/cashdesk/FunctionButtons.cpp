// The function-button grid: the window title from VER and TERM_ID, the fixed controls, and the
// fifteen function sections of setbench.ini checked and laid out on the fifteen grid positions.
// A configuration that breaks a rule ends the program with its message: the front end never runs
// with an inconsistent grid. Nothing is written to any file.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <initializer_list>

#include "CashdeskGlobals.h"
#include "CfgFile.h"
#include "FunctionRules.h"
#include "FunctionSections.h"
#include "NoteLog.h"
#include "RudIriDlg.h"
#include "resource.h"

// One index i runs through this table, the handlers array in InitFunctionButtons and m_btn. A
// section added or moved here has to be added or moved in the same place in both of the others.
const FunctionSection kFunctionSection[kFunctionSections] = {
    {"IDC_CONSUME", IDC_BTN_CONSUME, false},
    {"IDC_BALANCE", IDC_BTN_BALANCE, false},
    {"IDC_SIGN_IN", IDC_BTN_SIGN_IN, true},
    {"IDC_SIGN_OUT", IDC_BTN_SIGN_OUT, true},
    {"IDC_REPRINT", IDC_BTN_REPRINT, false},
    {"IDC_SETTLE", IDC_BTN_SETTLE, false},
    {"IDC_TRACE", IDC_BTN_TRACE, false},
    {"IDC_SUM", IDC_BTN_SUM, false},
    {"IDC_SETTLE_PRINT", IDC_BTN_SETTLE_PRINT, false},
    {"IDC_UNDO", IDC_BTN_UNDO, false},
    {"IDC_REFUND", IDC_BTN_REFUND, false},
    {"IDC_RECHARGE", IDC_BTN_RECHARGE, false},
    {"IDC_EXCHANGE", IDC_BTN_EXCHANGE, false},
    {"IDC_SELF_CHECKING", IDC_BTN_SELF_CHECKING, false},
    {"IDC_MANAGEMENT", IDC_BTN_MANAGEMENT, false},
};

// Indexed by position, not by section: it says whose template rectangle a position takes,
// whichever section is then placed there.
const int kPositionButton[kFunctionSections] = {
    IDC_BTN_CONSUME, IDC_BTN_BALANCE, IDC_BTN_SIGN_IN,      IDC_BTN_SIGN_OUT, IDC_BTN_REPRINT,
    IDC_BTN_SETTLE,  IDC_BTN_TRACE,   IDC_BTN_SUM,          IDC_BTN_SETTLE_PRINT, IDC_BTN_UNDO,
    IDC_BTN_REFUND,  IDC_BTN_RECHARGE, IDC_BTN_EXCHANGE,    IDC_BTN_SELF_CHECKING, IDC_BTN_MANAGEMENT};

namespace {

const char kTerminf[] = "TERMINF";
const char kPrompt[] = "操作提示:\r\n请按数字键选择交易\r\n按确认键确认...\r\n";
const int kCaptionMax = 127;  // FUNCTION_ID and TITLE together, as the caption buffer holds

}  // namespace

// Has to run once per window, since the version and terminal number are appended to the title the
// window already has. The steps depend on their order: the rectangles are read before a button
// moves, and the duplicate check waits until the sections are placed.
int CRudIriDlg::InitFunctionButtons() {
  char value[CFG_MAX_VALUE + 3] = "";
  // The calls share one buffer, so a value has to be used or copied before the next key is read.
  auto terminf = [&](const char* key) { return GetCfgItemN(gszConfigFile, kTerminf, key, value, sizeof value); };

  // 1. The title.
  CString title;
  // With the template title "Desk", VER "1.4.2" and TERM_ID "01" the window ends up as "Desk
  // Ver1.4 [01]".
  GetWindowText(title);
  if (terminf("VER") != 0) Refuse("读取setbench.ini配置文件配置参数VER失败", "警告");
  char version[CFG_MAX_VALUE + 8];
  VersionSuffix(value, version, sizeof version);
  title += version;
  if (terminf("TERM_ID") != 0) Refuse("读取pos.ini配置文件配置参数TERM_ID失败", "警告");
  title += " [";
  title += value;
  title += "]";
  SetWindowText(title);

  // 2. The sign-on state.
  if (terminf("gbIssignon") != 0) Refuse("读取pos.ini配置文件配置参数gbIssignon失败", "警告");
  // Just the first character counts: '1' marks the front end as signed on, and '2' makes step 5
  // disable the functions that need a sign-on. Other values do neither.
  const char signOn = value[0];
  if (signOn == '1') m_bSignedOn = 1;

  // 3. The grid: the template's rectangles, before anything moves.
  CRect slotRect[kSlots];
  // All the rectangles are saved first because step 5 moves the same buttons they are read from.
  // If the consume button had already gone to position 5, reading position 1 from it would give
  // the rectangle of position 5. They are turned into client coordinates, which MoveWindow expects
  // for a child window.
  for (int p = 0; p < kSlots; ++p) {
    if (CWnd* b = GetDlgItem(kPositionButton[p])) {
      b->GetWindowRect(&slotRect[p]);
      ScreenToClient(&slotRect[p]);
    }
  }

  // 4. The fixed controls.
  struct {
    int id;
    CFont* font;
  } const fonts[] = {{IDC_OPERATOR_LABEL, &m_fontLabel}, {IDC_PASSWORD_LABEL, &m_fontLabel},
                     {IDC_FUNCTION_LABEL, &m_fontChoose}, {IDC_OPERATOR, &m_fontEdit},
                     {IDC_PASSWORD, &m_fontEdit},         {IDC_FUNCTION, &m_fontEdit},
                     {IDC_STATUS, &m_fontStatus},         {IDC_COUNTER_LABEL, &m_fontLabel},
                     {IDC_COUNTER_NO, &m_fontLabel},      {IDC_AMOUNT_LABEL, &m_fontLabel},
                     {IDC_AMOUNT, &m_fontLabel}};
  // A control the template lacks is skipped, here and in the loops below.
  for (const auto& f : fonts)
    if (CWnd* w = GetDlgItem(f.id)) w->SetFont(f.font);
  SendDlgItemMessage(IDC_OPERATOR, EM_LIMITTEXT, 20);
  SendDlgItemMessage(IDC_FUNCTION, EM_LIMITTEXT, 2);
  // Operator and password start disabled, so the focus is given to the function box explicitly.
  for (int id : {IDC_OPERATOR, IDC_PASSWORD})
    if (CWnd* w = GetDlgItem(id)) w->EnableWindow(FALSE);
  for (int id : {IDC_COUNTER_LABEL, IDC_COUNTER_NO, IDC_AMOUNT_LABEL, IDC_AMOUNT})
    if (CWnd* w = GetDlgItem(id)) w->ShowWindow(SW_HIDE);
  if (CWnd* w = GetDlgItem(IDC_FUNCTION)) w->SetFocus();

  // 5. The sections, in their order.
  const SlotHandler handlers[kFunctionSections] = {
      &CRudIriDlg::OnConsume,  &CRudIriDlg::OnBalance,     &CRudIriDlg::OnSignIn, &CRudIriDlg::OnSignOut,
      &CRudIriDlg::OnReprint,  &CRudIriDlg::OnSettle,      &CRudIriDlg::OnTrace,  &CRudIriDlg::OnSum,
      &CRudIriDlg::OnSettlePrint, &CRudIriDlg::OnUndo,     &CRudIriDlg::OnRefund, &CRudIriDlg::OnRecharge,
      &CRudIriDlg::OnExchange, &CRudIriDlg::OnSelfChecking, &CRudIriDlg::OnManagement};
  for (int i = 0; i < kFunctionSections; ++i) {
    const FunctionSection& s = kFunctionSection[i];
    CSkinButton& button = m_btn[i];
    // Fills out or refuses, naming the section and the key. It passes a fixed size, so each buffer
    // handed to it must have CFG_MAX_VALUE + 3 bytes.
    auto read = [&](const char* key, char* out) {
      if (GetCfgItemN(gszConfigFile, s.section, key, out, CFG_MAX_VALUE + 3) == 0) return;
      char text[160];
      snprintf(text, sizeof text, "读取pos.ini配置文件段%s配置参数%s失败", s.section, key);
      Refuse(text, "警告");
    };
    char visible[CFG_MAX_VALUE + 3] = "", buttonId[CFG_MAX_VALUE + 3] = "", sectionTitle[CFG_MAX_VALUE + 3] = "",
         functionId[CFG_MAX_VALUE + 3] = "", position[CFG_MAX_VALUE + 3] = "", enable[CFG_MAX_VALUE + 3] = "";
    read("VISIABLE", visible);
    // A hidden section is finished here: its other keys are not read and may be missing, and it
    // takes no position, so another section can use that place.
    if (atoi(visible) == 0) {
      button.ShowWindow(SW_HIDE);
      continue;
    }
    read("BUTTON_ID", buttonId);
    read("TITLE", sectionTitle);
    read("FUNCTION_ID", functionId);
    read("POSITION_ID", position);

    // The code below counts on Refuse not coming back: a p of 0 would make slot -1 and index in
    // front of the arrays.
    int p = PositionOf(position);
    if (p == 0) {
      CString text = CString("配置文件中 ") + sectionTitle + "按钮 的位置非法!";
      Refuse(text, "警告");
    }
    int slot = p - 1;
    // A non-empty code marks a position as taken. That works because a section with an empty code
    // is refused a few lines below, so no placed section leaves its code blank.
    if (!m_strSlotFunctionId[slot].IsEmpty()) {
      CString text = CString("配置文件中 ") + sectionTitle + "按钮 的位置与 " + m_strSlotTitle[slot] + "按钮 的位置重复";
      Refuse(text, "警告");
    }
    // Kept so that a later clash, here or in step 7, can name this button in its message.
    m_strSlotTitle[slot] = sectionTitle;
    button.MoveWindow(&slotRect[slot], TRUE);
    m_strSlotFunctionId[slot] = functionId;
    if (functionId[0] == '\0') {
      CString text = CString("配置文件中") + sectionTitle + "按钮的交易功能值为空，非法!";
      Refuse(text, "警告");
    }
    // What is stored per slot follows the position, while the button and handler follow the
    // section. If IDC_SUM has POSITION_ID 1, m_btn[7] moves to the first rectangle and OnSum goes
    // into slot 0.
    m_pfnSlotHandler[slot] = handlers[i];
    m_bSlotBeforeSignIn[slot] = s.beforeSignIn ? 1 : 0;

    char caption[CFG_MAX_VALUE * 2 + 8];
    snprintf(caption, sizeof caption, "%s%s", functionId, sectionTitle);
    // Cut on a character boundary, so that a long Chinese title does not end in half a character.
    // Code "01" and title "消费" give the caption "01消费".
    caption[GbkCut(caption, kCaptionMax)] = '\0';
    button.SetButtonFont(&m_fontButton);
    button.SetCaption(caption);
    button.SetTextColor(m_crText);

    read("ENABLE", enable);
    m_bSlotEnabled[slot] = atoi(enable);
    button.EnableButton(m_bSlotEnabled[slot] != 0);

    GetCfgItemN(gszConfigFile, s.section, "VISIABLE", visible, sizeof visible);
    button.ShowWindow(atoi(visible));
    m_bSlotVisible[slot] = atoi(visible);

    // Has to come after the EnableButton call for ENABLE, which it overrides. m_bSlotEnabled keeps
    // the configured value.
    if (signOn == '2' && !s.beforeSignIn) button.EnableButton(FALSE);
  }

  // 6. The prompt.
  SetStatus(kPrompt);

  // 7. Codes used twice: the first pair by position.
  for (int i = 0; i < kSlots - 1; ++i) {
    // Done after the loop because the slots fill in section order, and the message should name the
    // lowest position first. With one code at positions 2 and 9 and another at 3 and 4, the pair 2
    // and 9 is reported. Empty slots are passed over, otherwise two unused positions would count
    // as a clash.
    for (int j = i + 1; j < kSlots; ++j) {
      if (m_strSlotFunctionId[i].IsEmpty() || m_strSlotFunctionId[i] != m_strSlotFunctionId[j]) continue;
      CString text = CString("配置文件中 ") + m_strSlotTitle[i] + "按钮 与 " + m_strSlotTitle[j] + "按钮 的功能值重复";
      Refuse(text, "警告");
    }
  }
  return 0;
}
