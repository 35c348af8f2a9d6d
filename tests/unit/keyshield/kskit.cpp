// Keyshield test fixtures. The reference ciphers are OpenSSL's, never the library's own code.
#define OPENSSL_SUPPRESS_DEPRECATED
#include "kskit.h"

#include <openssl/des.h>

#include <cstdlib>
#include <cstring>

#include "Secrets.h"
#include "testkit.h"

namespace kskit {

// Supplies the keys, files and loaded library that the keyshield tests share, and computes
// expected results independently of the library. The keys form a chain: working keys are sealed
// under the master key, master and track keys under the store key, and the store key is installed
// as a secret. KeyshieldTest installs that secret and picks a scratch folder, Prepare fills the
// folder, and Load binds the exports; TearDown unloads the library before it removes the secret.
// LoadedKeyshield runs these steps in that order with the default files.
const std::string kStoreKey = FromHex("0123456789ABCDEFFEDCBA9876543210");
const std::string kMasterKey = FromHex("1C428F40C8249868697A149EF2C72C40");
const std::string kTrackKey = FromHex("89ABCDEF01234567A1B2C3D4E5F60718");
const std::string kPinKey = FromHex("3132333435363738FEDCBA9876543210");
const std::string kMacKey = FromHex("0F1E2D3C4B5A69788796A5B4C3D2E1F0");
const char kTermId[] = "12345678";

const char* const kRequiredKeys[29] = {
    "PIN_COM",  "PIN_TYPE", "MK_INDEX",   "PIN_INDEX", "MAC_INDEX",  "PRT_DEV",     "HOST_IP",   "HOST_PORT",
    "TERM_ID",  "MCHT_NAME", "MCHT_ID",   "PRINT_TITLE", "BATCH_NO", "TRANS",       "RPT_TRAN",  "PAPER",
    "TPDU",     "TRACK2",   "CARD_PWD",   "TIME_OUT",  "MAX_RVS",    "CUR_RVS",     "RSP_LINE",  "APP_TITLE",
    "WORK_DIR", "LOGIN_DATE", "SETTLE_DATE", "PIN_KEY", "MAC_KEY"};

// Takes two digits at a time and drops an odd last one, so "ABC" gives the single byte AB. Input
// is not validated: a pair such as "zz" becomes a zero byte, because strtol returns 0 for it.
std::string FromHex(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out += (char)strtol(hex.substr(i, 2).c_str(), nullptr, 16);
  return out;
}

namespace {

// The unchecked call is needed because the test keys do not keep DES's odd parity: kMacKey starts
// with 0F, which has four set bits, and the checking call would refuse it. key8 must hold at least
// 8 bytes.
void Schedule(const std::string& key8, DES_key_schedule* ks) {
  DES_cblock k;
  memcpy(k, key8.data(), 8);
  DES_set_key_unchecked(&k, ks);
}

std::string ProgramDir() {
  const char* dir = getenv("KIVO_PROGRAM_DIR");
  std::string w = "Z:";
  for (const char* p = dir ? dir : ""; *p; ++p) w += (*p == '/') ? '\\' : *p;
  if (w.back() != '\\') w += '\\';
  return w;
}

std::string ProgramDll() { return ProgramDir() + "keyshield.dll"; }

// The dialog pictures beside the library, as the installation ships them.
void CopyImages(const std::string& dir) {
  const std::string from = ProgramDir() + "image\\";
  CreateDirectoryA((dir + "image").c_str(), nullptr);
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((from + "*.bmp").c_str(), &fd);
  // Having no pictures is not an error; the image folder just stays empty.
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    CopyFileA((from + fd.cFileName).c_str(), (dir + "image\\" + fd.cFileName).c_str(), FALSE);
  } while (FindNextFileA(h, &fd));
  FindClose(h);
}

}  // namespace

// The first key half is used for the outer two steps and the second half for the middle one, so
// equal halves reduce to single DES. An incomplete last block is not encrypted but left as zeros:
// 13 bytes in give 8 encrypted bytes and 5 zero bytes out.
std::string Tdes(const std::string& key16, const std::string& data, bool encrypt) {
  DES_key_schedule k1, k2;
  Schedule(key16.substr(0, 8), &k1);
  Schedule(key16.substr(8, 8), &k2);
  std::string out(data.size(), '\0');
  for (size_t i = 0; i + 8 <= data.size(); i += 8) {
    DES_cblock in, res;
    memcpy(in, data.data() + i, 8);
    DES_ecb3_encrypt(&in, &res, &k1, &k2, &k1, encrypt ? DES_ENCRYPT : DES_DECRYPT);
    memcpy(&out[i], res, 8);
  }
  return out;
}

std::string Des(const std::string& key8, const std::string& data, bool encrypt) {
  DES_key_schedule ks;
  Schedule(key8, &ks);
  std::string out(data.size(), '\0');
  for (size_t i = 0; i + 8 <= data.size(); i += 8) {
    DES_cblock in, res;
    memcpy(in, data.data() + i, 8);
    DES_ecb_encrypt(&in, &res, &ks, encrypt ? DES_ENCRYPT : DES_DECRYPT);
    memcpy(&out[i], res, 8);
  }
  return out;
}

// The 8-byte fold becomes 16 hex characters. The first 8 are encrypted as text, the result is
// XORed with the last 8 and encrypted again, and the first 8 hex characters of that are the MAC.
// It is therefore text that carries only 4 bytes of the cipher block. An empty message is valid
// and folds to sixteen "0" characters.
std::string ExpectedMac(const std::string& macKey, const std::string& msg) {
  std::string fold(8, '\0');
  for (size_t i = 0; i < msg.size(); ++i) fold[i % 8] = (char)(fold[i % 8] ^ msg[i]);
  std::string h = testkit::Hex(fold);
  std::string r = Tdes(macKey, h.substr(0, 8), true);
  for (int i = 0; i < 8; ++i) r[i] = (char)(r[i] ^ h[8 + i]);
  r = Tdes(macKey, r, true);
  return testkit::Hex(r).substr(0, 8);
}

std::string SealedHex(const std::string& clearKey, const std::string& underKey) {
  return testkit::Hex(Tdes(underKey, clearKey, true));
}

// An existing key keeps its place in the file and a new one goes to the end. A null value for an
// unknown key changes nothing. The return right after erase matters, because erase invalidates the
// loop's iterator.
void Cfg::Set(const std::string& key, const char* value) {
  for (auto it = items.begin(); it != items.end(); ++it) {
    if (it->first != key) continue;
    if (value)
      it->second = value;
    else
      items.erase(it);
    return;
  }
  if (value) items.emplace_back(key, value);
}

std::string Cfg::Text() const {
  std::string s = "[TERMINF]\r\n";
  for (const auto& kv : items) s += kv.first + "=" + kv.second + "\r\n";
  s += "[IDC_SENDWAY]\r\nSENDWAYFLG=0\r\n";
  return s;
}

// The first 29 items are those of kRequiredKeys; the last four are extras. PIN_KEY and MAC_KEY are
// sealed under kMasterKey, so they open only with a key.ini that holds the same master key, as
// DefaultKeyIni does.
Cfg DefaultCfg() {
  Cfg c;
  c.items = {{"PIN_COM", "1"},          {"PIN_TYPE", "0"},
             {"MK_INDEX", "1"},         {"PIN_INDEX", "1"},
             {"MAC_INDEX", "2"},        {"PRT_DEV", "LPT1"},
             {"HOST_IP", "127.0.0.1"},  {"HOST_PORT", "6000"},
             {"TERM_ID", kTermId},      {"MCHT_NAME", "测试药房"},
             {"MCHT_ID", "898440100000001"}, {"PRINT_TITLE", "购物凭单"},
             {"BATCH_NO", "000001"},    {"TRANS", "000017"},
             {"RPT_TRAN", "000016"},    {"PAPER", "1"},
             {"TPDU", "6000030000"},    {"TRACK2", "0000000000000000000"},
             {"CARD_PWD", "000000"},    {"TIME_OUT", "60"},
             {"MAX_RVS", "3"},          {"CUR_RVS", "0"},
             {"RSP_LINE", "1"},         {"APP_TITLE", "收银台"},
             {"WORK_DIR", "C:\\kivo"},  {"LOGIN_DATE", "20240301"},
             {"SETTLE_DATE", "20240301"}, {"PIN_KEY", SealedHex(kPinKey)},
             {"MAC_KEY", SealedHex(kMacKey)}, {"NEED_PASSWD_DLG", "0"},
             {"LOG_LEVEL", "DEBUG"},    {"LOG_FILE_NAME", "ks"},
             {"DUMP_FILE_NAME", "ksdump"}};
  return c;
}

// An empty entry leaves its section heading in place without a line for the terminal, so a test
// can present a missing key instead of an empty value.
std::string KeyIni(const std::string& masterEntry, const std::string& trackEntry, const char* termId) {
  std::string s = "[MASTER_KEY]\r\n";
  if (!masterEntry.empty()) s += std::string(termId) + "=" + masterEntry + "\r\n";
  s += "[TRK_PROTECT_KEY]\r\n";
  if (!trackEntry.empty()) s += std::string(termId) + "=" + trackEntry + "\r\n";
  return s;
}

std::string DefaultKeyIni() {
  return KeyIni(SealedHex(kMasterKey, kStoreKey), SealedHex(kTrackKey, kStoreKey));
}

bool InstallStoreKey(const std::string& hex) { return WriteInstallSecret(kSecretKeyStoreKey, hex.c_str()) == SECRET_OK; }

void RemoveStoreKey() { DeleteInstallSecret(kSecretKeyStoreKey); }

// Section addresses are offsets from the module handle, so the library must still be loaded.
// VirtualSize is used because zero-initialised globals take up memory but no bytes in the file.
std::string ModuleGlobals(HMODULE module) {
  const unsigned char* base = (const unsigned char*)module;
  const IMAGE_DOS_HEADER* dos = (const IMAGE_DOS_HEADER*)base;
  const IMAGE_NT_HEADERS* nt = (const IMAGE_NT_HEADERS*)(base + dos->e_lfanew);
  const IMAGE_SECTION_HEADER* sec = IMAGE_FIRST_SECTION(nt);
  std::string bytes;
  for (unsigned i = 0; i < nt->FileHeader.NumberOfSections; ++i) {
    if (!(sec[i].Characteristics & IMAGE_SCN_MEM_WRITE)) continue;
    bytes.append((const char*)base + sec[i].VirtualAddress, sec[i].Misc.VirtualSize);
  }
  return bytes;
}

// Gives an empty string when there is no log, so a test that looks for the absence of a text
// should first find a line it expects.
std::string LogText(const std::string& dir) {
  std::string all;
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((dir + "log\\*.txt").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return all;
  do {
    all += testkit::ReadFile(dir + "log\\" + fd.cFileName);
  } while (FindNextFileA(h, &fd));
  FindClose(h);
  return all;
}

void KeyshieldTest::SetUp() {
  ASSERT_TRUE(InstallStoreKey(testkit::Hex(kStoreKey)));
  dir_ = testkit::ScratchDir();
  cfgPath_ = dir_ + "setbench.ini";
}

void KeyshieldTest::TearDown() {
  Unload();
  RemoveStoreKey();
}

void KeyshieldTest::Prepare(const char* keyIni, const char* cfg) {
  ASSERT_TRUE(CopyFileA(ProgramDll().c_str(), (dir_ + "keyshield.dll").c_str(), FALSE)) << ProgramDll();
  CreateDirectoryA((dir_ + "log").c_str(), nullptr);
  CopyImages(dir_);
  if (keyIni) {
    ASSERT_TRUE(testkit::WriteFile(dir_ + "key.ini", keyIni));
  }
  if (cfg) {
    ASSERT_TRUE(testkit::WriteFile(cfgPath_, cfg));
  }
}

// A missing export leaves its pointer null without failing the load; LoadedKeyshield is what
// insists on all eight. Unload does not clear the pointers, so they must not be called until the
// next Load.
HMODULE KeyshieldTest::Load() {
  lib_ = LoadLibraryA((dir_ + "keyshield.dll").c_str());
  if (!lib_) return nullptr;
  getPinData_ = (GetPinDataFn)(void*)GetProcAddress(lib_, "GetPinData");
  writeWkey_ = (WriteWkeyFn)(void*)GetProcAddress(lib_, "WriteWkey");
  softCalMac_ = (SoftCalMacFn)(void*)GetProcAddress(lib_, "SoftCalMac");
  showAmt_ = (ShowAmtFn)(void*)GetProcAddress(lib_, "ShowAmt");
  encryptTrk2_ = (EncryptTrk2Fn)(void*)GetProcAddress(lib_, "EncryptTrk2");
  encryptTrk2Key_ = (EncryptTrk2KeyFn)(void*)GetProcAddress(lib_, "EncryptTrk2Key");
  getRandomCode_ = (GetRandomCodeFn)(void*)GetProcAddress(lib_, "GetRandomCode");
  getPinDataAuto_ = (GetPinDataAutoFn)(void*)GetProcAddress(lib_, "GetPinDataAuto");
  return lib_;
}

// Clearing lib_ lets TearDown call this again after a test has already unloaded the library.
void KeyshieldTest::Unload() {
  if (lib_) FreeLibrary(lib_);
  lib_ = nullptr;
}

std::string KeyshieldTest::WriteCfg(const std::string& name, const Cfg& cfg) {
  std::string path = dir_ + name;
  EXPECT_TRUE(testkit::WriteFile(path, cfg.Text()));
  return path;
}

void LoadedKeyshield::SetUp() {
  KeyshieldTest::SetUp();
  // A failed ASSERT returns only from the function it stands in. Without this check the set-up
  // would go on with no store key or scratch folder.
  if (HasFatalFailure()) return;
  Prepare(DefaultKeyIni().c_str(), DefaultCfg().Text().c_str());
  if (HasFatalFailure()) return;
  ASSERT_NE(Load(), nullptr) << "keyshield.dll did not load: " << GetLastError();
  ASSERT_TRUE(getPinData_ && writeWkey_ && softCalMac_ && showAmt_ && encryptTrk2_ && encryptTrk2Key_ &&
              getRandomCode_ && getPinDataAuto_);
}

}  // namespace kskit
