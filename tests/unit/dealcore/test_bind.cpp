// The library binding: stand-in libraries in a scratch folder, each lacking one entry point,
// give the documented codes; a complete pair binds every pointer and one release frees both.
#include <windows.h>

#include "EngineLibs.h"
#include "Paths.h"
#include "dctest.h"
#include "testkit.h"

namespace {

std::string StubPath(const std::string& variant) {
  std::string w = "Z:";
  for (const char* p = DEALCORE_STUB_DIR; *p; ++p) w += (*p == '/') ? '\\' : *p;
  return w + "\\stub_" + variant + ".dll";
}

class Binding : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = testkit::ScratchDir(); }
  void TearDown() override {
    myfreedll();
    gsPinpadDllPath[0] = gsPrintDllPath[0] = '\0';
  }
  // Copies the variants in as keyshield.dll and tallyroll.dll (empty: no file) and binds.
  int Bind(const std::string& pinpad, const std::string& printer) {
    myfreedll();
    std::string ks = dir_ + "keyshield.dll", tr = dir_ + "tallyroll.dll";
    DeleteFileA(ks.c_str());
    DeleteFileA(tr.c_str());
    if (!pinpad.empty()) {
      EXPECT_TRUE(CopyFileA(StubPath(pinpad).c_str(), ks.c_str(), FALSE)) << StubPath(pinpad);
    }
    if (!printer.empty()) {
      EXPECT_TRUE(CopyFileA(StubPath(printer).c_str(), tr.c_str(), FALSE)) << StubPath(printer);
    }
    snprintf(gsPinpadDllPath, sizeof gsPinpadDllPath, "%s", ks.c_str());
    snprintf(gsPrintDllPath, sizeof gsPrintDllPath, "%s", tr.c_str());
    return myloaddll();
  }
  std::string dir_;
};

TEST_F(Binding, EachMissingPieceHasItsCode) {
  struct Case {
    const char* pinpad;
    const char* printer;
    int rc;
  } cases[] = {
      {"", "full", BIND_NO_PINPAD},
      {"full", "", BIND_NO_PRINTER},
      {"GetPinData", "full", BIND_NO_GETPINDATA},
      {"GetPinDataAuto", "full", BIND_NO_GETPINDATA},
      {"WriteWkey", "full", BIND_NO_WRITEWKEY},
      {"SoftCalMac", "full", BIND_NO_SOFTCALMAC},
      {"ShowAmt", "full", BIND_NO_SHOWAMT},
      {"full", "PrintReceipt", BIND_NO_PRINTRECEIPT},
      {"EncryptTrk2", "full", BIND_NO_ENCRYPTTRK2},
      {"EncryptTrk2Key", "full", BIND_NO_ENCRYPTTRK2KEY},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pinpad) + " / " + c.printer);
    EXPECT_EQ(Bind(c.pinpad, c.printer), c.rc);
  }
  // The order decides: a pinpad library missing two entry points reports the earlier one.
  EXPECT_EQ(Bind("SoftCalMac", "PrintReceipt"), BIND_NO_SOFTCALMAC);
}

TEST_F(Binding, CompletePairBindsEverythingAndOneReleaseFreesIt) {
  ASSERT_EQ(Bind("full", "full"), BIND_OK);
  EXPECT_TRUE(gsLibs.GetPinData && gsLibs.GetPinDataAuto && gsLibs.WriteWkey && gsLibs.SoftCalMac &&
              gsLibs.ShowAmt && gsLibs.PrintReceipt && gsLibs.EncryptTrk2 && gsLibs.EncryptTrk2Key);
  unsigned char mac[8];
  unsigned char msg[10] = {0};
  EXPECT_EQ(gsLibs.SoftCalMac(10, msg, mac, 1), 0);
  EXPECT_EQ(std::string((char*)mac, 8), "00000000");
  // Binding again (the engine does so on every pass) and releasing once leaves nothing loaded.
  ASSERT_EQ(myloaddll(), BIND_OK);
  myfreedll();
  EXPECT_EQ(GetModuleHandleA((dir_ + "keyshield.dll").c_str()), nullptr);
  EXPECT_EQ(GetModuleHandleA((dir_ + "tallyroll.dll").c_str()), nullptr);
  EXPECT_EQ(gsLibs.SoftCalMac, nullptr);
  EXPECT_EQ(gsLibs.PrintReceipt, nullptr);
  // A failed binding keeps what it loaded until the release, which frees it.
  EXPECT_EQ(Bind("full", "PrintReceipt"), BIND_NO_PRINTRECEIPT);
  EXPECT_NE(GetModuleHandleA((dir_ + "keyshield.dll").c_str()), nullptr);
  myfreedll();
  EXPECT_EQ(GetModuleHandleA((dir_ + "keyshield.dll").c_str()), nullptr);
  EXPECT_EQ(GetModuleHandleA((dir_ + "tallyroll.dll").c_str()), nullptr);
}

}  // namespace
