// hostkeep.exe's own registration under the prefix's service control manager: the switches,
// the application ID's keys and values, the type library and the service's configuration.
#include <gtest/gtest.h>

#include "svckit.h"

using namespace svckit;

namespace {

// Runs a private copy of hostkeep.exe with one switch at a time and compares what each run leaves
// behind with what that switch should leave. The fixture clears the service and the registration
// before and after each test, so a test reads back only what its own runs wrote. Everything is
// observed from outside the process: exit codes through RunCmd, keys and values through the
// Classes helpers, the service through Probe. Registration outlives the process that wrote it, so
// the order of the runs inside a test matters.
const std::string kAppKey = std::string("AppID\\") + kAppId;
const std::string kExeKey = "AppID\\service_project.EXE";
const std::string kLibKey = std::string("TypeLib\\") + kLibId;
const DWORD kRunMs = 60000;

class HostRegister : public ::testing::Test {
 protected:
  void SetUp() override {
    RemoveService();
    RemoveHostRegistration();
    dir_ = MakeProgramFolder("hk-reg");
    ASSERT_TRUE(Copy(ProgramFile("hostkeep.exe"), dir_ + "hostkeep.exe"));
    WriteLogSettings(dir_ + "welocfg.ini", "hostkeep");
  }
  void TearDown() override {
    RemoveService();
    RemoveHostRegistration();
  }
  std::string dir_;
};

TEST_F(HostRegister, SwitchFormsRegisterTheAppIdAndOnlyServiceInstallsTheService) {
  struct {
    const char* args;
    bool asService;
  } cases[] = {{"/Service", true}, {"-SERVICE", true}, {"/regserver", false}, {"-RegServer", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    // The keys of the previous row would otherwise satisfy the checks of this one.
    RemoveService();
    RemoveHostRegistration();
    RunResult r = RunCmd(HostCmd(dir_, c.args), kRunMs);
    ASSERT_TRUE(r.ended);
    EXPECT_EQ(r.exitCode, 0u);

    std::string v;
    EXPECT_TRUE(ClassesValue(kAppKey, "", &v));
    EXPECT_EQ(v, "service_project");
    EXPECT_TRUE(ClassesValue(kExeKey, "AppID", &v));
    EXPECT_EQ(v, kAppId);
    EXPECT_TRUE(ClassesKeyExists(kLibKey + "\\1.0"));
    // Comparing with asService makes one line demand the value after a service switch and its
    // absence after a plain registration.
    EXPECT_EQ(ClassesValue(kAppKey, "LocalService", &v), c.asService);
    if (c.asService) {
      EXPECT_EQ(v, "service_project");
    }
    EXPECT_EQ(ClassesValue(kAppKey, "ServiceParameters", &v), c.asService);
    if (c.asService) {
      EXPECT_EQ(v, "-Service");
    }

    auto probe = Probe();
    if (!c.asService) {
      EXPECT_EQ(probe["state"], "MISSING");
      continue;
    }
    EXPECT_EQ(probe["state"], "STOPPED");
    EXPECT_EQ(probe["type"], "OWN_PROCESS");
    EXPECT_EQ(probe["interactive"], "0");
    EXPECT_EQ(probe["start"], "AUTO");
    EXPECT_EQ(probe["error"], "NORMAL");
    // The stored path is quoted, names this test's own copy and has no switch after it.
    EXPECT_EQ(probe["path"], "\"" + dir_ + "hostkeep.exe\"");
    EXPECT_EQ(probe["depends"], "RPCSS");
    EXPECT_EQ(probe["account"], "LocalSystem");
    EXPECT_EQ(probe["display"], "Hostkeep");
  }
}

TEST_F(HostRegister, ServiceAfterRegServerAddsTheServiceValues) {
  // This run leaves no LocalService, so the value found below can only come from the second run.
  ASSERT_EQ(RunCmd(HostCmd(dir_, "/regserver"), kRunMs).exitCode, 0u);
  ASSERT_EQ(RunCmd(HostCmd(dir_, "/service"), kRunMs).exitCode, 0u);
  std::string v;
  EXPECT_TRUE(ClassesValue(kAppKey, "LocalService", &v));
  EXPECT_EQ(Probe()["state"], "STOPPED");
  // And back: a later /regserver deletes LocalService and the service.
  ASSERT_EQ(RunCmd(HostCmd(dir_, "/regserver"), kRunMs).exitCode, 0u);
  EXPECT_FALSE(ClassesValue(kAppKey, "LocalService", &v));
  EXPECT_EQ(Probe()["state"], "MISSING");
}

TEST_F(HostRegister, UnregServerRemovesServiceKeysAndTypeLibButKeepsAppId) {
  ASSERT_EQ(RunCmd(HostCmd(dir_, "/Service"), kRunMs).exitCode, 0u);
  ASSERT_EQ(Probe()["state"], "STOPPED");
  RunResult r = RunCmd(HostCmd(dir_, "/UnregServer"), kRunMs);
  ASSERT_TRUE(r.ended);
  EXPECT_EQ(r.exitCode, 0u);
  EXPECT_EQ(Probe()["state"], "MISSING");
  EXPECT_FALSE(ClassesKeyExists(kAppKey));
  EXPECT_FALSE(ClassesKeyExists(kExeKey));
  EXPECT_FALSE(ClassesKeyExists(kLibKey));
  // AppID is shared with other COM programs, so removal has to stop at the host's own subkeys.
  EXPECT_TRUE(ClassesKeyExists("AppID"));
  // Unregistering what is not there is no error either.
  EXPECT_EQ(RunCmd(HostCmd(dir_, "-unregserver"), kRunMs).exitCode, 0u);
}

TEST_F(HostRegister, NoSwitchWithoutRegistrationEndsWithTheRegistryError) {
  // "/Service extra" matches no switch, so the program tries to run and finds no application ID.
  for (const char* args : {"", "/Service extra"}) {
    SCOPED_TRACE(args);
    RunResult r = RunCmd(HostCmd(dir_, args), kRunMs);
    ASSERT_TRUE(r.ended);
    // The exit code is the Win32 error itself, here the one that opening an absent registry key
    // gives.
    EXPECT_EQ(r.exitCode, (DWORD)ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(ClassesKeyExists(kAppKey));
    EXPECT_EQ(Probe()["state"], "MISSING");
    EXPECT_EQ(r.output, "");
  }
}

}  // namespace
