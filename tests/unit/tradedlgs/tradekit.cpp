// The trade-dialog tests' host run, grid and message-box helpers.
#include "tradekit.h"

#include <gtest/gtest.h>

#include "testkit.h"
#include "uidriver.h"

namespace tradekit {

Host::Host(const char* inputTradeRecord) : run_(new uikit::HostRun("tradeshost.exe")) {
  std::string ini = "[TERMINF]\r\nLOG_LEVEL=DEBUG\r\nLOG_FILE_NAME=view\r\n";
  if (inputTradeRecord) ini += std::string("INPUT_TRADE_RECORD=") + inputTradeRecord + "\r\n";
  ini += "[WELO]\r\n";
  run_->WriteFile("setbench.ini", ini);
  CreateDirectoryA((run_->Dir() + "log").c_str(), nullptr);
}

HWND Host::Start(const std::string& args, const char* caption) { return run_->Start(args, caption); }

std::string Host::RowsFile(const std::string& rows) {
  run_->WriteFile("rows.txt", rows);
  return run_->Dir() + "rows.txt";
}

std::string Host::Log() const {
  return testkit::ReadFile(run_->Dir() + "log\\view_" + testkit::Today() + ".txt");
}

POINT CellCentre(HWND grid, int row, int column) {
  RECT r = {0, 0, 0, 0};
  uidriver::ListCellRect(grid, row, column, &r);
  POINT p = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  return p;
}

bool ClickCell(HWND grid, int row, int column) {
  RECT r;
  if (!uidriver::ListCellRect(grid, row, column, &r)) return false;
  POINT p = CellCentre(grid, row, column);
  return uidriver::ClickAt(grid, p.x, p.y, uidriver::Origin::kClient);
}

bool ClickWithControl(HWND grid, int row, int column) {
  POINT p = CellCentre(grid, row, column);
  LPARAM at = MAKELPARAM(p.x, p.y);
  return PostMessageA(grid, WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, at) &&
         PostMessageA(grid, WM_LBUTTONUP, MK_CONTROL, at);
}

bool ClickBelowRows(HWND grid) {
  RECT client;
  GetClientRect(grid, &client);
  return uidriver::ClickAt(grid, 40, client.bottom - 8, uidriver::Origin::kClient);
}

bool WaitCell(HWND grid, int row, int column, const char* text, DWORD timeoutMs) {
  return uidriver::WaitUntil([&] { return uidriver::ListCell(grid, row, column) == text; }, timeoutMs);
}

bool WaitRows(HWND grid, int rows, DWORD timeoutMs) {
  return uidriver::WaitUntil([&] { return uidriver::ListRowCount(grid) == rows; }, timeoutMs);
}

bool EditCell(HWND grid, int row, int column, const char* text, const char* shown) {
  HWND edit = uidriver::Control(grid, kEditId);
  if (!edit || !ClickCell(grid, row, column)) return false;
  if (!uidriver::WaitUntil([&] { return uidriver::IsVisible(edit) && uidriver::HasFocus(edit); }, uikit::kSettle))
    return false;
  bool ascii = true;
  for (const char* p = text; *p; ++p) ascii = ascii && (unsigned char)*p < 0x80;
  if (!ascii) {
    // Typed characters reach an ANSI edit in the keyboard layout's code page, which here is not
    // GBK: a Chinese name goes in as the edit's text.
    DWORD_PTR r = 0;
    if (!SendMessageTimeoutA(edit, WM_SETTEXT, 0, (LPARAM)text, SMTO_ABORTIFHUNG, 2000, &r)) return false;
  } else if (*text && !uidriver::Type(edit, text)) {
    return false;
  }
  // Characters still queued come before the Enter posted next, whether the grid takes them or not.
  if (!uidriver::WaitText(edit, shown ? shown : text, uikit::kSettle)) return false;
  if (!uidriver::Key(edit, VK_RETURN)) return false;
  return uidriver::WaitUntil([&] { return !uidriver::IsVisible(edit); }, uikit::kSettle);
}

bool ChooseCategory(HWND grid, int row, int entry) {
  static const char* const kNames[] = {"药品", "保健品", "医疗器械", "保健服务", "健身服务", "体检服务"};
  HWND combo = uidriver::Control(grid, kComboId);
  int rowsBefore = uidriver::ListRowCount(grid);
  if (!combo || entry < 0 || entry > 5 || !(row < 0 ? ClickBelowRows(grid) : ClickCell(grid, row, 0))) return false;
  if (!uidriver::WaitUntil([&] { return uidriver::IsVisible(combo) && uidriver::HasFocus(combo); }, uikit::kSettle))
    return false;
  if (row < 0) row = rowsBefore;
  // The entry as a pick from the list would leave it (arrow keys start from the list's caret,
  // which a cleared selection leaves where it was), then Enter in the combo.
  if (!PostMessageA(combo, CB_SETCURSEL, (WPARAM)entry, 0) || !uidriver::Key(combo, VK_RETURN)) return false;
  return WaitCell(grid, row, 0, kNames[entry]) &&
         uidriver::WaitUntil([&] { return !uidriver::IsVisible(combo); }, uikit::kSettle);
}

HWND WaitBox(DWORD timeoutMs) { return uidriver::WaitWindow("#32770", "提示", timeoutMs); }

std::string BoxText(HWND box) { return uidriver::Text(uidriver::Control(box, 0xFFFF)); }

bool CloseBox(HWND box) {
  return uidriver::PressButton(uidriver::Control(box, IDOK)) && uidriver::WaitGone(box, uikit::kSettle);
}

}  // namespace tradekit
