// Loading keyshield.dll: every export by name (and the same entry by its ordinal), and the
// key store gate: without the terminal's key.ini entries, TERM_ID or the installation key the
// library does not load, and the log says why.
#include <gtest/gtest.h>

#include <string>

#include "kskit.h"
#include "testkit.h"

using namespace kskit;

namespace {

struct Export {
  const char* name;
  int ordinal;
};
const Export kExports[] = {{"GetPinData", 1},    {"WriteWkey", 2},     {"SoftCalMac", 3},
                           {"ShowAmt", 4},       {"EncryptTrk2", 5},   {"EncryptTrk2Key", 6},
                           {"GetRandomCode", 7}, {"GetPinDataAuto", 8}};

using KsLoad = KeyshieldTest;

TEST_F(KsLoad, ExportsByNameAndOrdinal) {
  Prepare(DefaultKeyIni().c_str(), DefaultCfg().Text().c_str());
  ASSERT_NE(Load(), nullptr);
  for (const Export& e : kExports) {
    SCOPED_TRACE(e.name);
    FARPROC byName = GetProcAddress(lib_, e.name);
    ASSERT_NE(byName, nullptr);
    EXPECT_EQ(GetProcAddress(lib_, MAKEINTRESOURCEA(e.ordinal)), byName);
  }
  EXPECT_EQ(showAmt_(1, "6222020000000000", "余额"), 0);
}

struct Gate {
  const char* what;
  std::string keyIni;
  const char* removeCfgKey;  // a setbench.ini key to drop, or null
  const char* logged;        // a text the log must hold, or null
};

TEST_F(KsLoad, KeyStoreGate) {
  const std::string master = SealedHex(kMasterKey, kStoreKey);
  const std::string track = SealedHex(kTrackKey, kStoreKey);
  const Gate gates[] = {
      {"no MASTER_KEY entry", KeyIni("", track), nullptr, "中获取MASTER_KEY失败"},
      {"no TRK_PROTECT_KEY entry", KeyIni(master, ""), nullptr, "中获取TRK_PROTECT_KEY失败"},
      {"entries of another terminal", KeyIni(master, track, "87654321"), nullptr, "中获取MASTER_KEY失败"},
      {"entry of 31 digits", KeyIni(master.substr(0, 31), track), nullptr, "中获取MASTER_KEY失败"},
      {"entry with a non-hex digit", KeyIni(master.substr(0, 31) + "G", track), nullptr, "中获取MASTER_KEY失败"},
      {"no TERM_ID", DefaultKeyIni(), "TERM_ID", "获取终端号失败"},
      {"no key.ini", "", nullptr, "中获取MASTER_KEY失败"},
  };
  for (const Gate& g : gates) {
    SCOPED_TRACE(g.what);
    dir_ = testkit::ScratchDir();  // emptied for each case
    cfgPath_ = dir_ + "setbench.ini";
    Cfg cfg = DefaultCfg();
    if (g.removeCfgKey) cfg.Set(g.removeCfgKey, nullptr);
    Prepare(g.keyIni.empty() ? nullptr : g.keyIni.c_str(), cfg.Text().c_str());
    EXPECT_EQ(Load(), nullptr);
    Unload();
    EXPECT_NE(LogText(dir_).find(g.logged), std::string::npos) << LogText(dir_);
  }
}

TEST_F(KsLoad, NoInstallKey) {
  Prepare(DefaultKeyIni().c_str(), DefaultCfg().Text().c_str());
  RemoveStoreKey();
  EXPECT_EQ(Load(), nullptr);
  EXPECT_NE(LogText(dir_).find("KeyStoreKey"), std::string::npos);
}

TEST_F(KsLoad, OtherInstallKey) {
  // key.ini sealed under a different key loads (nothing can tell), but its PIN blocks differ.
  ASSERT_TRUE(InstallStoreKey("00112233445566778899AABBCCDDEEFF"));
  Prepare(DefaultKeyIni().c_str(), DefaultCfg().Text().c_str());
  ASSERT_NE(Load(), nullptr);
  unsigned char block[8];
  ASSERT_EQ(getPinDataAuto_("0000000000000000", "123456", block, cfgPath_.c_str()), 1);
  std::string field = FromHex("06123456FFFFFFFF");
  EXPECT_NE(std::string((char*)block, 8), Tdes(kPinKey, field, true));
}

}  // namespace
