// Fixtures of the trade-dialog tests: the test host in a scratch program folder with a
// setbench.ini, the goods grid's cells and editors, and the owned message boxes. Every wait is
// bounded.
#pragma once
#include <windows.h>

#include <memory>
#include <string>

#include "uikit.h"

namespace tradekit {

const int kComboId = 5001;
const int kEditId = 5000;

// One run of tradeshost.exe; setbench.ini holds INPUT_TRADE_RECORD unless it is null.
class Host {
 public:
  explicit Host(const char* inputTradeRecord = "1");
  uikit::HostRun& Run() { return *run_; }
  // Starts the mode and waits for the window with the caption.
  HWND Start(const std::string& args, const char* caption);
  // Puts rows into a fixture file for "consume <file>": cells separated by tabs, rows by "\n".
  std::string RowsFile(const std::string& rows);
  std::string Log() const;  // today's log of the host ("" when none)

 private:
  std::unique_ptr<uikit::HostRun> run_;
};

// The grid's cell centre in its client coordinates, and a posted click there.
POINT CellCentre(HWND grid, int row, int column);
bool ClickCell(HWND grid, int row, int column);
// A click with Control held: adds the row to the selection.
bool ClickWithControl(HWND grid, int row, int column);
// A click in the grid's empty part below its rows.
bool ClickBelowRows(HWND grid);
bool WaitCell(HWND grid, int row, int column, const char* text, DWORD timeoutMs = uikit::kSettle);
bool WaitRows(HWND grid, int rows, DWORD timeoutMs = uikit::kSettle);

// Opens the cell's edit, types the text, waits until the edit shows shown (the text when null:
// what the grid's character rules leave of it) and presses Enter in it; false when a step failed.
bool EditCell(HWND grid, int row, int column, const char* text, const char* shown = nullptr);
// Opens the category combo of the row (row -1: by a click below the rows), selects the entry
// (0: 药品 ... 5: 体检服务) and presses Enter in it; the combo closes and the cell shows the category.
bool ChooseCategory(HWND grid, int row, int entry);

// The owned box titled "提示" that the dialog shows; null when none came.
HWND WaitBox(DWORD timeoutMs = uikit::kSettle);
std::string BoxText(HWND box);
// Presses the box's OK and waits until it is gone.
bool CloseBox(HWND box);

}  // namespace tradekit
