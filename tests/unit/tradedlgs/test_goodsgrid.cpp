// The goods grid with all five columns editable (as the item-detail dialog uses it), in the test
// host's bare grid dialog: a typed amount against quantity times price, commits by scrolling and
// by Enter in the combo (which must not end the dialog), and the total posted to the parent.
#include <gtest/gtest.h>

#include "tradekit.h"
#include "tradeshost_ids.h"
#include "uidriver.h"

namespace {

class GoodsGrid : public ::testing::Test {
 protected:
  void SetUp() override {
    dlg_ = host_.Start("grid", "商品表格");
    ASSERT_NE(dlg_, nullptr);
    grid_ = uidriver::Control(dlg_, IDC_TRADESHOST_GRID);
    ASSERT_NE(grid_, nullptr);
  }
  std::string Total() { return uidriver::Text(uidriver::Control(dlg_, IDC_TRADESHOST_TOTAL)); }

  tradekit::Host host_;
  HWND dlg_ = nullptr;
  HWND grid_ = nullptr;
};

TEST_F(GoodsGrid, TypedAmountAgainstQuantityTimesPrice) {
  ASSERT_TRUE(tradekit::ChooseCategory(grid_, -1, 1));
  ASSERT_TRUE(tradekit::ChooseCategory(grid_, -1, 2));
  ASSERT_TRUE(tradekit::WaitRows(grid_, 2));
  // Enter in the open combo writes its entry back and is not the dialog's OK.
  HWND combo = uidriver::Control(grid_, tradekit::kComboId);
  ASSERT_TRUE(tradekit::ClickCell(grid_, 0, 0));
  ASSERT_TRUE(uidriver::WaitFocus(combo, uikit::kSettle));
  ASSERT_TRUE(uidriver::Key(combo, VK_RETURN));
  EXPECT_TRUE(uidriver::WaitUntil([&] { return !uidriver::IsVisible(combo); }, uikit::kSettle));
  Sleep(300);
  EXPECT_TRUE(uidriver::IsVisible(dlg_)) << "Enter in the combo does not end the dialog";
  EXPECT_EQ(uidriver::ListCell(grid_, 0, 0), "保健品");
  EXPECT_EQ(uidriver::ListCell(grid_, 1, 0), "医疗器械");
  struct Step {
    int row, col;
    const char* typed;
    const char* amount;  // column 4 of the row afterwards
    const char* total;
  };
  const Step steps[] = {
      {0, 2, "2", "", "0.00"},
      {0, 3, "1.5", "3.00", "3.00"},
      {0, 4, "5", "5.00", "5.00"},   // a typed amount stands
      {0, 4, "0", "3.00", "3.00"},   // 0 gives the product back
      {1, 2, "2", "", "3.00"},
      {1, 4, "0", "0", "3.00"},      // without a price the typed 0 stays
      {1, 4, "2.5", "2.50", "5.50"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(std::to_string(s.row) + "," + std::to_string(s.col) + " " + s.typed);
    ASSERT_TRUE(tradekit::EditCell(grid_, s.row, s.col, s.typed));
    EXPECT_TRUE(tradekit::WaitCell(grid_, s.row, 4, s.amount)) << uidriver::ListCell(grid_, s.row, 4);
    EXPECT_TRUE(uidriver::WaitUntil([&] { return Total() == s.total; }, uikit::kSettle)) << Total();
  }
}

TEST_F(GoodsGrid, ScrollingCommitsTheEditor) {
  ASSERT_TRUE(tradekit::ChooseCategory(grid_, -1, 0));
  HWND edit = uidriver::Control(grid_, tradekit::kEditId);
  ASSERT_TRUE(tradekit::ClickCell(grid_, 0, 1));
  ASSERT_TRUE(uidriver::WaitFocus(edit, uikit::kSettle));
  ASSERT_TRUE(uidriver::Type(edit, "abc"));
  ASSERT_TRUE(uidriver::WaitText(edit, "abc", uikit::kSettle));
  PostMessageA(grid_, WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_TRUE(tradekit::WaitCell(grid_, 0, 1, "abc"));
  EXPECT_FALSE(uidriver::IsVisible(edit));
  // The open combo: a scroll writes its entry back and closes it.
  ASSERT_TRUE(tradekit::ClickCell(grid_, 0, 0));
  HWND combo = uidriver::Control(grid_, tradekit::kComboId);
  ASSERT_TRUE(uidriver::WaitFocus(combo, uikit::kSettle));
  PostMessageA(combo, CB_SETCURSEL, 3, 0);
  PostMessageA(grid_, WM_HSCROLL, SB_LINERIGHT, 0);
  EXPECT_TRUE(tradekit::WaitCell(grid_, 0, 0, "保健服务"));
  EXPECT_FALSE(uidriver::IsVisible(combo));
}

}  // namespace
