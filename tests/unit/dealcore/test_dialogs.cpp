// The engine's dialogs on the test display, run by their input functions in the dialog host with
// dealcore's own templates: the card entry's keystrokes and caption setting, the confirmation,
// refund data, voucher number, retry prompt, card-number choice and amount, every cancel, and no
// dialog at all in a process without an interactive desktop.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "EngineIds.h"
#include "SharedDlgIds.h"
#include "testkit.h"
#include "uikit.h"

using uikit::HostRun;

namespace {

// Each test starts the host program as a process of its own, finds the dialog by its caption,
// sends it keys or clicks, and compares the result code and named values the host leaves behind.
// The settings file must be written before the start, and Finish must succeed before Result or
// Value is read. Since the dialog runs in another process, focus and text are waited for and not
// read at once. The last test starts the program without looking for a window, because there none
// may appear.
const char kHost[] = "dealcore_dlghost.exe";
const char kSwipeCaption[] = "请输入卡号/扫描条码";

// The extra lines land inside [TERMINF], between its fixed keys and [WELO]. They must be empty or
// end in a line break, or the [WELO] heading would be glued to the last of them.
std::string Settings(const char* extra) {
  return std::string("[TERMINF]\r\nSTAR_CARD=1\r\nLEFT_STAR_CARD=6\r\nRIGHT_STAR_CARD=4\r\n") + extra +
         "[WELO]\r\ngiSwipePass=\r\n";
}

// A run of the host with setbench.ini written first.
HWND StartHost(HostRun& host, const std::string& args, const char* caption, const char* extra = "") {
  // The file has to exist before the process starts, so that the dialog opens with these settings
  // and under the expected caption.
  host.WriteFile("setbench.ini", Settings(extra));
  return host.Start(args, caption);
}

// A screenshot once the dialog's client area is painted (a window shows a moment before it is drawn).
void Shot(HostRun& host, HWND dlg, const std::string& name) {
  // Waits for the grey background near the client area's corner. The outcome is not checked, so a
  // picture is taken even when the wait runs out.
  uidriver::WaitPixel(dlg, 2, 2, uidriver::Origin::kClient, RGB(0xD9, 0xD9, 0xD9), uikit::kSettle);
  host.Shot(dlg, name.c_str());
}

// One step typed into the card edit and what the edit shows after it. "<BS>" is Backspace.
struct SwipeStep {
  const char* keys;
  const char* shown;
};

// One case gets a fresh host process; its steps run in order on the same edit, each building on
// the text the last one left.
struct SwipeCase {
  const char* name;
  std::vector<SwipeStep> steps;
  const char* entry;  // handed over on Enter
};

// Digits before the separator show as typed; the separator and each character after it show as a
// star, so =4912 adds five. Dropped characters add nothing: 12ab=3=4x5 leaves 12=345, shown as 12
// and four stars. The sentinels ; and ? are dropped in the same way.
const std::vector<SwipeCase> kSwipeCases = {
    {"track", {{"6222021234567890123", "6222021234567890123"}, {"=4912", "6222021234567890123*****"}},
     "6222021234567890123=4912"},
    {"reader_sentinels", {{";6222021234567890123=4912101?", "6222021234567890123********"}},
     "6222021234567890123=4912101"},
    {"backspace_dead_after_separator", {{"1234=5", "1234**"}, {"<BS>", "1234**"}, {"6", "1234***"}}, "1234=56"},
    {"backspace_before_separator", {{"1234", "1234"}, {"<BS>", "123"}, {"9", "1239"}}, "1239"},
    {"letters_and_second_separator_dropped", {{"12ab=3=4x5", "12****"}}, "12=345"},
    {"at_most_37", {{"1234567890123456789012345678901234567", "1234567890123456789012345678901234567"},
                    {"8", "1234567890123456789012345678901234567"}},
     "1234567890123456789012345678901234567"},
    {"keyed_number", {{"13800138000", "13800138000"}}, "13800138000"},
};

// The function returns void because ASSERT_TRUE needs that. A failure leaves only this function,
// so the calling loop still goes on to check the text.
void Press(HWND edit, const char* keys) {
  if (std::string(keys) == "<BS>")
    ASSERT_TRUE(uidriver::Key(edit, VK_BACK));
  else
    ASSERT_TRUE(uidriver::Type(edit, keys));
}

TEST(SwipeCardDialog, KeystrokeTable) {
  for (const SwipeCase& c : kSwipeCases) {
    SCOPED_TRACE(c.name);
    HostRun host(kHost);
    // The setting chooses the caption, and the window is found by its caption, so the two
    // arguments have to match.
    HWND dlg = StartHost(host, "swipe", kSwipeCaption, "SWIPE_VIEW_DLG=0\r\n");
    ASSERT_NE(dlg, nullptr);
    HWND edit = uidriver::Control(dlg, IDC_SWIPE_EDIT);
    // Typing waits until the edit has the focus, which shows that the dialog has finished opening.
    ASSERT_TRUE(uidriver::WaitFocus(edit, uikit::kSettle));
    for (const SwipeStep& s : c.steps) {
      Press(edit, s.keys);
      // A step that should change nothing passes at once, since the old text is still there. Its
      // proof comes later: after the ignored Backspace, typing 6 must give 1234***, and the
      // ignored 38th digit must be absent from the entry.
      EXPECT_TRUE(uidriver::WaitText(edit, s.shown, uikit::kSettle))
          << "after " << s.keys << " shows " << uidriver::Text(edit) << ", not " << s.shown;
    }
    Shot(host, dlg, std::string("dealcore_swipe_") + c.name);
    ASSERT_TRUE(uidriver::Key(edit, VK_RETURN));
    ASSERT_TRUE(host.Finish());
    EXPECT_EQ(host.Result(), 0);
    // The screen shows stars, but the entry handed over holds the real characters.
    EXPECT_EQ(host.Value("entry"), c.entry);
  }
}

bool PutClipboardText(const char* text) {
  if (!OpenClipboard(nullptr)) return false;
  EmptyClipboard();
  // The count includes the terminating zero, which CF_TEXT needs to mark the end of the text.
  size_t n = strlen(text) + 1;
  // SetClipboardData expects memory allocated as moveable, so it must be locked to get a pointer
  // for the copy and unlocked again.
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, n);
  memcpy(GlobalLock(mem), text, n);
  GlobalUnlock(mem);
  // Once this succeeds the system owns the block, so it is not freed here.
  bool ok = SetClipboardData(CF_TEXT, mem) != nullptr;
  CloseClipboard();
  return ok;
}

// Pasting by message, Ctrl+V's character, Shift+Insert and Delete change nothing, and the
// context menu does not open.
TEST(SwipeCardDialog, PasteAndClipboardKeysChangeNothing) {
  // The clipboard holds a full track, so a paste that got through would show up clearly beside the
  // two typed digits.
  ASSERT_TRUE(PutClipboardText("6222021234567890123=4912"));
  HostRun host(kHost);
  HWND dlg = StartHost(host, "swipe", kSwipeCaption, "SWIPE_VIEW_DLG=0\r\n");
  ASSERT_NE(dlg, nullptr);
  HWND edit = uidriver::Control(dlg, IDC_SWIPE_EDIT);
  ASSERT_TRUE(uidriver::Type(edit, "12"));
  ASSERT_TRUE(uidriver::WaitText(edit, "12", uikit::kSettle));
  DWORD_PTR r = 0;
  // The timeout keeps the test from hanging if the other process does not answer. The reply is not
  // used; the text is checked further down.
  SendMessageTimeoutA(edit, WM_PASTE, 0, 0, SMTO_ABORTIFHUNG, uikit::kSettle, &r);
  SendMessageTimeoutA(edit, WM_CONTEXTMENU, (WPARAM)edit, MAKELPARAM(10, 10), SMTO_ABORTIFHUNG, uikit::kSettle, &r);
  // The request is posted as well as sent, so the edit meets it both directly and through its
  // message queue.
  PostMessageA(edit, WM_CONTEXTMENU, (WPARAM)edit, MAKELPARAM(10, 10));
  PostMessageA(edit, WM_CHAR, 0x16, 1);  // Ctrl+V as TranslateMessage gives it
  // Home moves the caret to the front, so Delete has a character to remove: if it worked, the 1 of
  // 12 would be gone.
  for (UINT vk : {VK_INSERT, VK_HOME, VK_DELETE}) {
    ASSERT_TRUE(uidriver::KeyDown(edit, vk));
    ASSERT_TRUE(uidriver::KeyUp(edit, vk));
  }
  // Keys are handled in order: once the 3 shows, everything before it was handled.
  ASSERT_TRUE(uidriver::Type(edit, "3"));
  // The 3 goes in at the front because Home moved the caret there. A working Delete would have
  // left 32.
  EXPECT_TRUE(uidriver::WaitText(edit, "312", uikit::kSettle)) << uidriver::Text(edit);
  // #32768 is the window class Windows uses for menus.
  EXPECT_EQ(uidriver::WaitWindow("#32768", nullptr, 300), nullptr) << "a context menu opened";
  Shot(host, dlg, "dealcore_swipe_paste");
  ASSERT_TRUE(uidriver::Key(edit, VK_RETURN));
  ASSERT_TRUE(host.Finish());
  EXPECT_EQ(host.Result(), 0);
  EXPECT_EQ(host.Value("entry"), "312");
}

TEST(SwipeCardDialog, CaptionBySettingAndAMissingKeyAddedAsZero) {
  struct Case {
    const char* setting;  // "" leaves the key out
    const char* caption;
  };
  // The setting 1 selects the longer caption. The values 0 and 7 and a missing key all end with
  // the same text, so the caption alone does not tell them apart.
  const Case cases[] = {
      {"", kSwipeCaption},
      {"SWIPE_VIEW_DLG=0\r\n", kSwipeCaption},
      {"SWIPE_VIEW_DLG=1\r\n", "请刷卡/扫描条码/输入卡号/手机号"},
      {"SWIPE_VIEW_DLG=7\r\n", kSwipeCaption},  // the template's own
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    HostRun host(kHost);
    HWND dlg = StartHost(host, "swipe", c.caption, c.setting);
    ASSERT_NE(dlg, nullptr);
    // SWIPE_VIEW_DLG= is 15 characters long, so index 15 is the digit, which gives each picture
    // its own name.
    Shot(host, dlg, std::string("dealcore_swipe_caption_") + (c.setting[0] ? std::string(1, c.setting[15]) : "missing"));
    ASSERT_TRUE(uidriver::Key(uidriver::Control(dlg, IDC_SWIPE_EDIT), VK_ESCAPE));
    ASSERT_TRUE(host.Finish());
    EXPECT_EQ(host.Result(), -23);
    // Read only after the host has ended, when whatever it wrote to the settings is in the file.
    std::string ini = testkit::ReadFile(host.Dir() + "setbench.ini");
    if (c.setting[0] == '\0') {
      // The missing key must have been added to the file by the host, since this test left it out.
      EXPECT_NE(ini.find("SWIPE_VIEW_DLG=0"), std::string::npos) << ini;
    }
  }
}

TEST(ConfirmCardDialog, ShowsTheNumberEnterConfirmsEscRefuses) {
  for (bool confirm : {true, false}) {
    SCOPED_TRACE(confirm ? "Enter" : "Esc");
    HostRun host(kHost);
    HWND dlg = StartHost(host, "confirm 6222021234567890123", "确认卡号/条码");
    ASSERT_NE(dlg, nullptr);
    EXPECT_TRUE(uikit::WaitControlText(dlg, IDC_CONFIRM_CARD_EDIT, "6222021234567890123"));
    if (confirm) Shot(host, dlg, "dealcore_confirm");
    // If no control holds the focus, the key goes to the dialog itself.
    HWND focus = uidriver::FocusOf(dlg);
    ASSERT_TRUE(uidriver::Key(focus ? focus : dlg, confirm ? VK_RETURN : VK_ESCAPE));
    ASSERT_TRUE(host.Finish());
    // Esc gives -25 here, while the card entry gives -23, so a caller can tell which of the two
    // was cancelled.
    EXPECT_EQ(host.Result(), confirm ? 0 : -25);
  }
}

TEST(RefundInfoDialog, EnterInAFilledDateMovesOnAndOkHandsBothOver) {
  HostRun host(kHost);
  HWND dlg = StartHost(host, "refund", "请输入退货信息");
  ASSERT_NE(dlg, nullptr);
  HWND date = uidriver::Control(dlg, IDC_REFUND_DATE);
  HWND refer = uidriver::Control(dlg, IDC_REFUND_REFER);
  ASSERT_TRUE(uidriver::WaitFocus(date, uikit::kSettle));
  ASSERT_TRUE(uidriver::Type(date, "03159"));  // the fifth digit is beyond the edit's limit
  // Waiting for exactly four digits shows that the fifth was dropped, before Enter acts on the
  // date.
  ASSERT_TRUE(uidriver::WaitText(date, "0315", uikit::kSettle));
  ASSERT_TRUE(uidriver::Key(date, VK_RETURN));
  ASSERT_TRUE(uidriver::WaitFocus(refer, uikit::kSettle)) << "Enter in the date moves to the reference";
  ASSERT_TRUE(uidriver::Type(refer, "1234567890123"));
  // The reference takes twelve digits; the thirteenth, a 3, is dropped.
  ASSERT_TRUE(uidriver::WaitText(refer, "123456789012", uikit::kSettle));
  Shot(host, dlg, "dealcore_refund");
  // The same key that moved on from the date ends the dialog from the reference.
  ASSERT_TRUE(uidriver::Key(refer, VK_RETURN));
  ASSERT_TRUE(host.Finish());
  EXPECT_EQ(host.Result(), 0);
  EXPECT_EQ(host.Value("date"), "0315");
  EXPECT_EQ(host.Value("refer"), "123456789012");
}

TEST(RefundInfoDialog, EnterInAnEmptyDateEndsAndEscCancels) {
  for (bool esc : {false, true}) {
    SCOPED_TRACE(esc ? "Esc" : "Enter");
    HostRun host(kHost);
    HWND dlg = StartHost(host, "refund", "请输入退货信息");
    ASSERT_NE(dlg, nullptr);
    HWND date = uidriver::Control(dlg, IDC_REFUND_DATE);
    ASSERT_TRUE(uidriver::WaitFocus(date, uikit::kSettle));
    ASSERT_TRUE(uidriver::Key(date, esc ? VK_ESCAPE : VK_RETURN));
    ASSERT_TRUE(host.Finish());
    // The date is empty in both cases, so only the result separates a dialog ended without a date
    // from a cancelled one.
    EXPECT_EQ(host.Result(), esc ? -1 : 0);
    EXPECT_EQ(host.Value("date"), "");
  }
}

TEST(TraceNoDialog, EnterHandsTheNumberOverAndEscCancels) {
  struct Case {
    const char* keys;
    const char* shown;
    UINT key;
    int result;
    const char* trace;
  };
  // The number is cut at six digits, and an empty one is accepted with result 0. After Esc nothing
  // is handed over, although 12 was typed.
  const Case cases[] = {{"123", "123", VK_RETURN, 0, "123"},
                        {"1234567", "123456", VK_RETURN, 0, "123456"},
                        {"", "", VK_RETURN, 0, ""},
                        {"12", "12", VK_ESCAPE, -1, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.keys) + (c.key == VK_ESCAPE ? " Esc" : " Enter"));
    HostRun host(kHost);
    HWND dlg = StartHost(host, "trace", "凭证号");
    ASSERT_NE(dlg, nullptr);
    HWND edit = uidriver::Control(dlg, IDC_TRACE_EDIT);
    ASSERT_TRUE(uidriver::WaitFocus(edit, uikit::kSettle));
    if (c.keys[0]) {
      ASSERT_TRUE(uidriver::Type(edit, c.keys));
      ASSERT_TRUE(uidriver::WaitText(edit, c.shown, uikit::kSettle));
    }
    if (std::string(c.keys) == "123") Shot(host, dlg, "dealcore_trace");
    ASSERT_TRUE(uidriver::Key(edit, c.key));
    ASSERT_TRUE(host.Finish());
    EXPECT_EQ(host.Result(), c.result);
    EXPECT_EQ(host.Value("trace"), c.trace);
  }
}

TEST(PromptDialog, ShowsTheTextEnterRepeatsEscEnds) {
  for (bool repeat : {true, false}) {
    HostRun host(kHost);
    HWND dlg = StartHost(host, "prompt 余额不足", "提示");
    ASSERT_NE(dlg, nullptr);
    EXPECT_TRUE(uikit::WaitControlText(dlg, IDC_PROMPT_TEXT, "余额不足"));
    if (repeat) Shot(host, dlg, "dealcore_prompt");
    HWND focus = uidriver::FocusOf(dlg);
    ASSERT_TRUE(uidriver::Key(focus ? focus : dlg, repeat ? VK_RETURN : VK_ESCAPE));
    ASSERT_TRUE(host.Finish());
    // This dialog reports the button codes IDOK and IDCANCEL, not the 0 and negative numbers of
    // the input dialogs.
    EXPECT_EQ(host.Result(), repeat ? IDOK : IDCANCEL);
  }
}

TEST(AccountListDialog, TwoMaskedRowsAndADoubleClickOnTheSecondChoosesIt) {
  HostRun host(kHost);
  // The two card numbers go to the host in one argument, separated by a vertical bar.
  HWND dlg = StartHost(host, "accounts 6222021234567890123|6222029876543210987", "账户列表");
  ASSERT_NE(dlg, nullptr);
  HWND list = uidriver::Control(dlg, IDC_ACCOUNT_LIST);
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(uikit::WaitControlText(dlg, IDC_ACCOUNT_HINT, "请双击选择卡号"));
  // Starting at 0 makes the count check fail if the list does not answer in time.
  DWORD_PTR count = 0;
  SendMessageTimeoutA(list, LVM_GETITEMCOUNT, 0, 0, SMTO_ABORTIFHUNG, 5000, &count);
  EXPECT_EQ(count, 2u);
  RECT row0, row1;
  ASSERT_TRUE(uidriver::ListCellRect(list, 0, 1, &row0));
  ASSERT_TRUE(uidriver::ListCellRect(list, 1, 1, &row1));
  Sleep(200);
  // The style bit is set while the list has a horizontal scroll bar; the short pause before it
  // gives the list time to settle.
  EXPECT_EQ(GetWindowLongA(list, GWL_STYLE) & WS_HSCROLL, 0) << "both columns fit the list";
  Shot(host, dlg, "dealcore_accounts");
  // Beside the rows nothing happens; Enter is swallowed.
  uidriver::DoubleClickAt(list, row1.left + 20, row1.bottom + 3 * (row1.bottom - row1.top));
  ASSERT_TRUE(uidriver::Key(list, VK_RETURN));
  // When nothing is expected to happen there is no event to wait for, so a fixed pause gives a
  // wrong reaction time to close the dialog.
  Sleep(300);
  EXPECT_TRUE(IsWindow(dlg)) << "a double click below the rows or Enter chose nothing";
  // The click lands halfway down the second row, so the result must be the second number, in full.
  uidriver::DoubleClickAt(list, row1.left + 20, (row1.top + row1.bottom) / 2);
  ASSERT_TRUE(host.Finish());
  EXPECT_EQ(host.Result(), IDOK);
  EXPECT_EQ(host.Value("chosen"), "6222029876543210987");
}

TEST(AccountListDialog, EscCancels) {
  HostRun host(kHost);
  HWND dlg = StartHost(host, "accounts 6222021234567890123|6222029876543210987", "账户列表");
  ASSERT_NE(dlg, nullptr);
  ASSERT_TRUE(uidriver::Key(uidriver::Control(dlg, IDC_ACCOUNT_LIST), VK_ESCAPE));
  ASSERT_TRUE(host.Finish());
  EXPECT_EQ(host.Result(), IDCANCEL);
  EXPECT_EQ(host.Value("chosen"), "");
}

TEST(AmountDialog, TypedAmountInFenAndTheRuleOnTheEntry) {
  struct Case {
    const char* keys;
    const char* shown;
    UINT key;
    int result;
    const char* fen;
  };
  // Digits fill in from the right with two decimals: 1250 shows as 12.50 and is handed over in fen
  // as twelve digits, 000000001250. Enter on an empty edit gives -3, which differs from the -1 of
  // Esc.
  const Case cases[] = {{"1250", "12.50", VK_RETURN, 0, "000000001250"},
                        {"125", "1.25", VK_RETURN, 0, "000000000125"},
                        {"", "", VK_RETURN, -3, ""},  // nothing typed: not an amount
                        {"9", "0.09", VK_ESCAPE, -1, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    HostRun host(kHost);
    HWND dlg = StartHost(host, "amount", "输入金额");
    ASSERT_NE(dlg, nullptr);
    HWND edit = uidriver::Control(dlg, IDC_AMOUNT_EDIT);
    ASSERT_TRUE(uidriver::WaitFocus(edit, uikit::kSettle));
    if (c.keys[0]) {
      ASSERT_TRUE(uidriver::Type(edit, c.keys));
      ASSERT_TRUE(uidriver::WaitText(edit, c.shown, uikit::kSettle)) << uidriver::Text(edit);
    }
    if (std::string(c.keys) == "1250") Shot(host, dlg, "dealcore_amount");
    ASSERT_TRUE(uidriver::Key(edit, c.key));
    ASSERT_TRUE(host.Finish());
    EXPECT_EQ(host.Result(), c.result);
    EXPECT_EQ(host.Value("fen"), c.fen);
  }
}

// A process whose window station is not the interactive one (a service) opens no engine dialog:
// each question ends at once with its cancel result.
TEST(EngineDialogs, NoDialogWithoutAnInteractiveDesktop) {
  struct Case {
    const char* args;
    int result;
  };
  // Each expected result equals what Esc gives in the matching dialog, so a caller needs no
  // separate case for a process without a desktop.
  const Case cases[] = {{"swipe", -23}, {"accounts 1|2", IDCANCEL}, {"amount", -1}, {"prompt x", IDCANCEL}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    HostRun host(kHost);
    host.WriteFile("setbench.ini", Settings("SWIPE_VIEW_DLG=0\r\n"));
    // The program path and the whole --out argument are quoted, so blanks in the directory do not
    // split them.
    std::string cmd = "\"" + host.Dir() + kHost + "\" " + c.args + " --nodesktop \"--out=" + host.Dir() +
                      "result.txt\"";
    HANDLE p = uidriver::Start(cmd.c_str());
    ASSERT_NE(p, nullptr);
    DWORD code = 0;
    // A dialog would wait for input and keep the process alive, so an exit within the time limit
    // shows that none was open. The exit code itself is not compared.
    ASSERT_TRUE(uidriver::WaitExit(p, uikit::kAppear, &code)) << "a dialog was shown";
    CloseHandle(p);
    std::string out = testkit::ReadFile(host.Dir() + "result.txt");
    // The host reports that it ran on a window station of its own; without this check, a result
    // could come from a run on the normal desktop.
    EXPECT_NE(out.find("station=own"), std::string::npos) << out;
    // The line break ends the number, so an expected -1 does not match a longer one such as -12.
    EXPECT_NE(out.find("result=" + std::to_string(c.result) + "\n"), std::string::npos) << out;
  }
}

}  // namespace
