// How the front end ends. Esc, the caption's close button and a sent WM_CLOSE are internal: a
// syncwell.exe of the program folder is ended (one of another folder is not); a posted WM_CLOSE
// is external and leaves it running. KIVO_ISOPEN is "0" after each. A posted WM_CLOSE also
// closes the front end's own dialog over the main window, and nothing of another program.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "deskkit.h"
#include "svckit.h"
#include "testkit.h"
#include "twkit.h"
#include "uidriver.h"

using deskkit::Desk;
using deskkit::Shown;

namespace {

class Closes : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { twkit::StartHostService("cd-host"); }
  static void TearDownTestSuite() { twkit::RemoveHostService(); }
};

// A waiting stand-in of the old agent program, started from folder\syncwell.exe.
HANDLE StartSyncwell(const std::string& folder) {
  EXPECT_TRUE(svckit::Copy(svckit::TestFile("waitexe\\syncwell.exe"), folder + "syncwell.exe"));
  return uidriver::Start(("\"" + folder + "syncwell.exe\"").c_str());
}

// Whether the process ends: a front end that ends it has done so before it exits itself.
bool Ends(HANDLE process) { return WaitForSingleObject(process, 1000) == WAIT_OBJECT_0; }

TEST_F(Closes, InternalClosesEndTheFoldersSyncwellAPostedCloseDoesNot) {
  struct Case {
    const char* name;
    std::function<bool(HWND)> close;
    bool internal;
  } cases[] = {
      {"Esc", [](HWND main) { return uidriver::Key(uidriver::Control(main, 1022), VK_ESCAPE); }, true},
      {"the caption's close button",
       [](HWND main) {
         RECT r = uidriver::WindowRect(main);
         return uidriver::ClickAt(main, (r.right - r.left) - 23, 19, uidriver::Origin::kWindow);
       },
       true},
      {"a sent WM_CLOSE",
       [](HWND main) {
         DWORD_PTR r;
         SendMessageTimeoutA(main, WM_CLOSE, 0, 0, SMTO_NORMAL, 200, &r);
         return true;
       },
       true},
      {"a posted WM_CLOSE", [](HWND main) { return PostMessageA(main, WM_CLOSE, 0, 0) != FALSE; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Desk desk("cd-close");
    HANDLE syncwell = StartSyncwell(desk.Dir());
    ASSERT_NE(syncwell, nullptr);
    Shown run(desk);
    HWND main = run.Main();
    ASSERT_NE(main, nullptr);
    ASSERT_EQ(desk.Terminf("KIVO_ISOPEN"), "1");
    ASSERT_TRUE(c.close(main));
    DWORD code = 99;
    ASSERT_TRUE(run.WaitExit(&code));
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(desk.Terminf("KIVO_ISOPEN"), "0");
    EXPECT_EQ(Ends(syncwell), c.internal) << (c.internal ? "ended" : "left running");
    uidriver::Stop(syncwell);
  }
}

TEST_F(Closes, AnInternalCloseLeavesTheSyncwellOfAnotherFolderAlone) {
  Desk desk("cd-close");
  std::string other = svckit::MakeProgramFolder("cd-other");
  HANDLE syncwell = StartSyncwell(other);
  ASSERT_NE(syncwell, nullptr);
  Shown run(desk);
  HWND main = run.Main();
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(uidriver::Key(uidriver::Control(main, 1022), VK_ESCAPE));
  ASSERT_TRUE(run.WaitExit(nullptr));
  EXPECT_FALSE(Ends(syncwell)) << "not the installation's program";
  EXPECT_NE(desk.Log().find("of another folder is left alone"), std::string::npos);
  EXPECT_EQ(desk.Terminf("KIVO_ISOPEN"), "0");
  uidriver::Stop(syncwell);
}

// The about box stands for the front end's dialogs: a WM_CLOSE posted to the main window closes
// it, then the main window, as an external close.
TEST_F(Closes, APostedCloseEndsTheOpenDialogThenTheMainWindow) {
  Desk desk("cd-close");
  HANDLE syncwell = StartSyncwell(desk.Dir());
  Shown run(desk);
  HWND main = run.Main();
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(PostMessageA(main, WM_SYSCOMMAND, 0x0010, 0));  // IDM_ABOUTBOX
  HWND about = uidriver::WaitWindowOf(run.Process(), "#32770", "关于 VelmoraKIVO终端支付系统", deskkit::kSettle);
  ASSERT_NE(about, nullptr);
  deskkit::Shot(main, "cashdesk_about");
  EXPECT_EQ(GetWindow(about, GW_OWNER), main);
  ASSERT_TRUE(PostMessageA(main, WM_CLOSE, 0, 0));
  EXPECT_TRUE(uidriver::WaitGone(about, deskkit::kSettle)) << "the dialog closes first";
  DWORD code = 99;
  ASSERT_TRUE(run.WaitExit(&code));
  EXPECT_EQ(code, 0u);
  EXPECT_FALSE(Ends(syncwell)) << "an external close";
  EXPECT_EQ(desk.Terminf("KIVO_ISOPEN"), "0");
  uidriver::Stop(syncwell);
}

// A topmost window of another program above the main window gets no WM_CLOSE.
TEST_F(Closes, APostedCloseSendsNothingToAnotherProgramsWindowAbove) {
  Desk desk("cd-close");
  Shown run(desk);
  HWND main = run.Main();
  ASSERT_NE(main, nullptr);
  std::string dir = testkit::ScratchDir();
  ASSERT_TRUE(svckit::Copy(svckit::TestFile("dialoghost.exe"), dir + "dialoghost.exe"));
  HANDLE other = uidriver::Start(("\"" + dir + "dialoghost.exe\" supervisor topmost").c_str());
  HWND above = uidriver::WaitWindowOf(other, "#32770", "收银主管密码校验", deskkit::kAppear);
  ASSERT_NE(above, nullptr);
  ASSERT_TRUE(PostMessageA(main, WM_CLOSE, 0, 0));
  ASSERT_TRUE(run.WaitExit(nullptr));
  Sleep(500);
  EXPECT_TRUE(IsWindow(above) && IsWindowVisible(above)) << "the other program's window stays";
  uidriver::Stop(other);
}

}  // namespace
