// The merchant page: four texts of TERMINF, the two numbers limited in typing only.
#include "MerchantPage.h"

#include "CommPage.h"
#include "GetTermCfg.h"
#include "SetbenchIds.h"

// Loads four merchant texts from TERMINF into members and shows them in the page's fields. The
// save in MyTabCtrl reads the fields themselves, not these members, so nothing is carried back
// here.
BEGIN_MESSAGE_MAP(CMerchantPage, CDialog)
  ON_WM_PAINT()
  ON_EN_KILLFOCUS(IDC_MCHT_E_NAME, OnKillfocusEnglishName)
END_MESSAGE_MAP()

CMerchantPage::CMerchantPage() : CDialog(IDD_MERCHANT_PAGE), m_crBackground(::GetSysColor(COLOR_BTNFACE)) {}

void CMerchantPage::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Text(dx, IDC_MCHT_ID, m_strMchtId);
  // The limits 15 and 8 agree with the sizes 16 and 9, terminator included, that ReadConfig
  // accepts for these keys.
  DDV_MaxChars(dx, m_strMchtId, 15);
  DDX_Text(dx, IDC_TERM_ID, m_strTermId);
  DDV_MaxChars(dx, m_strTermId, 8);
  DDX_Text(dx, IDC_MCHT_NAME, m_strMchtName);
  DDX_Text(dx, IDC_MCHT_E_NAME, m_strMchtEName);
}

BOOL CMerchantPage::OnInitDialog() {
  CDialog::OnInitDialog();
  struct {
    const char* key;
    CString* text;
  } const items[] = {{"MCHT_E_NAME", &m_strMchtEName},
                     {"MCHT_NAME", &m_strMchtName},
                     {"TERM_ID", &m_strTermId},
                     {"MCHT_ID", &m_strMchtId}};
  // A setting that cannot be read leaves its member empty, and the page still opens.
  for (const auto& item : items) {
    char value[CFG_ITEM_TEXT_BUF];
    if (ReadStrItem("TERMINF", item.key, value) == 0) *item.text = value;
  }
  // The base OnInitDialog has already filled the fields from the still empty members, so the
  // loaded texts need this second transfer.
  UpdateData(FALSE);
  return TRUE;
}

BOOL CMerchantPage::PreTranslateMessage(MSG* msg) {
  if (IsPageSwallowedKey(msg)) return TRUE;
  return CDialog::PreTranslateMessage(msg);
}

void CMerchantPage::OnPaint() {
  CPaintDC dc(this);
  CRect rc;
  GetClientRect(&rc);
  dc.FillSolidRect(&rc, m_crBackground);
}

void CMerchantPage::OnKillfocusEnglishName() { FocusMainOk(this); }
