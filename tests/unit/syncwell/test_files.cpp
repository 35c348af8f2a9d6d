// The agent's file operations in-process, on a scratch base folder: unpacking a package into
// down\ (the agent library staged, an installed service program kept, unsafe or damaged
// archives leaving nothing), the copy that spares the terminal's own data, the folder removal,
// and the task-list check with the tasklist double.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "Dormant.h"
#include "ErrorText.h"
#include "WeloState.h"
#include "testkit.h"
#include "ways.h"
#include "zipmaker.h"

using testkit::MakeZip;
using testkit::ReadFile;
using testkit::WriteFile;
using testkit::ZipItem;

namespace {

class AgentFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = testkit::ScratchDir();
    base_ = root_ + "base\\";
    CreateDirectoryA(base_.c_str(), NULL);
    CreateDirectoryA((base_ + "log").c_str(), NULL);
    WriteFile(base_ + "welocfg.ini", "[TERMINF]\r\nLOG_LEVEL=DEBUG\r\nLOG_FILE_NAME=welo\r\nDUMP_FILE_NAME=welodump\r\n");
    ASSERT_TRUE(WeloSetBase(base_.c_str()));
    WeloBeginLife(&status_);
  }
  void TearDown() override { WeloEndLife(); }
  std::string Zip(const std::vector<ZipItem>& items) {
    // One fixed path, so a second call overwrites the earlier package; being outside the base
    // folder, it never shows up in a listing of down\.
    std::string path = root_ + "pkg.zip";
    WriteFile(path, MakeZip(items));
    return path;
  }
  int Unzip(const std::string& zip) { return unZipFile(zip.c_str(), (base_ + "down\\").c_str(), base_.c_str()); }
  std::string Log() { return ReadFile(base_ + "log\\welo_" + testkit::Today() + ".txt"); }

  volatile int status_ = 1;
  std::string root_, base_;
};

// The two special names match without regard to case: SyncWell.DLL ends as syncwell.tmp in the
// base, and HostKeep.EXE is dropped because hostkeep.exe is already there. syncwell.dll.bak only
// begins like the agent and unpacks normally. tradelog unpacks too, since sparing the terminal's
// data is the job of CopyDirFile.
TEST_F(AgentFiles, UnpacksThePackageStagesTheAgentAndKeepsTheInstalledServiceProgram) {
  WriteFile(base_ + "hostkeep.exe", "installed host");
  std::string zip = Zip({{"a.txt", "new a"},
                         {"sub/b.txt", "new b", false},
                         {"SyncWell.DLL", "new agent"},
                         {"HostKeep.EXE", "packaged host"},
                         {"tradelog", "packaged journal"},
                         {"syncwell.dll.bak", "a backup"}});
  ASSERT_EQ(Unzip(zip), 0);
  EXPECT_EQ(testkit::ReadTree(base_ + "down\\"),
            "a.txt=new a\nsub\\b.txt=new b\nsyncwell.dll.bak=a backup\ntradelog=packaged journal\n");
  EXPECT_EQ(ReadFile(base_ + "syncwell.tmp"), "new agent");
  EXPECT_EQ(ReadFile(base_ + "hostkeep.exe"), "installed host");
  EXPECT_FALSE(testkit::Exists(base_ + "down.part"));

  // Without an installed one the packaged service program stays for the install.
  DeleteFileA((base_ + "hostkeep.exe").c_str());
  ASSERT_EQ(Unzip(zip), 0);
  EXPECT_EQ(ReadFile(base_ + "down\\HostKeep.EXE"), "packaged host");
}

TEST_F(AgentFiles, UnsafeDamagedOrEmptyPackagesLeaveNoDownFolder) {
  std::vector<std::pair<const char*, std::string>> cases = {
      {"dot-dot", MakeZip({{"a.txt", "a"}, {"../x", "evil"}})},
      {"dot-dot inside", MakeZip({{"a/../../x", "evil"}})},
      {"drive", MakeZip({{"C:\\x", "evil"}})},
      {"root", MakeZip({{"/x", "evil"}})},
      {"stream", MakeZip({{"x:y", "evil"}})},
      {"damaged second of three", MakeZip({{"1.txt", "1"}, {"2.txt", "2", true, false, true}, {"3.txt", "3"}})},
      {"error page", "<html><body>404 Not Found</body></html>"},
      {"empty archive", MakeZip({})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    std::string path = root_ + "pkg.zip";
    WriteFile(path, c.second);
    EXPECT_EQ(Unzip(path), -1);
    EXPECT_FALSE(testkit::Exists(base_ + "down"));
    EXPECT_FALSE(testkit::Exists(base_ + "down.part"));
    // These are the folders above down\, where a name with dot-dot would land: base\down\..\x is
    // base\x, and one more step up is x in the root.
    EXPECT_FALSE(testkit::Exists(root_ + "x"));
    EXPECT_FALSE(testkit::Exists(base_ + "x"));
  }
  // The log collects over the whole loop, so these two checks show that some case wrote each
  // message, not which one.
  EXPECT_NE(Log().find("ExtractFile error"), std::string::npos);
  EXPECT_NE(Log().find("leaves the folder"), std::string::npos);
}

TEST_F(AgentFiles, ANewSetReplacesAWaitingOneOnlyWhenItIsWhole) {
  ASSERT_EQ(Unzip(Zip({{"old.txt", "old"}})), 0);
  EXPECT_EQ(Unzip(Zip({{"new.txt", "new"}, {"bad.txt", "x", true, false, true}})), -1);
  EXPECT_EQ(testkit::ReadTree(base_ + "down\\"), "old.txt=old\n") << "a failed package keeps the waiting set";
  ASSERT_EQ(Unzip(Zip({{"new.txt", "new"}})), 0);
  EXPECT_EQ(testkit::ReadTree(base_ + "down\\"), "new.txt=new\n") << "nothing of the older set is mixed in";
}

TEST_F(AgentFiles, AStopDuringTheUnpackLeavesNoDownFolder) {
  std::string zip = Zip({{"a.txt", "a"}, {"big.bin", std::string(3000000, 'b')}});
  // Cleared before the call, so the test needs no second thread and no timing: the unpack has to
  // notice the 0 before it finishes, and answers with the same -1 as for a damaged package.
  status_ = 0;
  EXPECT_EQ(Unzip(zip), -1);
  EXPECT_FALSE(testkit::Exists(base_ + "down"));
  EXPECT_FALSE(testkit::Exists(base_ + "down.part"));
}

// Spared files come in two forms. tradelog, key.ini and the trade records exist in the base and
// keep their text; setbench.ini and log\x.txt do not exist there and still must not appear, so a
// spared name is skipped altogether and not merely protected from overwriting.
TEST_F(AgentFiles, TheCopySparesTheTerminalsOwnDataAndReplacesTheRest) {
  std::string down = base_ + "down\\";
  // CreateDirectoryA makes one level at a time, so down comes before its subfolders. sub and
  // record are made in the base as well, so the copy finds both there.
  for (const char* dir : {"down", "down\\sub", "down\\record", "down\\log", "sub", "record"})
    CreateDirectoryA((base_ + dir).c_str(), NULL);
  for (const char* name : {"a.txt", "sub\\b.txt", "tradelog", "KEY.INI", "setbench.ini", "record\\traderecord.txt",
                           "log\\x.txt", "sub\\tradelog"})
    WriteFile(down + name, std::string("new ") + name);
  // 30 bytes against the 9 of the new text, so an overwrite that did not shorten the file would
  // leave a visible tail.
  WriteFile(base_ + "a.txt", "old a, longer than the new one");
  WriteFile(base_ + "tradelog", "journal");
  // The packaged file is spelled KEY.INI, so the sparing has to ignore case.
  WriteFile(base_ + "key.ini", "keys");
  WriteFile(base_ + "record\\traderecord.txt", "records");
  ASSERT_EQ(CopyDirFile(down.c_str(), base_.c_str()), 0);
  EXPECT_EQ(ReadFile(base_ + "a.txt"), "new a.txt");
  EXPECT_EQ(ReadFile(base_ + "sub\\b.txt"), "new sub\\b.txt");
  EXPECT_EQ(ReadFile(base_ + "sub\\tradelog"), "new sub\\tradelog") << "only the base folder's own files are spared";
  EXPECT_EQ(ReadFile(base_ + "tradelog"), "journal");
  EXPECT_EQ(ReadFile(base_ + "key.ini"), "keys");
  EXPECT_EQ(ReadFile(base_ + "record\\traderecord.txt"), "records");
  EXPECT_FALSE(testkit::Exists(base_ + "setbench.ini"));
  EXPECT_FALSE(testkit::Exists(base_ + "log\\x.txt"));
  EXPECT_NE(Log().find("[tradelog] is the terminal's own data: not replaced"), std::string::npos);
}

TEST_F(AgentFiles, ALockedFileFailsTheCopyAndKeepsItsOldContent) {
  std::string down = base_ + "down\\";
  CreateDirectoryA(down.c_str(), NULL);
  WriteFile(down + "a.txt", "new a");
  WriteFile(down + "busy.dll", "new busy");
  WriteFile(base_ + "busy.dll", "old busy");
  // Share mode 0 keeps everyone else from opening, replacing or deleting busy.dll while the handle
  // is open.
  HANDLE hold = CreateFileA((base_ + "busy.dll").c_str(), GENERIC_READ, 0, NULL, OPEN_EXISTING, 0, NULL);
  ASSERT_NE(hold, INVALID_HANDLE_VALUE);
  int r = CopyDirFile(down.c_str(), base_.c_str());
  // Closed before the checks, because ReadFile could not open busy.dll either while it is held.
  CloseHandle(hold);
  EXPECT_EQ(r, 1) << "one file not copied, after three tries";
  EXPECT_EQ(ReadFile(base_ + "busy.dll"), "old busy");
  // The failure of one file does not stop the copying of the others.
  EXPECT_EQ(ReadFile(base_ + "a.txt"), "new a");
  EXPECT_FALSE(testkit::Exists(base_ + "busy.dll.kvnew"));
  // The tries count from 0, so index 2 is the third and last.
  EXPECT_NE(Log().find("times i:[2]"), std::string::npos);
}

TEST_F(AgentFiles, FoldersAreRemovedWithReadOnlyFilesInThem) {
  std::string dir = base_ + "down";
  CreateDirectoryA(dir.c_str(), NULL);
  CreateDirectoryA((dir + "\\sub").c_str(), NULL);
  WriteFile(dir + "\\sub\\ro.txt", "x");
  // Windows refuses to delete a read-only file, so the removal has to clear the attribute first,
  // here one level down.
  SetFileAttributesA((dir + "\\sub\\ro.txt").c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(DeleteDirectory((dir + "\\").c_str()), 1);
  EXPECT_FALSE(testkit::Exists(dir));
  // The folder is gone by now: 1 means removed and 0 means there was nothing to remove. The path
  // works with a closing backslash, as in the first call.
  EXPECT_EQ(DeleteDirectory(dir.c_str()), 0);
}

// Three answers are kept apart: -1 when the output file cannot be read, 0 when it lacks the text
// and 1 when it holds it. An empty file counts as readable.
TEST_F(AgentFiles, FindStringInTheTaskListOutput) {
  std::string out = base_ + "outtmp.txt";
  EXPECT_EQ(findstring(out.c_str(), "x.dll"), -1);
  WriteFile(out, "");
  EXPECT_EQ(findstring(out.c_str(), "x.dll"), 0);
  WriteFile(out, "holdlib.exe  12 x.dll\r\n");
  EXPECT_EQ(findstring(out.c_str(), "x.dll"), 1);
  EXPECT_EQ(findstring(out.c_str(), "X.DLL"), 0) << "case-sensitive";
}

// holdlib.exe from the build, holding a library; ends when the test is done with it.
class HeldLibrary {
 public:
  // The path must end in a four-character extension. From base\holdlib.exe come
  // base\holdlib.ready, which tells that the library is held, and base\holdlib.quit, which asks
  // the program to end.
  HeldLibrary(const std::string& exe, const std::string& dll) : ready_(exe.substr(0, exe.size() - 4) + ".ready") {
    quit_ = exe.substr(0, exe.size() - 4) + ".quit";
    // A leftover quit file could end the program at once, and a leftover ready file would make
    // Ready() true too early.
    DeleteFileA(quit_.c_str());
    DeleteFileA(ready_.c_str());
    STARTUPINFOA si;
    memset(&si, 0, sizeof si);
    si.cb = sizeof si;
    std::string cmd = "\"" + exe + "\" \"" + dll + "\"";
    if (CreateProcessA(NULL, &cmd[0], NULL, NULL, FALSE, 0, NULL, NULL, &si, &pi_)) started_ = true;
    // Waits at most 200 times 50 ms, so 10 s. Running out of time is not reported here, which is
    // why a test has to check Ready() itself.
    for (int i = 0; started_ && i < 200 && !testkit::Exists(ready_); ++i) Sleep(50);
  }
  ~HeldLibrary() { Quit(); }
  bool Ready() const { return testkit::Exists(ready_); }
  void Quit() {
    // Makes a second call harmless: the test calls Quit() and the destructor calls it again, which
    // would otherwise close the same handles twice.
    if (!started_) return;
    WriteFile(quit_, "");
    if (WaitForSingleObject(pi_.hProcess, 10000) != WAIT_OBJECT_0) TerminateProcess(pi_.hProcess, 1);
    CloseHandle(pi_.hProcess);
    CloseHandle(pi_.hThread);
    started_ = false;
  }

 private:
  std::string ready_, quit_;
  PROCESS_INFORMATION pi_ = {};
  bool started_ = false;
};

std::string BuildFile(const std::string& rel) { return testkit::WinDir(KIVO_TESTS_DIR) + rel; }

TEST_F(AgentFiles, TheTaskListFindsALoadedModuleOfTheCallersFolderOnly) {
  // A library of a name no other test uses, held by holdlib in the base folder.
  ASSERT_TRUE(CopyFileA(BuildFile("holdlib\\holdlib.exe").c_str(), (base_ + "holdlib.exe").c_str(), FALSE));
  ASSERT_TRUE(CopyFileA(BuildFile("stubroutegate\\routegate.dll").c_str(), (base_ + "kvheldmod.dll").c_str(), FALSE));
  static const char kNames[1][WELO_MODULE_NAME] = {"kvheldmod.dll"};
  EXPECT_EQ(KivoIsRun(kNames, 1, gsOutTmp), 0);
  {
    HeldLibrary held(base_ + "holdlib.exe", base_ + "kvheldmod.dll");
    ASSERT_TRUE(held.Ready());
    EXPECT_EQ(KivoIsRun(kNames, 1, gsOutTmp), 0) << "the holder is not in this program's folder";
    SetEnvironmentVariableA("KIVO_TASKLIST_ALL", "1");
    // The same call on the same holder turns from 0 to 1 with the variable set, so the 0 above
    // came from the folder limit and not from a failed listing.
    EXPECT_EQ(KivoIsRun(kNames, 1, gsOutTmp), 1);
    EXPECT_NE(ReadFile(gsOutTmp).find("holdlib.exe"), std::string::npos);
    // Without sharing, the output file can be neither deleted nor rewritten. The result must
    // differ from 0, or a failed check would pass for a library nobody holds.
    HANDLE lock = CreateFileA(gsOutTmp, GENERIC_READ, 0, NULL, OPEN_EXISTING, 0, NULL);
    EXPECT_EQ(KivoIsRun(kNames, 1, gsOutTmp), -3) << "the old output cannot be deleted";
    CloseHandle(lock);
    // Ended while the variable is still set, so the 0 that follows comes from the program's end
    // and not from the folder limit.
    held.Quit();
    EXPECT_EQ(KivoIsRun(kNames, 1, gsOutTmp), 0);
    // The environment belongs to the whole test program and would carry over into later tests.
    SetEnvironmentVariableA("KIVO_TASKLIST_ALL", NULL);
  }
  EXPECT_NE(ReadFile(gsOutTmp).find("INFO: No tasks are running which match the specified criteria."), std::string::npos);
}

TEST_F(AgentFiles, TheRoutinesNothingCallsStayWithinTheirBounds) {
  std::string dir = base_ + "pkgs";
  CreateDirectoryA(dir.c_str(), NULL);
  char out[MAX_PATH];
  EXPECT_EQ(FindZipFile(dir.c_str(), out, sizeof out), -1);
  WriteFile(dir + "\\a.txt", "");
  WriteFile(dir + "\\pkgzip", "");
  ASSERT_EQ(FindZipFile(dir.c_str(), out, sizeof out), 0);
  EXPECT_EQ(std::string(out), dir + "\\pkgzip") << "a name ending in zip, dot or not";
  // The tail \pkgzip and its terminator already fill these 8 bytes, so no folder fits in front of
  // it.
  char small[8];
  EXPECT_EQ(FindZipFile(dir.c_str(), small, sizeof small), -1) << "a path that does not fit is no result";

  // None of these is a bare program name: they are empty, hold a blank, a path, a second command
  // or quotes, or lack the extension. notrunning.exe below has the right form and fails only
  // because the file is missing.
  for (const char* name : {"", "a b.exe", "..\\x.exe", "x.exe & del *", "cmd", "\"x.exe\""})
    EXPECT_EQ(KillProcessByName(name), -1) << name;
  EXPECT_EQ(KillProcessByName("notrunning.exe"), -1) << "no such program in the base folder";
  EXPECT_NE(Log().find("is not a bare program file name"), std::string::npos);

  EXPECT_EQ(ImmediateUpdate(), -1);
  EXPECT_NE(Log().find("ImmediateUpdate down directory not exist."), std::string::npos);

  // Set directly before the call, since another system call in between could replace the thread's
  // last error.
  SetLastError(ERROR_FILE_NOT_FOUND);
  GetLastErrorMsg();
  std::string log = Log();
  size_t at = log.find("GetLastErrorMsg: = [");
  ASSERT_NE(at, std::string::npos);
  size_t end = log.find("]", at);
  EXPECT_EQ(log.substr(end, 3), "]\r\n") << "the system text without its own line end";
}

}  // namespace
