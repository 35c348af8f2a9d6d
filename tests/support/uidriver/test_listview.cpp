// The driver's list-view reading on a list of another process (the list sample): rows, cells (a
// long and an empty one), columns, the selection, and cell rectangles a click can aim at.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "listsample.h"
#include "uidriver.h"

namespace {

// Passed to WaitWindow as the longest wait for the sample's window, while kSettle bounds the wait
// for a click to show its effect.
const DWORD kAppear = 20000;
const DWORD kSettle = 5000;

// Keeps the trailing backslash, so a file name can be appended directly. If the path holds no
// backslash, npos + 1 wraps to 0 and the result is empty.
std::string ProgramFolder() {
  char path[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, path, sizeof(path));
  std::string p = path;
  return p.substr(0, p.find_last_of('\\') + 1);
}

class ListSample : public ::testing::Test {
 protected:
  void SetUp() override {
    static int serial;
    // The static serial gives each test run by this process its own caption, ending in 1, then 2
    // and so on.
    caption_ = "列表样例 gtest " + std::to_string(++serial);
    std::string cmd = "\"" + ProgramFolder() + "uidriver_listsample.exe\" " + caption_;
    process_ = uidriver::Start(cmd.c_str());
    // A fatal failure here skips the test body but not TearDown, so Stop can be handed a null
    // process_.
    ASSERT_NE(process_, nullptr) << cmd;
    dlg_ = uidriver::WaitWindow("#32770", caption_.c_str(), kAppear);
    ASSERT_NE(dlg_, nullptr) << "the list sample did not appear (is DISPLAY set?)";
    list_ = uidriver::Control(dlg_, IDC_LISTSAMPLE_LIST);
    ASSERT_NE(list_, nullptr);
    // Inside one process a pointer carried by a list-view message works by itself, so a list of
    // our own would prove nothing about reading across the process boundary.
    DWORD pid = 0;
    GetWindowThreadProcessId(list_, &pid);
    ASSERT_NE(pid, GetCurrentProcessId()) << "the list must belong to another process";
  }
  void TearDown() override {
    // The picture has to be taken before Stop, while the dialog is still on the display.
    if (HasFailure()) uidriver::SaveScreenshot(uidriver::ShotPath("support_uidriver_listsample").c_str());
    uidriver::Stop(process_);
  }

  std::string caption_;
  HANDLE process_ = nullptr;
  HWND dlg_ = nullptr;
  HWND list_ = nullptr;
};

TEST_F(ListSample, ReadsRowsCellsAndColumns) {
  EXPECT_EQ(uidriver::ListRowCount(list_), 3);
  EXPECT_EQ(uidriver::ListColumnCount(list_), 3);
  std::string longName;
  for (int i = 0; i < LISTSAMPLE_LONG_CHARS; ++i) longName += "长";
  const std::vector<std::vector<std::string>> rows = {
      {"药品", "维C", "7.50"}, {"保健品", longName, "12.00"}, {"体检服务", "", "0.05"}};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(uidriver::ListCell(list_, r, c), rows[r][c]) << r << "," << c;
  // An empty text also comes back for the real but empty cell (2, 1), so the text alone does not
  // tell a caller whether the row exists.
  EXPECT_EQ(uidriver::ListCell(list_, 7, 0), "") << "no such row";

  struct Col {
    const char* heading;
    int width;
    int format;
  };
  const Col cols[] = {{"品类", 100, LVCFMT_LEFT}, {"名称", 200, LVCFMT_CENTER}, {"金额", 90, LVCFMT_RIGHT}};
  for (int c = 0; c < 3; ++c) {
    uidriver::ListColumnInfo info;
    ASSERT_TRUE(uidriver::ListColumn(list_, c, &info));
    EXPECT_EQ(info.heading, cols[c].heading);
    EXPECT_EQ(info.width, cols[c].width);
    EXPECT_EQ(info.format, cols[c].format);
  }
  uidriver::ListColumnInfo none;
  EXPECT_FALSE(uidriver::ListColumn(list_, 5, &none));
  EXPECT_EQ(uidriver::ListRowCount(dlg_), 0) << "a dialog is no list: it answers nothing";
}

TEST_F(ListSample, SelectionAndCellRectangles) {
  // The sample starts with two rows selected, which gives the click below something to clear.
  EXPECT_EQ(uidriver::ListSelection(list_), (std::vector<int>{0, 2}));
  RECT c0, c1, c2, below;
  ASSERT_TRUE(uidriver::ListCellRect(list_, 1, 0, &c0));
  ASSERT_TRUE(uidriver::ListCellRect(list_, 1, 1, &c1));
  ASSERT_TRUE(uidriver::ListCellRect(list_, 1, 2, &c2));
  ASSERT_TRUE(uidriver::ListCellRect(list_, 2, 1, &below));
  // Win32 reports the bounds of the whole row for subitem 0. With these columns that would be 100
  // + 200 + 90 = 390 wide, and the middle of the rectangle would lie in another column.
  EXPECT_EQ(c0.right - c0.left, 100) << "column 0 is its own width, not the row";
  EXPECT_EQ(c1.left, c0.right);
  EXPECT_EQ(c1.right - c1.left, 200);
  EXPECT_EQ(c2.left, c1.right);
  EXPECT_EQ(below.top, c1.bottom);
  // A click in the middle of row 1's name cell selects that row alone.
  ASSERT_TRUE(uidriver::ClickAt(list_, (c1.left + c1.right) / 2, (c1.top + c1.bottom) / 2, uidriver::Origin::kClient));
  // The other process handles the click in its own time, so the selection is polled. A click that
  // only added row 1 would give {0, 1, 2} and fail.
  EXPECT_TRUE(uidriver::WaitUntil([&] { return uidriver::ListSelection(list_) == std::vector<int>{1}; }, kSettle));
}

}  // namespace
