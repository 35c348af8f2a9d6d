// The purchase-items dialog (template 145) in the test host: rows typed as a cashier types them
// (combo, edits, character rules), the two ways of working of INPUT_TRADE_RECORD, the refusals of
// OK and the purchase record, total in fen and completeness flag it hands to the consume.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConsumeTypeIds.h"
#include "tradekit.h"
#include "uidriver.h"

using tradekit::Host;

namespace {

const char kCaption[] = "消费";

std::string Row(const char* c0, const char* c1, const char* c2, const char* c3, const char* c4) {
  return std::string(c0) + "\t" + c1 + "\t" + c2 + "\t" + c3 + "\t" + c4 + "\n";
}

class ConsumeDialog : public ::testing::Test {
 protected:
  // Shows the dialog with INPUT_TRADE_RECORD (null: missing) and the grid prefilled with rows.
  void Show(const char* inputRecord, const std::string& rows = "") {
    host_.reset(new Host(inputRecord));
    std::string args = "consume";
    if (!rows.empty()) args += " \"" + host_->RowsFile(rows) + "\"";
    // Without the setting the box comes while the dialog is still hidden.
    dlg_ = host_->Start(args, inputRecord ? kCaption : "提示");
    ASSERT_NE(dlg_, nullptr);
    if (!inputRecord) return;
    grid_ = uidriver::Control(dlg_, IDC_CONSUME_GOODS);
    serial_ = uidriver::Control(dlg_, IDC_CONSUME_TRADENO);
    ASSERT_TRUE(grid_ && serial_);
  }
  void TypeSerial(const char* serial) {
    ASSERT_TRUE(uidriver::Type(serial_, serial));
    ASSERT_TRUE(uidriver::WaitText(serial_, serial, uikit::kSettle));
  }
  void PressOk() { ASSERT_TRUE(uidriver::PressButton(uidriver::Control(dlg_, IDC_CONSUME_CONFIRM))); }
  std::string Label(int id) { return uidriver::Text(uidriver::Control(dlg_, id)); }
  // The box OK raises, its text; the box is closed and the dialog must still be there.
  std::string Refusal() {
    HWND box = tradekit::WaitBox();
    if (!box) return "(no box)";
    std::string text = tradekit::BoxText(box);
    EXPECT_TRUE(tradekit::CloseBox(box));
    EXPECT_TRUE(uidriver::IsVisible(dlg_)) << "a refusal keeps the dialog";
    return text;
  }
  uikit::HostRun& Run() { return host_->Run(); }
  bool Finish() { return Run().Finish(); }

  std::unique_ptr<Host> host_;
  HWND dlg_ = nullptr;
  HWND grid_ = nullptr;
  HWND serial_ = nullptr;
};

TEST_F(ConsumeDialog, TypedRowGivesAmountTotalAndRecord) {
  Show("1");
  EXPECT_EQ(Label(IDC_CONSUME_COUNT), "0");
  EXPECT_EQ(Label(IDC_CONSUME_TOTAL), "0.00");
  EXPECT_TRUE(uidriver::WaitFocus(serial_, uikit::kSettle)) << "the serial number has the focus";
  TypeSerial("123");
  // A click below the rows appends one and opens its category combo.
  ASSERT_TRUE(tradekit::ChooseCategory(grid_, -1, 0));
  EXPECT_EQ(uidriver::ListRowCount(grid_), 1);
  EXPECT_TRUE(tradekit::WaitCell(grid_, 0, 0, "药品"));
  EXPECT_EQ(Label(IDC_CONSUME_COUNT), "1");
  ASSERT_TRUE(tradekit::EditCell(grid_, 0, 1, "维C"));
  ASSERT_TRUE(tradekit::EditCell(grid_, 0, 2, "3"));
  ASSERT_TRUE(tradekit::EditCell(grid_, 0, 3, "2.5"));
  EXPECT_TRUE(tradekit::WaitCell(grid_, 0, 3, "2.50"));
  EXPECT_TRUE(tradekit::WaitCell(grid_, 0, 4, "7.50"));
  EXPECT_TRUE(uikit::WaitControlText(dlg_, IDC_CONSUME_TOTAL, "7.50"));
  // The amount is computed: clicking it opens nothing.
  ASSERT_TRUE(tradekit::ClickCell(grid_, 0, 4));
  Sleep(300);
  EXPECT_FALSE(uidriver::IsVisible(uidriver::Control(grid_, tradekit::kEditId)));
  Run().Shot(dlg_, "tradedlgs_consume_row");
  PressOk();
  ASSERT_TRUE(Finish());
  EXPECT_EQ(Run().Result(), IDOK);
  EXPECT_EQ(Run().Value("amount"), "000000000750");
  EXPECT_EQ(Run().Value("tradeno"), "123");
  EXPECT_EQ(Run().Value("record"), "D01,维C,2.50,3,7.50");
  EXPECT_EQ(Run().Value("incomplete"), "0");
}

TEST_F(ConsumeDialog, CategoryAndAmountOnlyWhenRecordsAreEnteredLater) {
  Show("0");
  TypeSerial("7");
  ASSERT_TRUE(uidriver::PressButton(uidriver::Control(dlg_, IDC_CONSUME_ADD)));
  ASSERT_TRUE(tradekit::WaitRows(grid_, 1));
  ASSERT_TRUE(tradekit::ChooseCategory(grid_, 0, 5));
  EXPECT_TRUE(tradekit::WaitCell(grid_, 0, 0, "体检服务"));
  for (int col = 1; col <= 3; ++col) {
    ASSERT_TRUE(tradekit::ClickCell(grid_, 0, col));
    Sleep(300);
    EXPECT_FALSE(uidriver::IsVisible(uidriver::Control(grid_, tradekit::kEditId))) << "column " << col;
  }
  // The amount column's character rules: 8 digits without a point, 11 characters with one.
  ASSERT_TRUE(tradekit::EditCell(grid_, 0, 4, "123456789.999x", "12345678.99"));
  EXPECT_TRUE(tradekit::WaitCell(grid_, 0, 4, "12345678.99"));
  ASSERT_TRUE(tradekit::EditCell(grid_, 0, 4, "12.5"));
  EXPECT_TRUE(tradekit::WaitCell(grid_, 0, 4, "12.50"));
  EXPECT_TRUE(uikit::WaitControlText(dlg_, IDC_CONSUME_TOTAL, "12.50"));
  PressOk();
  ASSERT_TRUE(Finish());
  EXPECT_EQ(Run().Result(), IDOK);
  EXPECT_EQ(Run().Value("record"), "D06, , , ,12.50");
  EXPECT_EQ(Run().Value("incomplete"), "1");
  EXPECT_EQ(Run().Value("amount"), "000000001250");
}

TEST_F(ConsumeDialog, OkRefusals) {
  const std::string good = Row("药品", "a", "1", "1.00", "1.00");
  std::string rows100, rows101, longRows, bigRows;
  for (int i = 0; i < 100; ++i) rows100 += good;
  rows101 = rows100 + good;
  for (int i = 0; i < 25; ++i) longRows += Row("药品", std::string(80, 'n').c_str(), "1", "1.00", "1.00");
  for (int i = 0; i < 11; ++i) bigRows += Row("保健品", "x", "9999", "99999.99", "999989999.00");
  struct Case {
    const char* what;
    const char* serial;
    std::string rows;
    const char* message;
    int selected;  // the row OK selects, -1 none
  };
  const Case cases[] = {
      {"no serial", "", good, "交易流水号为空", -1},
      {"no rows", "1", "", "交易记录为空!", -1},
      {"no category, counted after the blank row is gone", "1", Row("", "", "", "", "") + Row("", "n", "", "", ""),
       "第 1 行品类不能为空!", 0},
      {"no amount", "1", good + Row("药品", "b", "1", "1.00", ""), "第 2 行金额不能为空!", 1},
      {"101 rows", "1", rows101, "交易明细数据错误!", -1},
      {"a record of 2,000 bytes or more", "1", longRows, "交易明细数据错误!", -1},
      {"a total beyond 12 digits of fen", "1", bigRows, "交易明细数据错误!", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Show("1", c.rows);
    if (*c.serial) TypeSerial(c.serial);
    PressOk();
    EXPECT_EQ(Refusal(), c.message);
    if (c.selected >= 0) {
      EXPECT_EQ(uidriver::ListSelection(grid_), std::vector<int>{c.selected});
    }
    if (!*c.serial) {
      EXPECT_TRUE(uidriver::WaitFocus(serial_, uikit::kSettle)) << "the focus goes to the serial";
    }
    ASSERT_TRUE(uidriver::Key(uidriver::FocusOf(dlg_), VK_ESCAPE));
    ASSERT_TRUE(Finish());
    EXPECT_EQ(Run().Result(), IDCANCEL);
  }
  // A hundred rows is what a consume carries.
  Show("1", rows100);
  TypeSerial("1");
  PressOk();
  ASSERT_TRUE(Finish());
  EXPECT_EQ(Run().Result(), IDOK);
  EXPECT_EQ(Run().Value("amount"), "000000010000");
}

TEST_F(ConsumeDialog, BlankRowsGoAndTheIncompleteMarkStays) {
  // Row 1 has no name; row 3 no amount: OK marks the details incomplete, then refuses.
  Show("1", Row("药品", "", "1", "1.00", "1.00") + Row("", "", "", "", "") + Row("保健品", "x", "1", "1.00", ""));
  TypeSerial("42");
  PressOk();
  EXPECT_EQ(Refusal(), "第 2 行金额不能为空!") << "the blank row was removed first";
  EXPECT_EQ(uidriver::ListRowCount(grid_), 2);
  // The name is typed and the bad row deleted: the details are still marked incomplete.
  ASSERT_TRUE(tradekit::EditCell(grid_, 0, 1, "维C"));
  ASSERT_TRUE(tradekit::ClickCell(grid_, 1, 4));
  ASSERT_TRUE(uidriver::WaitUntil([&] { return uidriver::ListSelection(grid_) == std::vector<int>{1}; }, uikit::kSettle));
  ASSERT_TRUE(uidriver::PressButton(uidriver::Control(dlg_, IDC_CONSUME_DELETE)));
  ASSERT_TRUE(tradekit::WaitRows(grid_, 1));
  EXPECT_EQ(Label(IDC_CONSUME_COUNT), "1");
  PressOk();
  ASSERT_TRUE(Finish());
  EXPECT_EQ(Run().Result(), IDOK);
  EXPECT_EQ(Run().Value("record"), "D01,维C,1.00,1,1.00");
  EXPECT_EQ(Run().Value("incomplete"), "1");

  // Only blank rows: they go and the dialog ends with an empty record (the consume refuses it).
  Show("1", Row("", "", "", "", "") + Row("", "", "", "", ""));
  TypeSerial("1");
  PressOk();
  ASSERT_TRUE(Finish());
  EXPECT_EQ(Run().Result(), IDOK);
  EXPECT_EQ(Run().Value("record"), "");
  EXPECT_EQ(Run().Value("incomplete"), "0");
}

TEST_F(ConsumeDialog, QuantityAndPriceRules) {
  Show("1", Row("药品", "a", "", "", "") + Row("药品", "b", "", "", ""));
  struct Case {
    int row, col;
    const char* typed;
    const char* shown;  // in the edit before Enter
    const char* cell;   // after Enter
  };
  const Case cases[] = {
      {0, 2, "007", "007", "7"},
      {0, 2, "0", "0", ""},  // a quantity of 0 leaves the cell empty
      {0, 2, "12345", "1234", "1234"},
      {0, 2, "a1b.", "1", "1"},
      {1, 3, "123456.789", "12345.78", "12345.78"},
      {1, 3, "1.5", "1.5", "1.50"},
      {1, 2, "4", "4", "4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    ASSERT_TRUE(tradekit::EditCell(grid_, c.row, c.col, c.typed, c.shown));
    EXPECT_TRUE(tradekit::WaitCell(grid_, c.row, c.col, c.cell));
  }
  EXPECT_TRUE(tradekit::WaitCell(grid_, 0, 4, "")) << "no amount without a price";
  EXPECT_TRUE(tradekit::WaitCell(grid_, 1, 4, "6.00"));
  EXPECT_TRUE(uikit::WaitControlText(dlg_, IDC_CONSUME_TOTAL, "6.00"));

  // Pasting into a number cell is refused; into the name it goes.
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, 4);
  memcpy(GlobalLock(mem), "999", 4);
  GlobalUnlock(mem);
  SetClipboardData(CF_TEXT, mem);
  CloseClipboard();
  HWND edit = uidriver::Control(grid_, tradekit::kEditId);
  ASSERT_TRUE(tradekit::ClickCell(grid_, 0, 2));
  ASSERT_TRUE(uidriver::WaitFocus(edit, uikit::kSettle));
  PostMessageA(edit, WM_CHAR, 0x16, 1);  // Ctrl+V
  PostMessageA(edit, WM_PASTE, 0, 0);
  ASSERT_TRUE(uidriver::Type(edit, "2"));
  EXPECT_TRUE(uidriver::WaitText(edit, "2", uikit::kSettle)) << uidriver::Text(edit);
  ASSERT_TRUE(uidriver::Key(edit, VK_RETURN));
  ASSERT_TRUE(tradekit::ClickCell(grid_, 0, 1));
  ASSERT_TRUE(uidriver::WaitFocus(edit, uikit::kSettle));
  PostMessageA(edit, WM_PASTE, 0, 0);
  EXPECT_TRUE(uidriver::WaitText(edit, "999", uikit::kSettle)) << uidriver::Text(edit);
}

TEST_F(ConsumeDialog, DeletingTwoSelectedRows) {
  Show("1", Row("药品", "a", "1", "1.00", "1.00") + Row("药品", "b", "1", "2.00", "2.00") +
                Row("体检服务", "c", "1", "4.00", "4.00"));
  EXPECT_TRUE(uikit::WaitControlText(dlg_, IDC_CONSUME_TOTAL, "7.00"));
  EXPECT_EQ(Label(IDC_CONSUME_COUNT), "3");
  ASSERT_TRUE(tradekit::ClickCell(grid_, 0, 4));
  ASSERT_TRUE(uidriver::WaitUntil([&] { return uidriver::ListSelection(grid_) == std::vector<int>{0}; }, uikit::kSettle));
  ASSERT_TRUE(tradekit::ClickWithControl(grid_, 2, 4));
  ASSERT_TRUE(
      uidriver::WaitUntil([&] { return uidriver::ListSelection(grid_) == std::vector<int>{0, 2}; }, uikit::kSettle));
  ASSERT_TRUE(uidriver::PressButton(uidriver::Control(dlg_, IDC_CONSUME_DELETE)));
  ASSERT_TRUE(tradekit::WaitRows(grid_, 1));
  EXPECT_EQ(uidriver::ListCell(grid_, 0, 1), "b");
  EXPECT_TRUE(uikit::WaitControlText(dlg_, IDC_CONSUME_TOTAL, "2.00"));
  EXPECT_EQ(Label(IDC_CONSUME_COUNT), "1");
}

TEST_F(ConsumeDialog, UnreadableSettingCancels) {
  Show(nullptr);
  HWND box = dlg_;
  EXPECT_EQ(tradekit::BoxText(box), "读取setbench.ini配置文件配置参数INPUT_TRADE_RECORD失败!");
  ASSERT_TRUE(tradekit::CloseBox(box));
  ASSERT_TRUE(Finish());
  EXPECT_EQ(Run().Result(), IDCANCEL);
  EXPECT_NE(host_->Log().find("Read  setbench.ini  failed[读取setbench.ini配置文件参数INPUT_TRADE_RECORD失败!]"),
            std::string::npos)
      << host_->Log();
}

}  // namespace
