// The service module's control handler, driven in-process: the service control manager of the
// prefix refuses to send a shutdown control, so the handler is called directly while the host
// runs its agent body on another thread as a plain process.
#include <gtest/gtest.h>

#include <stdio.h>

#include <atomic>
#include <thread>

#include "HostkeepModule.h"
#include "NoteLog.h"
#include "Paths.h"
#include "svckit.h"

namespace {

volatile int g_status = 1;
std::atomic<bool> g_loaded{false};
std::atomic<bool> g_keepAgent{false};
std::atomic<bool> g_inBody{false};
std::atomic<int> g_seen{99};

// A stand-in agent: when "loaded" it runs until the status int becomes 0 (thirty seconds at most).
bool Body(CHostkeepModule& m) {
  m.SetAgentLoaded(g_loaded);
  g_inBody = true;
  if (!g_keepAgent) return true;
  DWORD start = GetTickCount();
  while (*m.RunStatus() != 0 && GetTickCount() - start < 30000) Sleep(10);
  g_seen = *m.RunStatus();
  return true;
}

class HostControl : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = svckit::MakeProgramFolder("hk-ctl");
    svckit::WriteLogSettings(dir_ + "welocfg.ini", "hostkeep");
    snprintf(gsPOSINI, sizeof gsPOSINI, "%swelocfg.ini", dir_.c_str());
    ResetLogLevelCache();
    g_status = 1;
    g_inBody = false;
    g_seen = 99;
    HostModuleConfig config = {100, 100, "{00000000-0000-0000-0000-000000000000}", "x", "-Service",
                               L"RPCSS\0", "CWelo", 60000};
    module_.InitModule(GetModuleHandleA(NULL), config, Body, &g_status);
  }
  // A cold prefix may take a while to bring COM up on the first call.
  void StartHostThread() {
    done_ = false;
    host_ = std::thread([this] {
      module_.StartHost();  // not started by the service control manager: a plain process
      done_ = true;
    });
    DWORD start = GetTickCount();
    while (!g_inBody && GetTickCount() - start < 30000) Sleep(10);
    ASSERT_TRUE(g_inBody);
  }
  bool HostEnds(DWORD ms) {
    DWORD start = GetTickCount();
    while (!done_ && GetTickCount() - start < ms) Sleep(10);
    return done_;
  }
  void TearDown() override {
    if (host_.joinable()) {
      if (!done_) module_.HandleControl(SERVICE_CONTROL_STOP);
      host_.join();
    }
  }
  std::string Log() { return svckit::ReadLog(dir_, "hostkeep"); }

  std::string dir_;
  CHostkeepModule module_;
  std::thread host_;
  std::atomic<bool> done_{false};
};

TEST_F(HostControl, ShutdownZeroesTheStatusOfALoadedAgentAndEndsTheHost) {
  g_loaded = true;
  g_keepAgent = true;
  StartHostThread();
  module_.HandleControl(SERVICE_CONTROL_SHUTDOWN);
  EXPECT_TRUE(HostEnds(30000));
  EXPECT_EQ(g_seen, 0) << "the agent saw the status int at 0";
  EXPECT_NE(Log().find("testlog shutdown"), std::string::npos);
  EXPECT_FALSE(module_.RunsAsService());
}

TEST_F(HostControl, StopZeroesTheStatusOfALoadedAgentAndEndsTheHost) {
  g_loaded = true;
  g_keepAgent = true;
  StartHostThread();
  module_.HandleControl(SERVICE_CONTROL_STOP);
  EXPECT_TRUE(HostEnds(30000));
  EXPECT_EQ(g_seen, 0) << "the agent saw the status int at 0";
  EXPECT_EQ(Log().find("did not return within"), std::string::npos) << "ended before the stop bound";
}

TEST_F(HostControl, ShutdownLeavesTheStatusWhenNoAgentIsLoaded) {
  g_loaded = false;
  g_keepAgent = false;
  StartHostThread();
  module_.HandleControl(SERVICE_CONTROL_SHUTDOWN);
  EXPECT_TRUE(HostEnds(30000));
  EXPECT_EQ(g_status, 1);
  EXPECT_NE(Log().find("testlog shutdown"), std::string::npos);
}

TEST_F(HostControl, OnlyStopAndShutdownEndTheHost) {
  g_loaded = false;
  g_keepAgent = false;
  StartHostThread();
  for (DWORD code : {(DWORD)SERVICE_CONTROL_PAUSE, (DWORD)SERVICE_CONTROL_CONTINUE,
                     (DWORD)SERVICE_CONTROL_INTERROGATE, (DWORD)200})
    module_.HandleControl(code);
  EXPECT_FALSE(HostEnds(500));
  EXPECT_NE(Log().find("event: Bad service request"), std::string::npos);
  EXPECT_EQ(Log().find("testlog shutdown"), std::string::npos);
  module_.HandleControl(SERVICE_CONTROL_STOP);
  EXPECT_TRUE(HostEnds(30000));
  EXPECT_EQ(g_status, 1);
}

}  // namespace
