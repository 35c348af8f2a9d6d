// The UI driver on a real dialog of another process (the sample program): finding, keys, mouse, reads,
// pixels, screenshots, and how the dialog ends; plus the PNG encoder and the key names on their own.
#include <gtest/gtest.h>
#include <windows.h>
#include <zlib.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "sampleapp.h"
#include "testkit.h"
#include "uidriver.h"

namespace {

const DWORD kAppear = 20000;  // a Wine process start is slow on a loaded machine
const DWORD kSettle = 5000;   // posted input shows up well within this

// The sample program is looked for beside the test executable: C:\t\tests.exe gives C:\t\, to
// which the program's name is appended.
std::string ProgramFolder() {
  char path[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, path, sizeof(path));
  std::string p = path;
  return p.substr(0, p.find_last_of('\\') + 1);
}

// Words of the sample's key log that start with one letter: "C31 C32" -> {"31", "32"}.
std::vector<std::string> LogItems(const std::string& log, char kind) {
  // Extraction splits at blanks and never yields an empty word, so word[0] is a real character.
  // The order of the log is kept, which lets callers compare whole sequences.
  std::vector<std::string> out;
  std::istringstream in(log);
  std::string word;
  while (in >> word)
    if (word[0] == kind) out.push_back(word.substr(1));
  return out;
}

// Reads a PNG length, size or CRC field: the bytes 00 00 01 2C give 300. The casts to unsigned
// char matter where char is signed, since a byte such as 80 would otherwise widen to FFFFFF80 and
// spoil the higher bytes. Fewer than four bytes left gives 0.
unsigned BigEndian32(const std::string& s, size_t at) {
  if (at + 4 > s.size()) return 0;
  return (unsigned)(unsigned char)s[at] << 24 | (unsigned)(unsigned char)s[at + 1] << 16 |
         (unsigned)(unsigned char)s[at + 2] << 8 | (unsigned)(unsigned char)s[at + 3];
}

// One sample dialog per test, with its own caption so that a leftover window cannot be taken for it.
class SampleDialog : public ::testing::Test {
 protected:
  // Without a window manager Wine's default leaves frame and caption to the manager: they are not drawn
  // and real mouse input there reaches nothing. The sample gets Wine's own frame, for itself only.
  static void SetUpTestSuite() {
    // The setting must exist before the first sample process starts. SampleDialogEnds inherits
    // this function, so it runs again for that suite and then just opens the existing key. If the
    // key cannot be opened, the tests still run, without the setting.
    HKEY key;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Wine\\AppDefaults\\uidriver_sample.exe\\X11 Driver", 0,
                        nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) == ERROR_SUCCESS) {
      // The size 2 counts the letter and its terminating zero, as REG_SZ data requires.
      RegSetValueExA(key, "Decorated", 0, REG_SZ, reinterpret_cast<const BYTE*>("N"), 2);
      RegCloseKey(key);
    }
  }

  void SetUp() override {
    // SampleDialogEnds shares this SetUp and therefore this counter, so no caption repeats within
    // one run of the test program.
    static int serial;
    // Once the sample did not show (no display), the other tests fail at once instead of waiting too.
    static bool noWindow;
    ASSERT_FALSE(noWindow) << "the sample dialog did not appear in an earlier test";
    char caption[64];
    snprintf(caption, sizeof(caption), "驱动样例 gtest %d", ++serial);
    caption_ = caption;
    // Only the program path is quoted. The sample skips that quoted part and takes all the rest as
    // its caption, so the blanks in "驱动样例 gtest 1" survive without quotes.
    std::string cmd = "\"" + ProgramFolder() + "uidriver_sample.exe\" " + caption_;
    process_ = uidriver::Start(cmd.c_str());
    ASSERT_NE(process_, nullptr) << "cannot start " << cmd;
    dlg_ = uidriver::WaitWindow("#32770", caption_.c_str(), kAppear);
    // Must be stored before the assertion below, which leaves SetUp at once on a null window;
    // otherwise the next test would wait the full kAppear again.
    noWindow = dlg_ == nullptr;
    ASSERT_NE(dlg_, nullptr) << "the sample dialog did not appear (is DISPLAY set?)";
    edit_ = uidriver::Control(dlg_, IDC_SAMPLE_EDIT);
    ASSERT_NE(edit_, nullptr);
  }

  void TearDown() override {
    // Also true when SetUp failed, so a dialog that never appeared still leaves a picture of the
    // display. It comes before Stop, which ends the process being pictured.
    if (HasFailure()) {
      const ::testing::TestInfo* t = ::testing::UnitTest::GetInstance()->current_test_info();
      std::string name = std::string("support_uidriver_") + t->name();
      uidriver::SaveScreenshot(uidriver::ShotPath(name.c_str()).c_str());
    }
    // Runs in every outcome: with the dialog open, with the process already ended by the test, or
    // with a null handle when Start failed.
    uidriver::Stop(process_);
  }

  HWND Item(int id) { return uidriver::Control(dlg_, id); }

  // The exit code once the dialog has closed, or -1.
  long ExitCode() {
    // The sample returns its dialog result from WinMain, so the code is the value given to
    // EndDialog. The window and then the process are each given up to kSettle, and -1 matches
    // neither IDOK (1) nor IDCANCEL (2).
    DWORD code = 0;
    if (!uidriver::WaitGone(dlg_, kSettle) || !uidriver::WaitExit(process_, kSettle, &code)) return -1;
    return (long)code;
  }

  std::string caption_;
  HANDLE process_ = nullptr;
  HWND dlg_ = nullptr;
  HWND edit_ = nullptr;
};

TEST_F(SampleDialog, FindsTheWindowAndItsControls) {
  // SetUp has already found the window, so a bound of 0 must still look once before giving up.
  EXPECT_EQ(uidriver::WaitWindow(nullptr, caption_.c_str(), 0), dlg_);
  EXPECT_EQ(uidriver::WaitWindow("#32770", caption_.c_str(), 0), dlg_);
  EXPECT_EQ(uidriver::WaitWindow("Edit", caption_.c_str(), 200), nullptr) << "class and caption must both match";
  // This text is a true prefix of the caption, which goes on with the serial number. A prefix
  // match would let a test pick up the dialog of another one.
  EXPECT_EQ(uidriver::WaitWindow(nullptr, "驱动样例 gtest", 200), nullptr) << "the caption matches whole";
  EXPECT_EQ(uidriver::Control(dlg_, 4242), nullptr);
  EXPECT_EQ(GetDlgCtrlID(Item(IDC_SAMPLE_PATCH)), IDC_SAMPLE_PATCH);
  EXPECT_EQ(uidriver::Text(dlg_), caption_);
  EXPECT_EQ(uidriver::Text(Item(IDC_SAMPLE_LABEL)), "金额(元):");
  EXPECT_EQ(uidriver::Text(Item(IDOK)), "确定");
}

TEST_F(SampleDialog, StatesOfControls) {
  // The window can be found before its dialog has set the focus, so this waits rather than reading
  // once.
  ASSERT_TRUE(uidriver::WaitFocus(edit_, kSettle)) << "the first tab stop takes the focus";
  EXPECT_EQ(uidriver::FocusOf(dlg_), edit_);
  EXPECT_FALSE(uidriver::HasFocus(Item(IDC_SAMPLE_SECOND)));
  EXPECT_TRUE(uidriver::IsEnabled(edit_));
  EXPECT_TRUE(uidriver::IsVisible(edit_));
  EXPECT_EQ(uidriver::CheckState(Item(IDC_SAMPLE_CHECK)), BST_UNCHECKED);
  RECT dr = uidriver::WindowRect(dlg_);
  RECT er = uidriver::WindowRect(edit_);
  // Both rectangles are in screen coordinates, so they can be compared directly.
  EXPECT_TRUE(er.left > dr.left && er.right < dr.right && er.top > dr.top && er.bottom < dr.bottom);
  RECT cr = uidriver::ClientRectOnScreen(dlg_);
  EXPECT_GT(cr.top, dr.top) << "the caption lies above the client area";

  // Both calls act on the other process's window before they return, so the states below are read
  // without a wait.
  EnableWindow(Item(IDC_SAMPLE_SECOND), FALSE);
  ShowWindow(Item(IDC_SAMPLE_CHECK), SW_HIDE);
  EXPECT_FALSE(uidriver::IsEnabled(Item(IDC_SAMPLE_SECOND)));
  EXPECT_FALSE(uidriver::IsVisible(Item(IDC_SAMPLE_CHECK)));
}

TEST_F(SampleDialog, TypedKeysArriveOnceWithKeyboardFlags) {
  ASSERT_TRUE(uidriver::Type(edit_, "12.5"));
  ASSERT_TRUE(uidriver::WaitText(edit_, "12.5", kSettle));
  std::string log = uidriver::Text(Item(IDC_SAMPLE_KEYS));
  // The log holds hexadecimal codes. A digit has the same code as key and as character, 31 for
  // "1", but the full stop is character 2E and key VK_OEM_PERIOD, BE; the two lists differ just
  // there.
  EXPECT_EQ(LogItems(log, 'C'), (std::vector<std::string>{"31", "32", "2E", "35"})) << log;
  EXPECT_EQ(LogItems(log, 'D'), (std::vector<std::string>{"31", "32", "BE", "35"})) << log;
  // Each press must have its release, in the same order.
  EXPECT_EQ(LogItems(log, 'D'), LogItems(log, 'U')) << log;
  EXPECT_TRUE(LogItems(log, 'X').empty()) << "a key message with wrong lParam flags: " << log;

  ASSERT_TRUE(uidriver::Key(edit_, VK_BACK));
  ASSERT_TRUE(uidriver::WaitText(edit_, "12.", kSettle));
  // Starting from 99 shows up a Selection that returns true without filling in its results. After
  // the backspace the text is "12.", so an empty selection at 3 means the caret stands at the end.
  DWORD start = 99, end = 99;
  ASSERT_TRUE(uidriver::Selection(edit_, &start, &end));
  EXPECT_EQ(start, 3u);
  EXPECT_EQ(end, 3u);
}

TEST_F(SampleDialog, TypesCapitalsAndChinese) {
  // The sample logs keys for the amount edit alone, so typing into the second edit is judged by
  // its text and the log below holds just what edit_ received.
  HWND second = Item(IDC_SAMPLE_SECOND);
  ASSERT_TRUE(uidriver::Type(second, "Ab:中文1"));
  EXPECT_TRUE(uidriver::WaitText(second, "Ab:中文1", kSettle)) << uidriver::Text(second);
  ASSERT_TRUE(uidriver::Type(edit_, "元"));
  ASSERT_TRUE(uidriver::WaitText(edit_, "元", kSettle));
  // 5143 is the UTF-16 code of 元. The comparison covers the whole list, so a character split into
  // two bytes, or sent twice, would fail.
  EXPECT_EQ(LogItems(uidriver::Text(Item(IDC_SAMPLE_KEYS)), 'C'), std::vector<std::string>{"5143"});
}

TEST_F(SampleDialog, TabMovesTheFocusInTemplateOrder) {
  ASSERT_TRUE(uidriver::WaitFocus(edit_, kSettle));
  // The dialog's message loop turns Tab into a focus move before the edit sees the key press. The
  // wait after each Tab is needed because FocusOf would otherwise still name the old control for
  // the next one.
  ASSERT_TRUE(uidriver::Key(uidriver::FocusOf(dlg_), VK_TAB));
  ASSERT_TRUE(uidriver::WaitFocus(Item(IDC_SAMPLE_COPY), kSettle));
  ASSERT_TRUE(uidriver::Key(uidriver::FocusOf(dlg_), VK_TAB));
  ASSERT_TRUE(uidriver::WaitFocus(Item(IDC_SAMPLE_SECOND), kSettle));
  // The posted key-ups stay with the windows they were posted to; a keyboard's would follow the focus.
  EXPECT_TRUE(LogItems(uidriver::Text(Item(IDC_SAMPLE_KEYS)), 'C').empty()) << "Tab types nothing";
  EXPECT_EQ(uidriver::Text(edit_), "");
}

TEST_F(SampleDialog, ClickRunsTheButtonAndRepaints) {
  HWND patch = Item(IDC_SAMPLE_PATCH);
  RECT pr = uidriver::ClientRectOnScreen(patch);
  // The rectangle is in screen coordinates, but half its width and height is the patch's centre in
  // its own client coordinates.
  int cx = (pr.right - pr.left) / 2, cy = (pr.bottom - pr.top) / 2;
  // Seeing the first colour before the click proves that the later colour comes from the click.
  ASSERT_TRUE(uidriver::WaitPixel(patch, cx, cy, uidriver::Origin::kClient, SAMPLE_PATCH_BEFORE, kSettle));
  ASSERT_TRUE(uidriver::Type(edit_, "7"));
  ASSERT_TRUE(uidriver::WaitText(edit_, "7", kSettle));
  ASSERT_TRUE(uidriver::Click(Item(IDC_SAMPLE_COPY)));
  EXPECT_TRUE(uidriver::WaitText(Item(IDC_SAMPLE_RESULT), "已复制:7", kSettle));
  EXPECT_TRUE(uidriver::WaitFocus(Item(IDC_SAMPLE_COPY), kSettle)) << "a click focuses the button";
  // The sample writes the result text before it invalidates the patch, so the text can show while
  // the old colour is still on the display.
  EXPECT_TRUE(uidriver::WaitPixel(patch, cx, cy, uidriver::Origin::kClient, SAMPLE_PATCH_AFTER, kSettle));
  RECT dr = uidriver::WindowRect(dlg_);
  // The same patch is read through the two other origins, first by absolute screen position, then
  // relative to the dialog's outer corner. No wait is needed, as the new colour has just been
  // seen.
  EXPECT_EQ(uidriver::Pixel(nullptr, (pr.left + pr.right) / 2, (pr.top + pr.bottom) / 2, uidriver::Origin::kScreen),
            SAMPLE_PATCH_AFTER);
  EXPECT_EQ(uidriver::Pixel(dlg_, pr.left - dr.left + 1, pr.top - dr.top + 1, uidriver::Origin::kWindow),
            SAMPLE_PATCH_AFTER);
}

// Posted messages are taken in order: once the typed "1" shows, the clicks before it have been handled.
TEST_F(SampleDialog, ClickOnADisabledButtonDoesNothing) {
  HWND copy = Item(IDC_SAMPLE_COPY);
  EnableWindow(copy, FALSE);
  RECT cr = uidriver::WindowRect(copy);
  RECT dr = uidriver::WindowRect(dlg_);
  // True here means that the click was delivered, not that the button acted on it.
  ASSERT_TRUE(uidriver::Click(copy));
  // The button's centre is turned from screen into window coordinates: with the dialog's left edge
  // at 200 and the centre at 300, x is 100. The click aims at the dialog, and the driver has to
  // find the child under that point.
  ASSERT_TRUE(uidriver::ClickAt(dlg_, (cr.left + cr.right) / 2 - dr.left, (cr.top + cr.bottom) / 2 - dr.top,
                                uidriver::Origin::kWindow));
  ASSERT_TRUE(uidriver::Type(edit_, "1"));
  ASSERT_TRUE(uidriver::WaitText(edit_, "1", kSettle));
  EXPECT_EQ(uidriver::Text(Item(IDC_SAMPLE_RESULT)), "");
  // The counter-check: the same point works once the button is enabled, so the empty result above
  // was due to the disabled state and not to a bad position.
  EnableWindow(copy, TRUE);
  ASSERT_TRUE(uidriver::ClickAt(dlg_, (cr.left + cr.right) / 2 - dr.left, (cr.top + cr.bottom) / 2 - dr.top,
                                uidriver::Origin::kWindow));
  EXPECT_TRUE(uidriver::WaitText(Item(IDC_SAMPLE_RESULT), "已复制:1", kSettle));
}

TEST_F(SampleDialog, CheckBoxByClickByRealMouseAndByBmClick) {
  // Three ways to click take turns on one box, and each expected state is the opposite of the one
  // before. A click without effect therefore cannot pass, and waiting for each state keeps the
  // clicks from overlapping.
  HWND check = Item(IDC_SAMPLE_CHECK);
  ASSERT_TRUE(uidriver::Click(check));
  EXPECT_TRUE(uidriver::WaitUntil([&] { return uidriver::CheckState(check) == BST_CHECKED; }, kSettle));
  ASSERT_TRUE(uidriver::Click(check, uidriver::Via::kInput));
  EXPECT_TRUE(uidriver::WaitUntil([&] { return uidriver::CheckState(check) == BST_UNCHECKED; }, kSettle));
  ASSERT_TRUE(uidriver::PressButton(check));
  EXPECT_TRUE(uidriver::WaitUntil([&] { return uidriver::CheckState(check) == BST_CHECKED; }, kSettle));
}

TEST_F(SampleDialog, ListEntriesAndASelectionTheDialogHears) {
  HWND list = Item(IDC_SAMPLE_LIST);
  EXPECT_EQ(uidriver::ListItems(list), (std::vector<std::string>{"甲", "乙 b", "丙\\c"}));
  // The sample adds its entries without choosing one, so the list starts with no selection.
  EXPECT_EQ(uidriver::SelectedItem(list), -1);
  // CB_SETCURSEL alone sends the parent no CBN_SELCHANGE, so the driver must notify the dialog
  // itself; without that the result text would never change.
  ASSERT_TRUE(uidriver::SelectItem(list, 2));
  EXPECT_TRUE(uidriver::WaitText(Item(IDC_SAMPLE_RESULT), "选中:2", kSettle)) << "the dialog got CBN_SELCHANGE";
  EXPECT_EQ(uidriver::SelectedItem(list), 2);
  // Index -1 clears the selection and counts as success. The sample then reads CB_GETCURSEL, which
  // gives -1 when nothing is selected.
  ASSERT_TRUE(uidriver::SelectItem(list, -1));
  EXPECT_TRUE(uidriver::WaitText(Item(IDC_SAMPLE_RESULT), "选中:-1", kSettle));
  EXPECT_FALSE(uidriver::SelectItem(edit_, 0)) << "an edit is no list";
  EXPECT_TRUE(uidriver::ListItems(edit_).empty());
  // The same -1 stands for an empty selection and for a control that is no list.
  EXPECT_EQ(uidriver::SelectedItem(edit_), -1);
}

// Hover tracking (TrackMouseEvent) holds only while the real cursor stays over the button.
TEST_F(SampleDialog, HoverAndLeaveAndTheCaption) {
  HWND hover = Item(IDC_SAMPLE_HOVER);
  RECT dr = uidriver::WindowRect(dlg_);
  RECT cr = uidriver::ClientRectOnScreen(dlg_);
  // Half way between the window's top edge and its client area, in window coordinates: a window
  // top of 100 and a client top of 126 give 13.
  int captionY = (cr.top - dr.top) / 2;
  // The second round starts with "nc 2" left by the first, so its hover text has to be written
  // anew.
  for (uidriver::Via via : {uidriver::Via::kPost, uidriver::Via::kInput}) {
    SCOPED_TRACE(via == uidriver::Via::kPost ? "posted" : "real input");
    ASSERT_TRUE(uidriver::Hover(Item(IDC_SAMPLE_COPY), via));
    EXPECT_TRUE(uidriver::WaitText(hover, "悬停", kSettle));
    // The point leaves the button but stays in the client area. Moving straight to the caption
    // could overwrite "离开" with an "nc" report before it was read.
    ASSERT_TRUE(uidriver::MoveTo(dlg_, 3, cr.bottom - cr.top - 3, uidriver::Origin::kClient, via));
    EXPECT_TRUE(uidriver::WaitText(hover, "离开", kSettle));
    ASSERT_TRUE(uidriver::MoveTo(dlg_, 40, captionY, uidriver::Origin::kWindow, via));
    // The sample prints the hit-test code from WM_NCMOUSEMOVE, and HTCAPTION is 2.
    EXPECT_TRUE(uidriver::WaitText(hover, "nc 2", kSettle)) << "HTCAPTION";
  }
}

TEST_F(SampleDialog, RealKeysGoToTheFocusedControlOnly) {
  HWND second = Item(IDC_SAMPLE_SECOND);
  // Real keys go wherever the focus is, so the driver must refuse rather than type into the wrong
  // edit.
  EXPECT_FALSE(uidriver::Type(second, "x", uidriver::Via::kInput)) << "the focus is on the first edit";
  ASSERT_TRUE(uidriver::Click(second, uidriver::Via::kInput));
  ASSERT_TRUE(uidriver::WaitFocus(second, kSettle));
  // On a US layout "X" and "!" need Shift while "y" and "5" do not, so Shift has to be released
  // between them. The target may be a parent of the focused control.
  ASSERT_TRUE(uidriver::Type(dlg_, "Xy!5", uidriver::Via::kInput)) << "the dialog contains the focus";
  EXPECT_TRUE(uidriver::WaitText(second, "Xy!5", kSettle)) << uidriver::Text(second);
  ASSERT_TRUE(uidriver::Key(second, VK_BACK, uidriver::Via::kInput));
  EXPECT_TRUE(uidriver::WaitText(second, "Xy!", kSettle));
}

// Each way a person ends the dialog, and the result it ends with.
struct EndCase {
  // Selects the branch in the test and also becomes part of the test's name, so it must be unique
  // and hold only letters, digits or underscores.
  const char* how;
  long exitCode;
};

// Inherits the whole fixture, so each way of ending gets a fresh dialog and process.
class SampleDialogEnds : public SampleDialog, public ::testing::WithParamInterface<EndCase> {};

TEST_P(SampleDialogEnds, WithTheResultOfTheWay) {
  std::string how = GetParam().how;
  RECT dr = uidriver::WindowRect(dlg_);
  RECT cr = uidriver::ClientRectOnScreen(dlg_);
  int closeY = (cr.top - dr.top) / 2;
  // Aims at the close box at the right end of the caption, taking it to be about as wide as the
  // caption is high. A window 400 wide with closeY 13 gives 400 - 13 - 2 = 385.
  int closeX = dr.right - dr.left - closeY - 2;
  // Stays false when no branch matches, so a misspelt name fails at the assertion instead of
  // waiting for a dialog nobody closed.
  bool sent = false;
  // The dialog's message loop turns Enter into the default button's command and Esc into IDCANCEL.
  // The close box also ends in IDCANCEL, through the default handling of WM_CLOSE, as the sample
  // has no case of its own for it.
  if (how == "Enter") sent = uidriver::Key(edit_, VK_RETURN);
  if (how == "Esc") sent = uidriver::Key(uidriver::FocusOf(dlg_), VK_ESCAPE);
  if (how == "OkButton") sent = uidriver::Click(Item(IDOK));
  if (how == "CancelByBmClick") sent = uidriver::PressButton(Item(IDCANCEL));
  if (how == "CloseBox") sent = uidriver::ClickAt(dlg_, closeX, closeY, uidriver::Origin::kWindow);
  if (how == "CloseBoxRealMouse")
    sent = uidriver::ClickAt(dlg_, closeX, closeY, uidriver::Origin::kWindow, uidriver::Via::kInput);
  ASSERT_TRUE(sent);
  EXPECT_EQ(ExitCode(), GetParam().exitCode);
}

INSTANTIATE_TEST_SUITE_P(Ways, SampleDialogEnds,
                         ::testing::Values(EndCase{"Enter", IDOK}, EndCase{"Esc", IDCANCEL},
                                           EndCase{"OkButton", IDOK}, EndCase{"CancelByBmClick", IDCANCEL},
                                           EndCase{"CloseBox", IDCANCEL}, EndCase{"CloseBoxRealMouse", IDCANCEL}),
                         [](const ::testing::TestParamInfo<EndCase>& i) { return std::string(i.param.how); });

// A window is visible to Win32 a moment before it is drawn on the display: wait for its colours first.
TEST_F(SampleDialog, ScreenshotShowsTheDisplay) {
  HWND patch = Item(IDC_SAMPLE_PATCH);
  ASSERT_TRUE(uidriver::WaitPixel(patch, 2, 2, uidriver::Origin::kClient, SAMPLE_PATCH_BEFORE, kSettle));
  std::string path = uidriver::ShotPath("support_uidriver_sample");
  // A picture left by an earlier run must not pass for the new one.
  DeleteFileA(path.c_str());
  ASSERT_TRUE(uidriver::SaveScreenshot(path.c_str())) << path;
  std::string png = testkit::ReadFile(path);
  // 33 bytes are the 8-byte signature and the whole IHDR chunk: length 4, type 4, data 13, CRC 4.
  // The width therefore starts at 8 + 4 + 4 = 16 and the height at 20.
  ASSERT_GT(png.size(), 33u);
  EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
  ASSERT_EQ(BigEndian32(png, 16), (unsigned)w);
  ASSERT_EQ(BigEndian32(png, 20), (unsigned)h);
  // A chunk's length stands in the four bytes before its type and its data right after. Inflating
  // this one chunk works only if it holds the whole compressed stream.
  size_t at = png.find("IDAT");
  ASSERT_NE(at, std::string::npos);
  // Each row is one filter byte and three bytes per pixel: 1024 by 768 needs 768 * 3073 = 2360064
  // bytes.
  std::string raw((size_t)h * ((size_t)w * 3 + 1), '\0');
  // Goes in as the room available and comes back as the bytes written. Too much data fails in
  // uncompress; too little is caught by the size check after it.
  uLongf rawLen = (uLongf)raw.size();
  ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(&raw[0]), &rawLen,
                       reinterpret_cast<const Bytef*>(png.data() + at + 4), (uLong)BigEndian32(png, at - 4)),
            Z_OK);
  ASSERT_EQ(rawLen, raw.size());
  RECT pr = uidriver::ClientRectOnScreen(patch);
  // Skips the full rows above, this row's filter byte and the pixels to the left. With w = 1024
  // and the patch at (100, 50) that is 52 * 3073 + 1 + 102 * 3 = 160103. The bytes are plain
  // colours only in rows stored with filter 0.
  size_t px = (size_t)(pr.top + 2) * ((size_t)w * 3 + 1) + 1 + (size_t)(pr.left + 2) * 3;
  EXPECT_EQ(RGB((unsigned char)raw[px], (unsigned char)raw[px + 1], (unsigned char)raw[px + 2]), SAMPLE_PATCH_BEFORE);

  uidriver::Image window;
  ASSERT_TRUE(uidriver::CaptureWindow(dlg_, &window));
  RECT dr = uidriver::WindowRect(dlg_);
  EXPECT_EQ(window.width, dr.right - dr.left);
  EXPECT_EQ(window.height, dr.bottom - dr.top);
  // The captured image starts at the window's outer corner, so the dialog's position is subtracted
  // from the screen position.
  EXPECT_EQ(window.At(pr.left - dr.left + 2, pr.top - dr.top + 2), SAMPLE_PATCH_BEFORE);
  EXPECT_EQ(window.At(-1, 0), CLR_INVALID);
  // The width is the first column outside the image, as valid columns end at width - 1.
  EXPECT_EQ(window.At(window.width, 0), CLR_INVALID);
}

// The encoder alone: the IDAT inflates to filter bytes and RGB rows of exactly the image.
TEST(UiDriverPng, EncodesRowsOfRgb) {
  uidriver::Image img;
  img.width = 3;
  img.height = 2;
  // Pixels run row by row from the top, so the first three form the upper row.
  img.pixels = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(1, 2, 3), RGB(0, 0, 0), RGB(255, 255, 255)};
  std::string path = testkit::ScratchPath("tiny.png");
  ASSERT_TRUE(uidriver::SavePng(img, path.c_str()));
  std::string png = testkit::ReadFile(path);
  size_t at = png.find("IDAT");
  ASSERT_NE(at, std::string::npos);
  size_t len = BigEndian32(png, at - 4);
  // Type, data and CRC must all lie inside the file before the reads below use them.
  ASSERT_LE(at + 4 + len + 4, png.size());
  // Two rows of 1 + 3 * 3 bytes make 20, so 64 leaves room for an encoder that writes too much to
  // be noticed in the comparison.
  std::string raw(64, '\0');
  uLongf rawLen = (uLongf)raw.size();
  ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(&raw[0]), &rawLen,
                       reinterpret_cast<const Bytef*>(png.data() + at + 4), (uLong)len), Z_OK);
  raw.resize(rawLen);
  EXPECT_EQ(testkit::Hex(raw), "00FF000000FF000000FF00010203000000FFFFFF");
  // A PNG chunk's CRC covers its type and data but not its length field.
  std::string body = png.substr(at, 4 + len);
  EXPECT_EQ(BigEndian32(png, at + 4 + len), crc32(0, reinterpret_cast<const Bytef*>(body.data()), (uInt)body.size()));
  // The closing chunk has no data: length, type and CRC are 12 bytes, which puts its type 8 bytes
  // before the end.
  EXPECT_EQ(png.substr(png.size() - 8, 4), "IEND");
}

TEST(UiDriverPng, RefusesAnImageThatDoesNotAddUp) {
  uidriver::Image img;
  img.width = 2;
  img.height = 2;
  img.pixels = {0, 0, 0};
  EXPECT_FALSE(uidriver::SavePng(img, testkit::ScratchPath("bad.png").c_str()));
  EXPECT_FALSE(uidriver::SavePng(uidriver::Image(), testkit::ScratchPath("empty.png").c_str()));
  // The fourth pixel makes the 2 by 2 image valid, so the two failures below come from the path
  // alone.
  img.pixels.push_back(0);
  EXPECT_FALSE(uidriver::SavePng(img, nullptr));
  EXPECT_FALSE(uidriver::SavePng(img, "Z:\\no\\such\\folder\\x.png"));
}

TEST(UiDriverKeys, NamesToVirtualKeys) {
  struct Case {
    const char* name;
    UINT vk;
  };
  // Case and the VK_ prefix do not matter, and a letter gives its capital's key code. Zero means
  // no such key: F0 and F25 lie just outside F1 to F24, 0x100 is one above a byte, and
  // "Enterprise" shows that a matching start is not enough.
  const Case cases[] = {
      {"Enter", VK_RETURN}, {"VK_RETURN", VK_RETURN}, {"esc", VK_ESCAPE},   {"VK_ESCAPE", VK_ESCAPE},
      {"Backspace", VK_BACK}, {"VK_BACK", VK_BACK},   {"Tab", VK_TAB},      {"vk_f5", VK_F5},
      {"F12", VK_F12},       {"Delete", VK_DELETE},  {"a", 'A'},           {"7", '7'},
      {"NUMPAD3", VK_NUMPAD3}, {"0x0D", VK_RETURN},  {"VK_DECIMAL", VK_DECIMAL},
      {"", 0},               {"F0", 0},              {"F25", 0},           {"0xZZ", 0},
      {"0x100", 0},          {"ab", 0},              {"VK_", 0},           {"Enterprise", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(uidriver::KeyByName(c.name), c.vk) << c.name;
  EXPECT_EQ(uidriver::KeyByName(nullptr), 0u);
  // Made of a letter that is a valid name by itself, so neither its first character nor its length
  // may lead to a key.
  std::string longName(100, 'A');
  EXPECT_EQ(uidriver::KeyByName(longName.c_str()), 0u);
}

// No window, a gone window, a missing program: clear failures, no waits beyond the bound.
TEST(UiDriverErrors, BadHandlesFailCleanly) {
  HWND gone = reinterpret_cast<HWND>(0x7FFFFFF0);
  EXPECT_EQ(uidriver::Text(gone), "");
  // Differs from BST_UNCHECKED, which is 0, so a missing box is not mistaken for an empty one.
  EXPECT_EQ(uidriver::CheckState(gone), -1);
  EXPECT_FALSE(uidriver::Selection(gone, nullptr, nullptr));
  EXPECT_FALSE(uidriver::Click(gone));
  EXPECT_FALSE(uidriver::Hover(nullptr));
  EXPECT_FALSE(uidriver::ClickAt(gone, 1, 1, uidriver::Origin::kClient));
  EXPECT_FALSE(uidriver::Key(nullptr, VK_RETURN));
  EXPECT_FALSE(uidriver::Type(gone, "1"));
  EXPECT_FALSE(uidriver::Type(nullptr, nullptr));
  EXPECT_FALSE(uidriver::Key(gone, VK_RETURN, uidriver::Via::kInput));
  EXPECT_EQ(uidriver::FocusOf(gone), nullptr);
  EXPECT_FALSE(uidriver::HasFocus(nullptr));
  // A window that does not exist counts as gone at once, even with a bound of 0.
  EXPECT_TRUE(uidriver::WaitGone(gone, 0));
  EXPECT_EQ(uidriver::Pixel(gone, 0, 0, uidriver::Origin::kClient), CLR_INVALID);
  uidriver::Image img;
  EXPECT_FALSE(uidriver::CaptureWindow(gone, &img));
  EXPECT_EQ(uidriver::Control(gone, 1), nullptr);
  EXPECT_EQ(uidriver::Start("Z:\\no\\such\\program.exe"), nullptr);
  EXPECT_EQ(uidriver::Start(nullptr), nullptr);
  EXPECT_FALSE(uidriver::WaitExit(nullptr, 0, nullptr));
  // Must simply return, because TearDown calls it with null when the sample could not be started.
  uidriver::Stop(nullptr);
}

}  // namespace
