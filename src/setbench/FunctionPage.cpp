// The function page: loading the rows, and a row's check box switching its fields.
#include "FunctionPage.h"

#include <initializer_list>

#include "CfgFile.h"
#include "CommPage.h"
#include "GetTermCfg.h"
#include "SetbenchIds.h"

BEGIN_MESSAGE_MAP(CFunctionPage, CDialog)
  ON_CONTROL_RANGE(BN_CLICKED, 1013, 1027, OnClickRow)
  ON_CONTROL_RANGE(BN_CLICKED, 1045, 1045, OnClickRow)
  ON_CONTROL_RANGE(BN_CLICKED, 1080, 1080, OnClickRow)
  ON_CONTROL_RANGE(BN_CLICKED, 1084, 1084, OnClickRow)
  ON_CONTROL_RANGE(BN_CLICKED, 1088, 1088, OnClickRow)
  ON_BN_CLICKED(IDC_SAVE_FUNCTIONS, OnSaveFunctions)
END_MESSAGE_MAP()

CFunctionPage::CFunctionPage() : CDialog(IDD_FUNCTION_PAGE) {
  for (int& shown : m_nShown) shown = 0;
}

void CFunctionPage::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  for (int i = 0; i < FUNCTION_ROWS; ++i) {
    const FunctionRow& row = kFunctionRows[i];
    DDX_Check(dx, row.check, m_nShown[i]);
    DDX_Control(dx, row.position, m_editPosition[i]);
    DDX_Text(dx, row.position, m_strPosition[i]);
    DDX_Text(dx, row.title, m_strTitle[i]);
    DDX_Text(dx, row.key, m_strKey[i]);
  }
}

BOOL CFunctionPage::OnInitDialog() {
  CDialog::OnInitDialog();
  for (int index : kFunctionLoadOrder) {
    const FunctionRow& row = kFunctionRows[index];
    // A VISIABLE that cannot be read (no section, no key, no number) shows the row as hidden.
    int shown = 0;
    if (ReadIntItem(row.section, "VISIABLE", &shown) != 0) shown = 0;
    m_nShown[index] = shown;
    if (shown == 0) EnableRow(index, FALSE);
    // Positions and keys longer than 20 bytes load empty (the save then asks for new ones);
    // a title loads whole, so a save never empties it.
    char value[CFG_ITEM_TEXT_BUF];
    if (ReadStrItemMax(row.section, "POSITION_ID", value, FUNCTION_TEXT_MAX + 1) == 0) m_strPosition[index] = value;
    if (ReadStrItemMax(row.section, "FUNCTION_ID", value, FUNCTION_TEXT_MAX + 1) == 0) m_strKey[index] = value;
    if (ReadStrItem(row.section, "TITLE", value) == 0) m_strTitle[index] = value;
    gsaPosition[index] = m_strPosition[index];
    gsaFunctionKey[index] = m_strKey[index];
  }
  UpdateData(FALSE);
  return TRUE;
}

void CFunctionPage::EnableRow(int index, BOOL enable) {
  const FunctionRow& row = kFunctionRows[index];
  for (int id : {row.position, row.title, row.key}) {
    CWnd* field = GetDlgItem(id);
    if (field) field->EnableWindow(enable);
  }
}

void CFunctionPage::OnClickRow(UINT checkId) {
  int index = FunctionRowOfCheck((int)checkId);
  if (index < 0) return;
  UpdateData(TRUE);
  EnableRow(index, m_nShown[index] == 1 ? TRUE : FALSE);
  UpdateData(FALSE);
}

BOOL CFunctionPage::PreTranslateMessage(MSG* msg) {
  if (IsPageSwallowedKey(msg)) return TRUE;
  return CDialog::PreTranslateMessage(msg);
}

void CFunctionPage::OnSaveFunctions() {
  UpdateData(TRUE);
  if (!gszConfigFile[0]) return;
  for (int index : kFunctionOlderSaveOrder) {
    char value[16];
    snprintf(value, sizeof value, "%d", m_nShown[index]);
    if (SetCfgItem(gszConfigFile, kFunctionRows[index].section, "VISIABLE", value) != 0) return;
  }
  MessageBox("所选开通功能保存成功", "提示", MB_OK);
  UpdateData(FALSE);
}
