// Engine codec test fixtures: fake keyshield entry points, a standard terminal and trade, and a
// frame composer that writes expected frames from readable field lists, apart from the codec.
#pragma once
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "EngineGlobals.h"

namespace dctest {

// Hex text <-> bytes.
std::string FromHex(const std::string& hex);
std::string Hex(const std::string& bytes);
std::string HexOf(const std::string& text);  // the hex of a text's bytes

// The fake MAC: the first 4 bytes of the XOR fold as 8 upper-case hex characters.
std::string FakeMac(const std::string& input);
// What the fake EncryptTrk2 returns for a track: the track and 'F' fill packed (48 digits).
std::string FakeTrack(const std::string& track);
// What the fake EncryptTrk2Key returns: bytes 0xA0 to 0xAF.
std::string FakeTrackKey();

struct FakeLibs {
  int macResult = 0;      // SoftCalMac's result
  int macCalls = 0;
  int trackResult = 0;    // EncryptTrk2's result
  std::string lastMacInput;
};
extern FakeLibs gFake;
// Points gsLibs at the fakes (and resets gFake).
void InstallFakes();

// One field of an expected frame: its number and its encoded bytes (prefix included) as hex.
using Field = std::pair<int, std::string>;
// The frame from the length bytes on: TPDU, header 6021 + zeros, message type, the bitmap of
// the listed fields and their bytes in the given order. With withMac the fake MAC of everything
// from the message type on follows as field 64 (its bit set).
std::string Compose(const std::string& tpduHex, const std::string& mtiHex, const std::vector<Field>& fields,
                    bool withMac);

// A standard terminal (gsTerm) and an empty trade of the given internal type (gsInData).
void StandardTerminal();
void StartTrade(int type);
void SetText(char* field, size_t width, const std::string& value);
#define SET_TEXT(member, value) ::dctest::SetText(member, sizeof(member), value)

// A field of dynData as text of its full width (zero bytes kept).
std::string Member(const char* p, size_t width);
#define DYN(member) ::dctest::Member(dynData.member, sizeof(dynData.member))

// Builds the current trade with its template; the frame as bytes, or empty with rc set.
std::string Build(int* rc);
// Parses bytes as a reply.
int Parse(const std::string& reply);

// A scratch folder with setbench.ini, made the path table's gsPOSINI.
std::string UseSettings(const std::string& iniText);

}  // namespace dctest
