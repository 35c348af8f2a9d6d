// Keyshield test fixtures: test keys, OpenSSL's DES as the independent reference, key.ini and
// setbench.ini made from the keys, and a scratch folder holding a loaded copy of keyshield.dll.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "Keyshield.h"

namespace kskit {

// Raw 16-byte test keys (never shipped anywhere).
extern const std::string kStoreKey;   // the installation's key-store key
extern const std::string kMasterKey;  // terminal master key
extern const std::string kTrackKey;   // track-protect key
extern const std::string kPinKey;     // clear PIN key
extern const std::string kMacKey;     // clear MAC key
extern const char kTermId[];

std::string FromHex(const std::string& hex);
// ECB under a 16-byte two-key (E-D-E) or an 8-byte single key; data a multiple of 8 bytes.
std::string Tdes(const std::string& key16, const std::string& data, bool encrypt);
std::string Des(const std::string& key8, const std::string& data, bool encrypt);
// The MAC of the host messages, from its definition: XOR fold, hex, two encryptions.
std::string ExpectedMac(const std::string& macKey, const std::string& msg);
// A working key as the host sends it: encrypted under the master key, 32 upper-case hex digits.
std::string SealedHex(const std::string& clearKey, const std::string& underKey = kMasterKey);

// Settings in file order; a null value removes the key.
struct Cfg {
  std::vector<std::pair<std::string, std::string>> items;
  void Set(const std::string& key, const char* value);
  std::string Text() const;  // [TERMINF] with the items, then a second section
};
Cfg DefaultCfg();
// The 29 keys every PIN and MAC call requires.
extern const char* const kRequiredKeys[29];

std::string KeyIni(const std::string& masterEntry, const std::string& trackEntry, const char* termId = kTermId);
std::string DefaultKeyIni();

bool InstallStoreKey(const std::string& hex);
void RemoveStoreKey();

// Every byte of the module's writable sections (its globals).
std::string ModuleGlobals(HMODULE module);
// All log files of the folder's log\ subfolder, joined. The logger writes only below a path of
// 100 characters, so tests that read the log keep short names.
std::string LogText(const std::string& dir);

// A scratch folder with a copy of keyshield.dll, key.ini, setbench.ini and log\, the key-store
// key installed, and the library loaded from there.
class KeyshieldTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes the files (nothing is written for a null text) and the DLL copy.
  void Prepare(const char* keyIni, const char* cfg);
  // LoadLibrary by path; binds every export by name when it loads.
  HMODULE Load();
  void Unload();
  // Writes a settings file beside the library and returns its path.
  std::string WriteCfg(const std::string& name, const Cfg& cfg);

  std::string dir_;
  std::string cfgPath_;  // the default setbench.ini
  HMODULE lib_ = nullptr;
  GetPinDataFn getPinData_ = nullptr;
  WriteWkeyFn writeWkey_ = nullptr;
  SoftCalMacFn softCalMac_ = nullptr;
  ShowAmtFn showAmt_ = nullptr;
  EncryptTrk2Fn encryptTrk2_ = nullptr;
  EncryptTrk2KeyFn encryptTrk2Key_ = nullptr;
  GetRandomCodeFn getRandomCode_ = nullptr;
  GetPinDataAutoFn getPinDataAuto_ = nullptr;
};

// A fixture whose library is loaded with the default files in SetUp.
class LoadedKeyshield : public KeyshieldTest {
 protected:
  void SetUp() override;
};

}  // namespace kskit
