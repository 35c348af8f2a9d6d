// Engine codec test fixtures. The composer and the fakes are written from the message format,
// not from the codec's code.
#include "dctest.h"

#include <stdio.h>
#include <string.h>
#include <windows.h>

#include "IsoCodec.h"
#include "NoteLog.h"
#include "Paths.h"
#include "testkit.h"

namespace dctest {

// Replaces the key library with predictable functions and composes the frames the codec should
// produce, so a test can compare Build with Compose byte for byte. InstallFakes puts the fakes
// into gsLibs; StandardTerminal and StartTrade then fill the records Build reads. gFake is the
// shared state: a test sets the results the fakes return and reads back what the MAC was computed
// over. Since InstallFakes resets gFake, such results must be set after it.
FakeLibs gFake;

// For literals in tests: digits are not checked, and an odd last digit is dropped.
std::string FromHex(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out += (char)strtol(hex.substr(i, 2).c_str(), nullptr, 16);
  return out;
}

std::string Hex(const std::string& bytes) { return testkit::Hex(bytes); }

std::string HexOf(const std::string& text) { return Hex(text); }

// Byte i is folded into acc[i % 8]. For the text "123456789" the ninth byte meets the first, 0x31
// ^ 0x39 = 0x08, and the result is "08323334".
std::string FakeMac(const std::string& input) {
  unsigned char acc[8] = {0};
  for (size_t i = 0; i < input.size(); ++i) acc[i % 8] ^= (unsigned char)input[i];
  return Hex(std::string((const char*)acc, 4));
}

// The track must not exceed 48 characters, or the fill length wraps around. "62=25" becomes 62D25
// and 43 F, packed into 24 bytes starting 62 D2 5F.
std::string FakeTrack(const std::string& track) {
  std::string t = track + std::string(48 - track.size(), 'F');
  for (char& c : t)
    if (c == '=') c = 'D';
  return FromHex(t);
}

std::string FakeTrackKey() {
  std::string k;
  for (int i = 0; i < 16; ++i) k += (char)(0xA0 + i);
  return k;
}

namespace {

// The bit is set before the input is copied, so the MAC covers a bitmap with field 64 in it, as
// Compose computes it. The output is 8 characters without a closing zero.
int KIVO_STDCALL MacFake(int len, unsigned char* msg, unsigned char* mac, int) {
  ++gFake.macCalls;
  msg[9] |= 0x01;  // keyshield marks field 64 present in the caller's copy
  gFake.lastMacInput.assign((const char*)msg, (size_t)len);
  std::string m = FakeMac(gFake.lastMacInput);
  memcpy(mac, m.data(), 8);
  return gFake.macResult;
}

int KIVO_STDCALL TrackFake(const char* track, unsigned char* out, int len) {
  std::string t = FakeTrack(std::string(track, (size_t)len));
  memcpy(out, t.data(), 24);
  return gFake.trackResult;
}

int KIVO_STDCALL TrackKeyFake(unsigned char* out, const char*) {
  std::string k = FakeTrackKey();
  memcpy(out, k.data(), 16);
  return 0;
}

}  // namespace

void InstallFakes() {
  gFake = FakeLibs();
  // Entry points without a fake become null instead of keeping a binding from an earlier test.
  memset(&gsLibs, 0, sizeof gsLibs);
  gsLibs.SoftCalMac = MacFake;
  gsLibs.EncryptTrk2 = TrackFake;
  gsLibs.EncryptTrk2Key = TrackKeyFake;
}

std::string Compose(const std::string& tpduHex, const std::string& mtiHex, const std::vector<Field>& fields,
                    bool withMac) {
  unsigned char bitmap[8] = {0};
  // Field 1 is the top bit of the first byte. Field 11 gives byte 10 / 8 = 1 and mask 0x80 >> 2 =
  // 0x20.
  auto mark = [&](int n) { bitmap[(n - 1) / 8] |= (unsigned char)(0x80 >> ((n - 1) % 8)); };
  for (const Field& f : fields) mark(f.first);
  if (withMac) mark(64);
  std::string body = FromHex(mtiHex) + std::string((const char*)bitmap, 8);
  for (const Field& f : fields) body += FromHex(f.second);
  if (withMac) body += FakeMac(body);
  std::string msg = FromHex(tpduHex) + FromHex("6021") + std::string(24, '\0') + body;
  std::string len;
  // The length goes high byte first and does not count its own two bytes: 300 bytes give 01 2C.
  len += (char)(msg.size() >> 8);
  len += (char)(msg.size() & 0xFF);
  return len + msg;
}

// A value as wide as the field leaves no closing zero, and a longer one is cut.
void SetText(char* field, size_t width, const std::string& value) {
  memset(field, 0, width);
  memcpy(field, value.data(), value.size() < width ? value.size() : width);
}

void StandardTerminal() {
  memset(&gsTerm, 0, sizeof gsTerm);
  SET_TEXT(gsTerm.tpdu, "6000030000");
  SET_TEXT(gsTerm.ver, "0808");
  SET_TEXT(gsTerm.TerminalNumber, "12345678");
  SET_TEXT(gsTerm.mcht_id, "123456789012345");
  SET_TEXT(gsTerm.sbatchno, "000001");
  SET_TEXT(gsTerm.stan, "000123");
  gsTerm.encrypt_method = 6;
  gsTerm.pin_format = 1;
}

// dynData is not cleared here, so results of an earlier trade stay in it.
void StartTrade(int type) {
  memset(&gsInData, 0, sizeof gsInData);
  memset(&gsOrigRecord, 0, sizeof gsOrigRecord);
  gsInData.tratype = type;
  SET_TEXT(gsInData.amount, "000000012345");
}

std::string Member(const char* p, size_t width) { return std::string(p, width); }

std::string Build(int* rc) {
  static unsigned char out[ISO_OUT_MIN];
  *rc = ISO8583_BuildFrame(IsoTemplateFor(gsInData.tratype), out);
  return *rc > 0 ? std::string((const char*)out, (size_t)*rc) : std::string();
}

int Parse(const std::string& reply) {
  return ISO8583_FreeFrameN((const unsigned char*)reply.data(), (int)reply.size());
}

std::string UseSettings(const std::string& iniText) {
  std::string dir = testkit::ScratchDir();
  CreateDirectoryA((dir + "log").c_str(), nullptr);
  testkit::WriteFile(dir + "setbench.ini", iniText);
  snprintf(gsPOSINI, sizeof gsPOSINI, "%ssetbench.ini", dir.c_str());
  // Without this the log level cached from the previous settings file would stay in force.
  ResetLogLevelCache();
  return dir;
}

}  // namespace dctest
