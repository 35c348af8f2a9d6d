// The engine's folder for the Wine tests of the exchange, the reversal, the journal and the
// receipts: the path table pointed into a scratch folder, setbench.ini for the test host, and
// the real keyshield.dll and tallyroll.dll bound from there when a test needs them.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "EngineRecords.h"
#include "hostsim.h"

namespace engtest {

using Settings = std::vector<std::pair<std::string, std::string>>;

// The card the fixtures use, as a journal record and a trade hold it.
extern const char kCard[];

// A fresh folder for the running test with log\ in it;
// every slot of the path table points into it.
std::string UseEngineDir();
// setbench.ini of the folder: the keys the engine and keyshield.dll read, the host on port,
// then the changes (a value replaces the key's, an empty value drops it).
void WriteSettings(int port, const Settings& changes = {});
// InitCfg on the settings after clearing the engine's globals; true on 0.
bool LoadSettings();
// key.ini, the key-store key and both libraries copied in, bound with myloaddll; true on 0.
bool BindRealLibs();
void ReleaseLibs();
// Only tallyroll.dll copied in and its PrintReceipt bound (no key store needed); true when bound.
bool BindPrinter();

// A journal record of a type, trace, amount and card (empty: no card), with field 63 and the
// tail fields set as an approved trade leaves them.
DynData Record(int type, const std::string& trace, long long fen, const std::string& card = kCard,
               const std::string& f63 = "CUP");
// The journal made of these records, byte for byte.
void WriteJournal(const std::vector<DynData>& records);
std::string Journal();

// What the engine logged today (text log and dump).
std::string Logs();
// A setting of section TERMINF as the file holds it.
std::string Setting(const std::string& key);

// A test with an engine folder and an acquirer host of its own; the settings name the host.
class HostTest : public ::testing::Test {
 protected:
  void SetUp() override;
  // Settings written with the changes and read with InitCfg; the trade's cashier and register.
  void Configure(const Settings& changes);

  std::string dir_;
  std::unique_ptr<hostsim::Host> host_;
};

}  // namespace engtest
