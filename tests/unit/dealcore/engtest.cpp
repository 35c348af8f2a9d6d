// The engine folder fixture. Settings are written in full by the test, not taken from a shipped
// file, so each test states what it runs with.
#include "engtest.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

#include "CfgFile.h"
#include "EngineCfg.h"
#include "EngineGlobals.h"
#include "EngineLibs.h"
#include "NoteLog.h"
#include "Paths.h"
#include "Secrets.h"
#include "hostsim.h"
#include "tallytest.h"
#include "testkit.h"

namespace engtest {

// Prepares everything an engine test runs on: a scratch folder, a settings file, the bound
// libraries and journal records. UseEngineDir has to come first, because it sets gDir and the path
// table that the other functions write and read through. WriteSettings then produces the file
// LoadSettings reads, and BindRealLibs or BindPrinter copies libraries into the folder and binds
// them until ReleaseLibs. HostTest does the folder, the host and the settings in that order;
// binding libraries is left to the test.
const char kCard[] = "6222021234567890123";

namespace {

std::string gDir;
// The library BindPrinter opened. It is held apart from what myloaddll binds, so ReleaseLibs
// closes it separately.
void* gPrinter = nullptr;

// The values have to fit the test host: TERM_ID is the entry name used in hostsim::KeyIni, and
// PIN_KEY and MAC_KEY are stored under the master key found there.
Settings Base(int port) {
  return {{"PIN_COM", "1"}, {"PIN_TYPE", "0"}, {"MK_INDEX", "1"}, {"PIN_INDEX", "1"}, {"MAC_INDEX", "2"},
          {"PRT_DEV", "LPT1"}, {"HOST_IP", "127.0.0.1"}, {"HOST_PORT", std::to_string(port)},
          {"TERM_ID", hostsim::kKeyIniTerm}, {"MCHT_NAME", "测试药房"}, {"MCHT_E_NAME", "Test Pharmacy"},
          {"MCHT_ID", "898440100000001"}, {"PRINT_TITLE", "购物凭单"}, {"BATCH_NO", "000001"},
          {"TRANS", "000017"}, {"RPT_TRAN", "000016"}, {"PAPER", "1"}, {"TPDU", "6000030000"},
          {"TRACK2", "0000000000000000000"}, {"CARD_PWD", "000000"}, {"TIME_OUT", "2"}, {"MAX_RVS", "3"},
          {"CUR_RVS", "0"}, {"RSP_LINE", "1"}, {"APP_TITLE", "收银台"}, {"WORK_DIR", "C:\\kivo"},
          {"LOGIN_DATE", "20240301"}, {"SETTLE_DATE", "20240301"}, {"PIN_KEY", hostsim::kPinKeyStored},
          {"MAC_KEY", hostsim::kMacKeyStored}, {"NEED_PASSWD_DLG", "0"}, {"STANS", "000123"},
          {"ENCRYPTION_METHOD_USED", "6"}, {"PIN_FORMAT_USED", "1"}, {"VER", "0808"}, {"giPrintMode", "0"},
          {"LOG_LEVEL", "DEBUG"}, {"LOG_FILE_NAME", "dc"}, {"DUMP_FILE_NAME", "dcdump"}};
}

// Zero fills the rest of the field; a value of full width has no closing zero and a longer one is
// cut.
void Put(char* field, size_t width, const std::string& value) {
  memset(field, 0, width);
  memcpy(field, value.data(), value.size() < width ? value.size() : width);
}
#define PUT(member, value) Put(member, sizeof(member), value)

}  // namespace

std::string UseEngineDir() {
  gDir = testkit::ScratchDir();
  CreateDirectoryA((gDir + "log").c_str(), nullptr);
  // The variable must be set before InitPathsFromEnv, which derives the path table from it.
  _putenv(("VLKIVO_PATH=" + gDir).c_str());
  InitPathsFromEnv();
  ResetLogLevelCache();
  return gDir;
}

void WriteSettings(int port, const Settings& changes) {
  Settings s = Base(port);
  for (const auto& c : changes) {
    bool found = false;
    for (auto& kv : s)
      if (kv.first == c.first) {
        // An empty value is stored here too and is skipped when the file is written: {"TRANS", ""}
        // leaves the file without a TRANS line.
        kv.second = c.second;
        found = true;
      }
    if (!found) s.push_back(c);
  }
  std::string text = "[TERMINF]\r\n";
  for (const auto& kv : s)
    if (!kv.second.empty()) text += kv.first + "=" + kv.second + "\r\n";
  // A new section starts here, so keys added by changes must be written before it to land in
  // TERMINF.
  text += "[WELO]\r\ngiSwipePass=\r\n";
  testkit::WriteFile(gsPOSINI, text);
  ResetLogLevelCache();
}

bool LoadSettings() {
  // Cleared first so that a value from earlier settings cannot pass for one read from this file.
  ResetEngineGlobals();
  return InitCfg() == INITCFG_OK;
}

// Only a test that wrote the key-store key (and holds the registry lock) removes it again: a
// printer-only test must not pull it from under a neighbour that binds the PIN pad.
static bool gWroteStoreKey = false;

bool BindRealLibs() {
  testkit::WriteFile(gDir + "key.ini", hostsim::KeyIni());
  if (WriteInstallSecret(kSecretKeyStoreKey, hostsim::kStoreKey) != 0) return false;
  // Noted right after the write, so ReleaseLibs removes the key even when a copy or the binding
  // below fails.
  gWroteStoreKey = true;
  for (const char* lib : {"keyshield.dll", "tallyroll.dll"}) {
    if (!CopyFileA((tallytest::ProgramDir() + lib).c_str(), (gDir + lib).c_str(), FALSE)) return false;
  }
  return myloaddll() == BIND_OK;
}

// The handle and the flag are reset, so a second call neither closes the printer library nor
// deletes the key again.
void ReleaseLibs() {
  myfreedll();
  if (gPrinter != nullptr) EngineLibClose(gPrinter);
  gPrinter = nullptr;
  if (gWroteStoreKey) DeleteInstallSecret(kSecretKeyStoreKey);
  gWroteStoreKey = false;
}

bool BindPrinter() {
  std::string dll = gDir + "tallyroll.dll";
  if (!CopyFileA((tallytest::ProgramDir() + "tallyroll.dll").c_str(), dll.c_str(), FALSE)) return false;
  // The handle stays in gPrinter even when PrintReceipt is not found, so ReleaseLibs is due after
  // a failed bind as well.
  gPrinter = EngineLibOpen(dll.c_str());
  gsLibs.PrintReceipt = (PfnPrintReceipt)(gPrinter ? EngineLibSymbol(gPrinter, "PrintReceipt") : nullptr);
  return gsLibs.PrintReceipt != nullptr;
}

// Starts from zeros, so fields not set here are zero bytes. An amount of 12345 becomes
// 000000012345, which fills resF004 without a closing zero. An empty card leaves lenF002 at 0.
DynData Record(int type, const std::string& trace, long long fen, const std::string& card, const std::string& f63) {
  DynData d;
  memset(&d, 0, sizeof d);
  char text[16];
  snprintf(text, sizeof text, "%02d", type);
  memcpy(d.resF000, text, 2);
  PUT(d.resF001, "0210");
  d.lenF002 = (int32_t)card.size();
  PUT(d.resF002, card);
  PUT(d.resF003, "000000");
  snprintf(text, sizeof text, "%012lld", fen);
  memcpy(d.resF004, text, 12);
  PUT(d.resF011, trace);
  PUT(d.resF012, "103045");
  PUT(d.resF013, "0315");
  PUT(d.resF037, "123456789012");
  PUT(d.resF038, "654321");
  PUT(d.resF039, "00");
  PUT(d.resF041, hostsim::kKeyIniTerm);
  PUT(d.resF042, "898440100000001");
  d.lenF044 = 22;
  PUT(d.resF044, "0102    48020000");
  d.lenF060 = 8;
  PUT(d.resF060, "22000001");
  d.lenF063 = (int32_t)f63.size();
  PUT(d.resF063, f63);
  PUT(d.counter_trace, "778899");
  PUT(d.casher, "0001");
  PUT(d.businessday, "20240315");
  return d;
}

void WriteJournal(const std::vector<DynData>& records) {
  std::string bytes;
  // Records follow one another without separators, so record i starts at i * sizeof(DynData).
  for (const DynData& r : records) bytes.append((const char*)&r, sizeof r);
  testkit::WriteFile(gsTRADELOG, bytes);
}

std::string Journal() { return testkit::ReadFile(gsTRADELOG); }

std::string Logs() { return tallytest::ReadLogs(gDir); }

std::string Setting(const std::string& key) {
  char v[256] = {0};
  // The text tells an absent key from one that is present but empty.
  if (GetCfgItem(gsPOSINI, "TERMINF", key.c_str(), v) != 0) return "(missing)";
  return v;
}

void HostTest::SetUp() {
  dir_ = UseEngineDir();
  CreateDirectoryA((dir_ + "host").c_str(), nullptr);
  // The host writes its files into the folder made above, and its port must be known before
  // Configure puts it into the settings.
  host_.reset(new hostsim::Host(dir_ + "host\\"));
  ASSERT_TRUE(host_->Ok()) << host_->Error();
  Configure({});
}

void HostTest::Configure(const Settings& changes) {
  WriteSettings(host_->Port(), changes);
  ASSERT_TRUE(LoadSettings());
  // Set after LoadSettings, which clears the engine's globals. A test that calls Configure again
  // should fill in its trade afterwards.
  memcpy(gsInData.casher, "0001abcdefghij", 14);
  memcpy(gsInData.counter, "POS00001", 8);
}

}  // namespace engtest
