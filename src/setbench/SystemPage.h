// The system page (template 106): printing, logging, run mode, the engine's dialogs, PIN-pad
// keys, encryption, refund and the cash-register flags: 23 settings of TERMINF, IDC_SENDWAY and
// IDC_REFUND. Thirteen controls are disabled by the template and stay so: they show the stored
// values, and a save writes back what they show.
#pragma once
#include "Afx.h"

struct SystemSetting {
  int id;  // the control
  const char* section;
  const char* key;
  int code;  // SaveSystemParams' result when its write fails
};
enum { SYSTEM_SETTINGS = 23 };
// In the order of the save.
extern const SystemSetting kSystemSaveOrder[SYSTEM_SETTINGS];

class CSystemPage : public CDialog {
 public:
  CSystemPage();

  // What a save writes for the setting of control id: 1 and the value; 0 nothing (a list that
  // shows no selection keeps its stored value); -1 the save must fail (no log level).
  int StoredValue(int id, CString* value);

  enum { LIST_COUNT = 21 };
  CComboBox m_lists[LIST_COUNT];
  CComboBox m_cbPrinter;
  CString m_strRefundMaxAmt;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* msg) override;
  void OnSelchangePrintMode();
  void OnSelchangePinType();
  void OnKillfocusRefundMaxAmt();

 private:
  CComboBox* List(int id);
  void LoadList(int index);
  void LoadPrinters();
  void LoadLogLevel();
  void ApplyPrintMode();
  void ApplyPinType();

  DECLARE_MESSAGE_MAP()
};
