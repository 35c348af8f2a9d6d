// The path table (from the module's own folder, the older variant, the environment variable,
// paths too long to hold) and RunAndWait, with a helper library loaded from another folder.
#include <gtest/gtest.h>
#include <windows.h>

#include <stdlib.h>

#include <string>

#include "NoteLog.h"
#include "Paths.h"
#include "TimeUtil.h"
#include "testkit.h"

namespace {

std::string ProgramDir() {
  char self[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, self, sizeof self);
  std::string s(self, n);
  return s.substr(0, s.rfind('\\') + 1);
}

struct SlotName {
  const char* path;
  const char* name;
};

// Every slot in table order with the file it names.
const SlotName kSlots[] = {
    {gsBasePath, ""},
    {gsPinpadHzPath, "pinpadhz.dat"},
    {gsKeyTmpPath, "key.tmp"},
    {gsPOSINI, "setbench.ini"},
    {gsRequestPath, "request.txt"},
    {gsResponsePath, "response.txt"},
    {gsRspCodeIni, "rspcode.ini"},
    {gsTRADELOG, "tradelog"},
    {gsReceiptTxt, "receipt.txt"},
    {gsTmpLog, "tmplog"},
    {gsBankListIni, "banklist.ini"},
    {gsHzk16Path, "hzk16"},
    {gsResponsePath2, "response.txt"},
    {gsReceiptFmt, "receipt.fmt"},
    {gsReceiptSettleFmt, "receipt_settle.fmt"},
    {gsLoginFlg, "loginflg.dat"},
    {gsSettleFlg, "settleflg.dat"},
    {gsAdvertTxt, "Adversitment.txt"},
    {gsSleepExe, "Sleep.exe"},
    {gsPinpadDllPath, "keyshield.dll"},
    {gsPrintDllPath, "tallyroll.dll"},
    {gsCardfrontDll, "Cardfront.dll"},
    {gsLumenmarkDll, "Lumenmark.dll"},
    {gsDealcoreDllPath, "dealcore.dll"},
    {gsRoutegateDllPath, "routegate.dll"},
    {gsTunewiseDllPath, "tunewise.dll"},
};
const int kSlotCount = sizeof kSlots / sizeof kSlots[0];

void Keep(char* slot) { snprintf(slot, KIVO_PATH_MAX, "%s", "keep"); }

class PathTable : public ::testing::Test {
 protected:
  void TearDown() override {
    _putenv("VLKIVO_PATH=");
    InitPaths();
  }
};

}  // namespace

TEST_F(PathTable, EverySlotFromTheProgramFolderInOrder) {
  for (const SlotName& s : kSlots) Keep(const_cast<char*>(s.path));
  ASSERT_EQ(InitPaths(), 0);
  const std::string base = ProgramDir();
  for (const SlotName& s : kSlots) EXPECT_EQ(std::string(s.path), base + s.name);
  // Two slots name the same response file.
  EXPECT_STREQ(gsResponsePath, gsResponsePath2);
}

TEST_F(PathTable, OlderVariantLeavesTheLastSlotAsItWas) {
  Keep(gsTunewiseDllPath);
  Keep(gsRoutegateDllPath);
  ASSERT_EQ(InitPathsOld(), 0);
  EXPECT_EQ(std::string(gsRoutegateDllPath), ProgramDir() + "routegate.dll");
  EXPECT_STREQ(gsTunewiseDllPath, "keep");
}

TEST_F(PathTable, ALibraryFindsItsFilesInItsOwnFolder) {
  const std::string dir = testkit::ScratchDir() + "elsewhere\\";
  ASSERT_TRUE(CreateDirectoryA(dir.c_str(), nullptr));
  const std::string lib = dir + "probe.dll";
  ASSERT_TRUE(CopyFileA((ProgramDir() + "common_paths_probe.dll").c_str(), lib.c_str(), FALSE));
  InitPaths();
  HMODULE h = LoadLibraryA(lib.c_str());
  ASSERT_NE(h, nullptr);
  typedef const char* (*ProbeFn)(int);
  ProbeFn probe = (ProbeFn)(void*)GetProcAddress(h, "ProbePaths");
  ASSERT_NE(probe, nullptr);
  EXPECT_EQ(std::string(probe(0)), dir);
  EXPECT_EQ(std::string(probe(1)), dir + "setbench.ini");
  EXPECT_EQ(std::string(probe(2)), dir + "tunewise.dll");
  // The library's table is its own: the program's still names the program's folder.
  EXPECT_EQ(std::string(gsPOSINI), ProgramDir() + "setbench.ini");
  FreeLibrary(h);
}

TEST_F(PathTable, FromTheEnvironmentOnlyTheFirstFolderCounts) {
  Keep(gsTunewiseDllPath);
  struct {
    const char* setting;  // the whole "name=value" text for _putenv
    const char* base;
  } cases[] = {
      {"VLKIVO_PATH=D:\\pos\\;E:\\other\\", "D:\\pos\\"},
      {"VLKIVO_PATH=D:\\pos", "D:\\pos"},  // taken unchanged: no backslash is added
      {"VLKIVO_PATH=", "c:\\velmora\\card\\"},  // not set
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.setting);
    ASSERT_EQ(_putenv(c.setting), 0);
    ASSERT_EQ(InitPathsFromEnv(), 0);
    for (int i = 0; i < kSlotCount - 1; ++i)
      EXPECT_EQ(std::string(kSlots[i].path), std::string(c.base) + kSlots[i].name);
    EXPECT_STREQ(gsTunewiseDllPath, "keep");
  }
}

TEST_F(PathTable, APathThatWouldNotFitIsLeftEmpty) {
  // 244 characters of folder: "tmplog" fits (250), "Adversitment.txt" (260) and
  // "receipt_settle.fmt" (262) do not, and are left empty rather than cut.
  const std::string base = "D:\\" + std::string(240, 'f') + "\\";
  ASSERT_EQ(_putenv(("VLKIVO_PATH=" + base).c_str()), 0);
  InitPathsFromEnv();
  EXPECT_EQ(std::string(gsBasePath), base);
  EXPECT_EQ(std::string(gsTmpLog), base + "tmplog");
  EXPECT_EQ(std::string(gsSettleFlg), base + "settleflg.dat");
  EXPECT_STREQ(gsAdvertTxt, "");
  EXPECT_STREQ(gsReceiptSettleFmt, "");

  // A folder that does not fit at all leaves every slot empty: a bare file name would name a
  // file in whatever the current folder is.
  const std::string huge = "D:\\" + std::string(300, 'f') + "\\";
  ASSERT_EQ(_putenv(("VLKIVO_PATH=" + huge).c_str()), 0);
  InitPathsFromEnv();
  for (int i = 0; i < kSlotCount - 1; ++i) EXPECT_STREQ(kSlots[i].path, "") << kSlots[i].name;
}

TEST(RunAndWait, WaitsUntilTheProgramHasEnded) {
  const std::string dir = testkit::ScratchDir();
  const std::string exe = dir + "child.exe";
  ASSERT_TRUE(CopyFileA((ProgramDir() + "common_paths_child.exe").c_str(), exe.c_str(), FALSE));
  EXPECT_EQ(RunAndWait(exe.c_str()), 0);
  EXPECT_EQ(testkit::ReadFile(dir + "ran.txt"), "ran");
}

// A missing program is logged and the caller goes on. (The log path holds at most 100
// characters, and the scratch folder is named after the test: keep the name short.)
TEST(RunAndWait, MissingProgram) {
  const std::string dir = testkit::ScratchDir();
  CreateDirectoryA((dir + "log").c_str(), nullptr);
  snprintf(gsPOSINI, sizeof gsPOSINI, "%s", (dir + "setbench.ini").c_str());
  ASSERT_TRUE(testkit::WriteFile(gsPOSINI, testkit::Lines({"[TERMINF]", "LOG_LEVEL=DEBUG", "LOG_FILE_NAME=run",
                                                            "DUMP_FILE_NAME=dump"})));
  ResetLogLevelCache();
  const std::string missing = dir + "Sleep.exe";
  EXPECT_EQ(RunAndWait(missing.c_str()), -1);
  EXPECT_EQ(RunAndWait(nullptr), -1);
  char date[9];
  ASSERT_EQ(GetCurDate(date), 0);
  std::string log = testkit::ReadFile(dir + "log\\run_" + date + ".txt");
  EXPECT_NE(log.find("[ERROR]RunAndWait: cannot start [" + missing + "]"), std::string::npos) << log;
  ResetLogLevelCache();
  gsPOSINI[0] = '\0';
}
