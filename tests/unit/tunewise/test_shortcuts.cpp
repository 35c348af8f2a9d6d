// UpdateParam's shortcut step: the old links removed from the common Startup folder, desktop
// and Programs menu, the new ones made once, pointing at the program folder's cashdesk.exe.
#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include "twkit.h"

using namespace svckit;
using namespace twkit;

namespace {

// These names go to the ANSI file calls as they are, so their bytes must be in the system's ANSI
// code page.
const char kOld[] = "VelmoraKIVO终端支付系统.lnk";
const char kNew[] = "VelmoraKIVO终端支付系统V1.4.lnk";
const char kMenu[] = "VelmoraKIVO终端支付系统";

// The TRUE argument creates the folder if it does not exist yet. The result ends in a backslash,
// ready for a file name.
std::string Common(int csidl) {
  char path[MAX_PATH] = "";
  SHGetSpecialFolderPathA(NULL, path, csidl, TRUE);
  return std::string(path) + "\\";
}

// The target of a shortcut file, read back through the shell's link object.
std::string LinkTarget(const std::string& lnk) {
  // Stays empty when any step below fails, so a missing or unreadable link simply compares unequal
  // to the expected path.
  std::string target;
  IShellLinkA* link = NULL;
  // Needs COM initialized on this thread, which the fixture's SetUp does.
  if (FAILED(CoCreateInstance(CLSID_ShellLink, NULL, CLSCTX_INPROC_SERVER, IID_IShellLinkA, (void**)&link)))
    return target;
  IPersistFile* file = NULL;
  if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, (void**)&file))) {
    wchar_t wide[MAX_PATH];
    // IPersistFile::Load takes a wide path only; the length of -1 converts the terminating zero
    // too.
    MultiByteToWideChar(CP_ACP, 0, lnk.c_str(), -1, wide, MAX_PATH);
    char path[MAX_PATH] = "";
    if (SUCCEEDED(file->Load(wide, STGM_READ)) && SUCCEEDED(link->GetPath(path, MAX_PATH, NULL, 0)))
      target = path;
    // Each interface pointer holds its own reference, so the file and the link are released
    // separately.
    file->Release();
  }
  link->Release();
  return target;
}

// The program folder holds only tunewise.dll and the ini a test writes. The links are therefore
// checked against a cashdesk.exe that does not exist there.
class TunewiseShortcuts : public WithHostService {
 protected:
  void SetUp() override {
    CoInitialize(NULL);
    startup_ = Common(CSIDL_COMMON_STARTUP);
    desktop_ = Common(CSIDL_COMMON_DESKTOPDIRECTORY);
    menu_ = Common(CSIDL_COMMON_PROGRAMS) + kMenu + "\\";
    // The links live in the machine's real common folders, not in the scratch folder, so leftovers
    // are cleared both before and after each test.
    Clean();
    dir_ = MakeProgramFolder("tw-links");
    ASSERT_TRUE(Copy(ProgramFile("tunewise.dll"), dir_ + "tunewise.dll"));
  }
  void TearDown() override {
    Clean();
    CoUninitialize();
  }
  // The files go first because RemoveDirectoryA removes only an empty folder. Files already absent
  // are no error here, so this can be called at any point.
  void Clean() {
    for (const std::string& f : {startup_ + kOld, desktop_ + kOld, desktop_ + kNew, menu_ + kOld, menu_ + kNew})
      DeleteFileA(f.c_str());
    RemoveDirectoryA(menu_.c_str());
  }
  std::string dir_, startup_, desktop_, menu_;
};

TEST_F(TunewiseShortcuts, RemovesTheOldLinksAndMakesTheNewOnesOnce) {
  // SetUp has removed the menu folder, and the old link cannot be written without it.
  CreateDirectoryA(menu_.c_str(), NULL);
  // Plain text is enough, as the old links are expected to be removed by name and not by their
  // content.
  for (const std::string& f : {startup_ + kOld, desktop_ + kOld, menu_ + kOld}) ASSERT_TRUE(WriteText(f, "old"));
  // Leaves out KIVO_ISMODIFYSHORTCUT, so the shortcut step counts as not done and must add the
  // flag itself.
  WriteText(dir_ + "setbench.ini", SetbenchIni("KIVO_ISDELETESYNCWELL=1\r\n"));

  EXPECT_EQ(CallUpdateParam(dir_), 0);
  EXPECT_FALSE(Exists(startup_ + kOld));
  EXPECT_FALSE(Exists(desktop_ + kOld));
  EXPECT_FALSE(Exists(menu_ + kOld));
  EXPECT_EQ(LinkTarget(desktop_ + kNew), dir_ + "cashdesk.exe");
  EXPECT_EQ(LinkTarget(menu_ + kNew), dir_ + "cashdesk.exe");
  EXPECT_FALSE(Exists(startup_ + kNew)) << "nothing is made in the Startup folder";
  EXPECT_EQ(Ini(dir_ + "setbench.ini", "TERMINF", "KIVO_ISMODIFYSHORTCUT"), "1") << "the missing flag is added";

  // Done once: a removed link is not made again.
  DeleteFileA((desktop_ + kNew).c_str());
  EXPECT_EQ(CallUpdateParam(dir_), 0);
  EXPECT_FALSE(Exists(desktop_ + kNew));
}

TEST_F(TunewiseShortcuts, MakesTheMenuFolderAndRunsAgainWhenTheFlagIsNotOne) {
  // "0" is not done; "1x" counts as done.
  WriteText(dir_ + "setbench.ini", SetbenchIni("KIVO_ISMODIFYSHORTCUT=0\r\nKIVO_ISDELETESYNCWELL=1\r\n"));
  // No menu folder exists at this point, so the step has to create it before it can save the link
  // there.
  EXPECT_EQ(CallUpdateParam(dir_), 0);
  EXPECT_EQ(LinkTarget(menu_ + kNew), dir_ + "cashdesk.exe");
  EXPECT_EQ(Ini(dir_ + "setbench.ini", "TERMINF", "KIVO_ISMODIFYSHORTCUT"), "1");

  // Removes the links of the first call, so that a link found later could only come from the
  // second.
  Clean();
  // The profile call needs the full path; a bare file name would be looked up in the Windows
  // folder.
  WritePrivateProfileStringA("TERMINF", "KIVO_ISMODIFYSHORTCUT", "1x", (dir_ + "setbench.ini").c_str());
  EXPECT_EQ(CallUpdateParam(dir_), 0);
  EXPECT_FALSE(Exists(desktop_ + kNew));
}

}  // namespace
