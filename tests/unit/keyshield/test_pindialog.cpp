// GetPinData with NEED_PASSWD_DLG=1 on the real PIN dialog (template 6000), driven by keys:
// six digits give 1 and the block, Cancel and a close give -1 and leave the buffer, five digits
// give -2, an empty entry 0; afterwards no copy of the PIN is left in the library's globals.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kskit.h"
#include "testkit.h"
#include "uidriver.h"

using namespace kskit;

namespace {

const DWORD kAppear = 10000;
const DWORD kSettle = 5000;
const char kPan[] = "0000400000000001";
const char kBufText[] = "untouched";

struct Call {
  GetPinDataFn fn;
  std::string cfg;
  char buf[16];
  int rc;
};

DWORD WINAPI RunGetPinData(void* arg) {
  Call* c = (Call*)arg;
  c->rc = c->fn(2, kPan, "000000012345", c->buf, c->cfg.c_str());
  return 0;
}

struct FindDialog {
  const char* caption;
  HWND found;
};

BOOL CALLBACK MatchDialog(HWND w, LPARAM arg) {
  FindDialog* f = (FindDialog*)arg;
  char cls[32] = "", text[64] = "";
  GetClassNameA(w, cls, sizeof cls);
  GetWindowTextA(w, text, sizeof text);
  if (IsWindowVisible(w) && strcmp(cls, "#32770") == 0 && strcmp(text, f->caption) == 0) {
    f->found = w;
    return FALSE;
  }
  return TRUE;
}

// The dialog of the calling thread only: another test may show the same caption meanwhile.
HWND WaitThreadDialog(DWORD threadId, const char* caption, DWORD timeoutMs) {
  FindDialog find = {caption, nullptr};
  uidriver::WaitUntil(
      [&] {
        EnumThreadWindows(threadId, MatchDialog, (LPARAM)&find);
        return find.found != nullptr;
      },
      timeoutMs);
  return find.found;
}

class PinDialog : public LoadedKeyshield {
 protected:
  void SetUp() override {
    LoadedKeyshield::SetUp();
    if (HasFatalFailure()) return;
    Cfg cfg = DefaultCfg();
    cfg.Set("NEED_PASSWD_DLG", "1");
    call_.fn = getPinData_;
    call_.cfg = WriteCfg("dlg.ini", cfg);
    strcpy(call_.buf, kBufText);
    call_.rc = 99;
    DWORD threadId = 0;
    thread_ = CreateThread(nullptr, 0, RunGetPinData, &call_, 0, &threadId);
    ASSERT_NE(thread_, nullptr);
    dlg_ = WaitThreadDialog(threadId, "请输入密码", kAppear);
    ASSERT_NE(dlg_, nullptr) << "the PIN dialog did not appear (is DISPLAY set?)";
    edit_ = uidriver::Control(dlg_, 1000);
    ASSERT_NE(edit_, nullptr);
  }
  void TearDown() override {
    if (thread_) {
      if (WaitForSingleObject(thread_, 0) != WAIT_OBJECT_0) {
        uidriver::SaveScreenshot(uidriver::ShotPath("keyshield_pindialog").c_str());
        PostMessageA(dlg_, WM_CLOSE, 0, 0);
        WaitForSingleObject(thread_, kSettle);
      }
      CloseHandle(thread_);
    }
    LoadedKeyshield::TearDown();
  }

  void TypeAndWait(const char* keys, const char* shown) {
    ASSERT_TRUE(uidriver::Type(edit_, keys));
    ASSERT_TRUE(uidriver::WaitText(edit_, shown, kSettle)) << uidriver::Text(edit_);
  }
  // The call's result once the dialog has ended.
  int Result() {
    EXPECT_TRUE(uidriver::WaitGone(dlg_, kSettle));
    EXPECT_EQ(WaitForSingleObject(thread_, kSettle), WAIT_OBJECT_0);
    return call_.rc;
  }
  bool PinInGlobals(const char* digits) { return ModuleGlobals(lib_).find(digits) != std::string::npos; }

  Call call_;
  HANDLE thread_ = nullptr;
  HWND dlg_ = nullptr;
  HWND edit_ = nullptr;
};

TEST_F(PinDialog, SixDigitsGiveTheBlock) {
  TypeAndWait("9182735", "918273");  // a seventh digit is refused by the edit
  ASSERT_TRUE(uidriver::Key(edit_, VK_RETURN));
  ASSERT_EQ(Result(), 1);
  std::string field = FromHex("06918273FFFFFFFF");
  std::string account = FromHex(kPan);
  for (int i = 0; i < 8; ++i) field[i] = (char)(field[i] ^ account[i]);
  EXPECT_EQ(testkit::Hex(std::string(call_.buf, 8)), testkit::Hex(Tdes(kPinKey, field, true)));
  EXPECT_FALSE(PinInGlobals("918273"));
  EXPECT_EQ(LogText(dir_).find("918273"), std::string::npos);
}

TEST_F(PinDialog, CancelLeavesTheBuffer) {
  TypeAndWait("918273", "918273");
  ASSERT_TRUE(uidriver::Key(edit_, VK_ESCAPE));
  EXPECT_EQ(Result(), -1);
  EXPECT_STREQ(call_.buf, kBufText);
  EXPECT_FALSE(PinInGlobals("918273"));
}

TEST_F(PinDialog, CloseLeavesTheBufferAndNoPin) {
  // WM_CLOSE copies the text into gszPassword before the dialog ends as cancelled.
  TypeAndWait("918273", "918273");
  ASSERT_TRUE(PostMessageA(dlg_, WM_CLOSE, 0, 0));
  EXPECT_EQ(Result(), -1);
  EXPECT_STREQ(call_.buf, kBufText);
  EXPECT_FALSE(PinInGlobals("918273"));
}

TEST_F(PinDialog, FiveDigitsGiveMinus2) {
  TypeAndWait("91827", "91827");
  ASSERT_TRUE(uidriver::Key(edit_, VK_RETURN));
  EXPECT_EQ(Result(), -2);
  EXPECT_STREQ(call_.buf, kBufText);
  EXPECT_FALSE(PinInGlobals("91827"));
}

TEST_F(PinDialog, EmptyEntryGivesZero) {
  ASSERT_TRUE(uidriver::Key(edit_, VK_RETURN));
  EXPECT_EQ(Result(), 0);
  EXPECT_STREQ(call_.buf, kBufText);
}

}  // namespace
