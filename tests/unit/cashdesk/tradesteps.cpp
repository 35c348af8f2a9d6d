// The cashier's steps of the trade tests (see tradesteps.h).
#include "tradesteps.h"

#include <gtest/gtest.h>

#include "ConsumeTypeIds.h"
#include "SharedDlgIds.h"
#include "deskkit.h"
#include "tradekit.h"
#include "uidriver.h"

namespace tradesteps {

// Drives two front-end dialogs through their own controls and cuts a trade list's text into
// comparable lines. Each dialog step finds its window by class and title, waits for text or focus
// before it goes on, and ends when the window has gone, so steps can follow one another. A failed
// ASSERT leaves just the step it is in; a caller that must stop has to check for the failure
// itself.
const DWORD kDialogWait = 20000;  // a dialog of the front end behind a trade's start

void Purchase(const char* serial, const char* name, const char* qty, const char* price, const char* total) {
  HWND dlg = uidriver::WaitWindow("#32770", "消费", kDialogWait);
  ASSERT_NE(dlg, nullptr) << "no purchase dialog";
  HWND grid = uidriver::Control(dlg, IDC_CONSUME_GOODS);
  HWND tradeNo = uidriver::Control(dlg, IDC_CONSUME_TRADENO);
  ASSERT_TRUE(uidriver::Type(tradeNo, serial));
  ASSERT_TRUE(uidriver::WaitText(tradeNo, serial, deskkit::kSettle));
  ASSERT_TRUE(tradekit::ChooseCategory(grid, -1, 0));
  // An empty name leaves that cell alone; the pointer itself must not be null.
  if (*name) {
    ASSERT_TRUE(tradekit::EditCell(grid, 0, 1, name));
  }
  ASSERT_TRUE(tradekit::EditCell(grid, 0, 2, qty));
  ASSERT_TRUE(tradekit::EditCell(grid, 0, 3, price));
  ASSERT_TRUE(uikit::WaitControlText(dlg, IDC_CONSUME_TOTAL, total));
  ASSERT_TRUE(uidriver::PressButton(uidriver::Control(dlg, IDC_CONSUME_CONFIRM)));
  ASSERT_TRUE(uidriver::WaitGone(dlg, deskkit::kSettle));
}

void Supervisor(const char* number, const char* password) {
  HWND dlg = uidriver::WaitWindow("#32770", "收银主管密码校验", kDialogWait);
  ASSERT_NE(dlg, nullptr) << "no supervisor check";
  HWND n = uidriver::Control(dlg, IDC_SUPERVISOR_NUMBER), p = uidriver::Control(dlg, IDC_SUPERVISOR_PASSWORD);
  ASSERT_TRUE(uidriver::WaitFocus(n, deskkit::kSettle));
  ASSERT_TRUE(uidriver::Type(n, number));
  ASSERT_TRUE(uidriver::WaitText(n, number, deskkit::kSettle));
  // This Enter has to move the focus to the password field; the second one closes the dialog.
  ASSERT_TRUE(uidriver::Key(n, VK_RETURN));
  ASSERT_TRUE(uidriver::WaitFocus(p, deskkit::kSettle));
  ASSERT_TRUE(uidriver::Type(p, password));
  ASSERT_TRUE(uidriver::WaitText(p, password, deskkit::kSettle));
  ASSERT_TRUE(uidriver::Key(p, VK_RETURN));
  ASSERT_TRUE(uidriver::WaitGone(dlg, deskkit::kSettle));
}

std::vector<std::string> ListLines(const std::string& file) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at < file.size()) {
    size_t end = file.find('\n', at);
    std::string line = file.substr(at, end == std::string::npos ? std::string::npos : end + 1 - at);
    // Bytes 46 to 64 give way to 6 characters, so an 80-byte line, line end included, becomes 67;
    // 65 bytes or fewer stay as they are.
    if (line.size() > 65) line.replace(46, 19, "<time>");
    out.push_back(line);
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return out;
}

}  // namespace tradesteps
