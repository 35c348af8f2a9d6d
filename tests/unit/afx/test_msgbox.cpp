// AfxMessageBox: titled with the module's name on an interactive desktop; in a process whose
// window station is not the interactive one (a service), logged instead and answered by the
// default button.
#include <gtest/gtest.h>

#include <stdio.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "Afx.h"
#include "NoteLog.h"
#include "Paths.h"
#include "afx_test_ids.h"
#include "afx_test_util.h"
#include "testkit.h"

namespace {

// The first two tests check plain decisions from tables: which window station names count as
// interactive (the whole name, in either case), and which button answers a box that is not shown.
// The third shows real boxes, with helpers that close them while AfxMessageBox blocks. The
// NonInteractive fixture then moves the whole process to another window station and checks that
// the same call answers by itself and writes to the log.
TEST(AfxBox, StationNameDecidesInteractive) {
  struct {
    const char* name;
    bool interactive;
  } cases[] = {{"WinSta0", true},   {"winsta0", true},  {"Service-0x0-3e7$", false},
               {"WinSta01", false}, {"", false},        {nullptr, false}};
  for (const auto& c : cases) EXPECT_EQ(AfxIsInteractiveStationName(c.name), c.interactive) << (c.name ? c.name : "NULL");
  EXPECT_TRUE(AfxHasInteractiveDesktop()) << "the test runs on the display's station";
}

// MB_DEFBUTTON2 on MB_OKCANCEL picks the second button, IDCANCEL. A default beyond the last button
// falls back to the first: MB_YESNO with MB_DEFBUTTON3 gives IDYES. Icon bits do not change the
// answer.
TEST(AfxBox, DefaultButtonAnswersAnUnshownBox) {
  struct {
    UINT type;
    int id;
  } cases[] = {{MB_OK, IDOK},
               {MB_OKCANCEL, IDOK},
               {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
               {MB_YESNO | MB_ICONQUESTION, IDYES},
               {MB_YESNO | MB_DEFBUTTON2, IDNO},
               {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
               {MB_RETRYCANCEL, IDRETRY},
               {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, IDIGNORE},
               {MB_YESNO | MB_DEFBUTTON3, IDYES},
               {MB_OK | MB_DEFBUTTON4, IDOK}};
  for (const auto& c : cases) EXPECT_EQ(AfxDefaultButtonId(c.type), c.id) << std::hex << c.type;
}

TEST(AfxBox, ShownWithTheModuleNameAndOwnedByTheActiveWindow) {
  CDialog owner;
  ASSERT_TRUE(owner.Create(IDD_OWNER));
  owner.SetActiveWindow();
  afxtest::BoxCloser closer("afx_msgbox");
  HWND boxOwner = NULL;
  // The owner can be read only while the box is up, and this thread is then blocked in
  // AfxMessageBox, so a second thread looks for the box, 200 times at 10 ms intervals at most.
  std::thread watcher([&] {
    for (int i = 0; i < 200 && !boxOwner; ++i) {
      HWND box = ::FindWindowA("#32770", "afx_msgbox");
      if (box) boxOwner = ::GetWindow(box, GW_OWNER);
      ::Sleep(10);
    }
  });
  EXPECT_EQ(AfxMessageBox("文本 text"), IDOK);
  // Joined before boxOwner is read, since the watcher writes it without a lock.
  watcher.join();
  EXPECT_TRUE(closer.Found());
  EXPECT_EQ(closer.Text(), "文本 text");
  EXPECT_EQ(boxOwner, owner.m_hWnd);
  owner.DestroyWindow();

  afxtest::BoxCloser fromResource("afx_msgbox");
  EXPECT_EQ(AfxMessageBox(IDS_PROMPT), IDOK);
  EXPECT_EQ(fromResource.Text(), "来自资源的提示");
}

// The process moves to a window station of its own for the test, as a service runs.
class NonInteractive : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testkit::ScratchDir();
    ::CreateDirectoryA((dir_ + "log").c_str(), nullptr);
    testkit::WriteFile(dir_ + "setbench.ini", testkit::Lines({"[TERMINF]", "LOG_LEVEL=DEBUG", "LOG_FILE_NAME=afx", ""}));
    snprintf(gsPOSINI, sizeof gsPOSINI, "%ssetbench.ini", dir_.c_str());
    // Called after each change of gsPOSINI, here and in TearDown, so that a level cached under the
    // previous path does not carry over.
    ResetLogLevelCache();
    // Kept for TearDown; a handle from GetProcessWindowStation must not be closed.
    interactive_ = ::GetProcessWindowStation();
    station_ = ::CreateWindowStationA("KivoAfxTest", 0, WINSTA_ALL_ACCESS, nullptr);
    // A failure here skips the test body but still runs TearDown, which therefore checks station_
    // for null.
    ASSERT_NE(station_, nullptr);
    ASSERT_TRUE(::SetProcessWindowStation(station_));
  }
  void TearDown() override {
    ::SetProcessWindowStation(interactive_);
    // Only after the process has moved back: Windows does not close a station that the process is
    // still using.
    if (station_) ::CloseWindowStation(station_);
    gsPOSINI[0] = 0;
    ResetLogLevelCache();
  }
  // Runs the box on a worker so that a box shown by mistake fails the test instead of hanging it.
  int BoxWithin(const char* text, UINT type, bool* returned) {
    struct Call {
      std::atomic<int> result{-100};
      HANDLE done = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    };
    // Shared with the detached worker, which may outlive this call after a timeout. The text is
    // captured as a bare pointer, so callers must pass one that stays valid, such as a literal.
    auto call = std::make_shared<Call>();
    std::thread([call, text, type] {
      call->result = AfxMessageBox(text, type);
      ::SetEvent(call->done);
    }).detach();
    *returned = ::WaitForSingleObject(call->done, 10000) == WAIT_OBJECT_0;
    // On a timeout this is still -100, which is no button id.
    return call->result;
  }
  std::string dir_;
  HWINSTA interactive_ = nullptr;
  HWINSTA station_ = nullptr;
};

TEST_F(NonInteractive, LoggedAndAnsweredWithoutABox) {
  EXPECT_FALSE(AfxHasInteractiveDesktop());
  bool returned = false;
  EXPECT_EQ(BoxWithin("服务里的提示", MB_OK, &returned), IDOK);
  // Stops before the log is read, as the worker would still be waiting in its box.
  ASSERT_TRUE(returned) << "a box was shown";
  // The second button is the default here, so an answer that took the first one regardless would
  // fail.
  EXPECT_EQ(BoxWithin("继续吗", MB_YESNO | MB_DEFBUTTON2, &returned), IDNO);
  ASSERT_TRUE(returned);
  // The "afx" in the file name is the LOG_FILE_NAME that SetUp wrote to the ini file.
  std::string log = testkit::ReadFile(dir_ + "log\\afx_" + testkit::Today() + ".txt");
  EXPECT_NE(log.find("[afx_msgbox]"), std::string::npos) << log;
  EXPECT_NE(log.find("[ERROR]"), std::string::npos) << log;
  EXPECT_NE(log.find("[afx_msgbox]: 服务里的提示"), std::string::npos) << log;
  EXPECT_NE(log.find("继续吗"), std::string::npos) << log;
}

}  // namespace
