// The operator dialog's look in each step: caption, prompt, hint, the edit's limit and mask, the
// view-only step, and a step number it does not know.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "BackOfficeIds.h"
#include "bohost.h"

namespace {

class OperDlg : public bohost::Dialogs {};

TEST_F(OperDlg, EachStepsLook) {
  struct Case {
    int mode;
    const char* caption;
    const char* prompt;
    const char* hint;
    const char* typed;  // more than the step takes
    const char* shown;
    char mask;
  } cases[] = {
      {0, "增加操作员", "请输入操作员号:", "输入完成请按确认键继续", "123", "12", 0},
      {1, "删除操作员", "请输入操作员号:", "输入完成请按确认键继续", "123", "12", 0},
      {3, "操作员改密", "请输入操作员号:", "输入完成请按确认键继续", "123", "12", 0},
      {4, "操作员改密", "请输入原密码:", "输入完成请按确认键继续", "12345", "1234", '*'},
      {5, "操作员改密", "请输入新密码:", "输入完成请按确认键继续", "12345", "1234", '*'},
      {6, "操作员改密", "重新输入新密码:", "输入完成请按确认键继续", "12345", "1234", '*'},
      {7, "主管改密", "请输入新密码:", "输入完成请按确认键继续", "1234567", "123456", '*'},
      {8, "主管改密", "重新输入新密码:", "输入完成请按确认键继续", "1234567", "123456", '*'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    ASSERT_NE(Start("oper " + std::to_string(c.mode), c.caption), nullptr);
    EXPECT_EQ(Text(IDC_OPER_PROMPT), c.prompt);
    EXPECT_EQ(Text(IDC_OPER_HINT), c.hint);
    EXPECT_TRUE(uidriver::IsVisible(Item(IDC_OPER_EDIT)));
    EXPECT_FALSE(uidriver::IsVisible(Item(IDC_OPER_VIEW)));
    HWND edit = Item(IDC_OPER_EDIT);
    EXPECT_EQ((char)SendMessageA(edit, EM_GETPASSWORDCHAR, 0, 0), c.mask);
    ASSERT_TRUE(uidriver::Type(edit, "a"));  // digits only
    ASSERT_TRUE(uidriver::Type(edit, c.typed));
    EXPECT_TRUE(uidriver::WaitText(edit, c.shown, bohost::kSettle)) << uidriver::Text(edit);
    ASSERT_TRUE(uidriver::Key(edit, VK_ESCAPE));
    ASSERT_TRUE(Finish());
    EXPECT_EQ(Result(), IDCANCEL);
    EXPECT_EQ(Value("oper_result"), "");
  }
}

TEST_F(OperDlg, ViewStepAndUnknownStep) {
  ASSERT_NE(Start("oper 2", "查询操作员"), nullptr);
  EXPECT_EQ(Text(IDC_OPER_HINT), "查看完成请按确认键继续");
  EXPECT_FALSE(uidriver::IsVisible(Item(IDC_OPER_EDIT)));
  EXPECT_TRUE(uidriver::IsVisible(Item(IDC_OPER_VIEW)));
  Press(VK_RETURN);  // nothing to check: Enter ends the step
  ASSERT_TRUE(Finish());
  EXPECT_EQ(Result(), IDOK);
  EXPECT_EQ(Value("oper_result"), "");

  // A step number outside the table keeps the template's texts and does nothing on Enter.
  ASSERT_NE(Start("oper 9", "操作员管理"), nullptr);
  EXPECT_EQ(Text(IDC_OPER_PROMPT), "请输入操作员号:");
  EXPECT_EQ(Text(IDC_OPER_HINT), "输入完成请按确认键继续");
  Press(VK_RETURN);
  ASSERT_TRUE(Finish());
  EXPECT_EQ(Result(), IDOK);
  EXPECT_FALSE(Exists("oper.ini"));
}

}  // namespace
