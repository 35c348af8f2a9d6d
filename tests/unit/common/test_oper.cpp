// Operator password blocks and the check against oper.ini, with the expected blocks computed
// independently through libcrypto; the key comes from the installation secrets.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <gtest/gtest.h>
#include <openssl/des.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "OperFile.h"
#include "Paths.h"
#include "Secrets.h"
#include "testkit.h"

namespace {

// Sixteen hex digits, so eight key bytes. The fixture stores this text as the install secret and
// Expected() packs the same text, so both sides encrypt under one key.
const char kKey[] = "1F2E3D4C5B6A7988";

// Strips blanks only, not tabs. The early return matters for an all-blank text: substr(npos) would
// throw.
std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// The block rule, written out again over libcrypto.
std::string Expected(const std::string& number, const std::string& password) {
  // Sixteen F's are enough fill even when both texts are empty, and substr cuts whatever runs
  // over. "1001" and "1234" give 10011234FFFFFFFF; "12345678" and "123456789" lose the final 9.
  std::string text = (Trim(number) + Trim(password) + "FFFFFFFFFFFFFFFF").substr(0, 16);
  unsigned char key[8], data[8], out[8];
  for (int i = 0; i < 8; ++i) {
    // Two digits make one byte, so the pair "10" becomes 0x10. stoi throws on a pair that starts
    // with a non-hex character, so callers must pass hex digits only.
    key[i] = (unsigned char)std::stoi(std::string(kKey + 2 * i, 2), nullptr, 16);
    data[i] = (unsigned char)std::stoi(text.substr(2 * i, 2), nullptr, 16);
  }
  DES_key_schedule ks;
  // The unchecked call takes any eight bytes. DES_set_key_checked would turn this key down for
  // parity: 2E has four set bits, and DES wants an odd number in each byte.
  DES_set_key_unchecked((const_DES_cblock*)key, &ks);
  DES_ecb_encrypt((const_DES_cblock*)data, (DES_cblock*)out, &ks, DES_ENCRYPT);
  // The length is given because the encrypted bytes may include a zero, which would end a C string
  // early.
  return testkit::Hex(std::string((char*)out, 8));
}

// Uses EXPECT, not ASSERT, because a gtest ASSERT cannot be used in a function that returns a
// value. A failure is recorded and the test goes on with whatever is in the buffer.
std::string Block(const char* number, const char* password) {
  char out[OPER_BLOCK_BUF];
  EXPECT_EQ(MakeOperBlock(number, password, out, sizeof out), OPER_ACCEPTED) << number << "/" << password;
  return out;
}

class OperFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The key must be stored before a test calls the check. A fatal failure here also keeps the
    // test body from running.
    ASSERT_EQ(WriteInstallSecret(kSecretOperKey, kKey), SECRET_OK);
    dir_ = testkit::ScratchDir();
    // Log everything, so the test can show that no password or block reaches the log.
    snprintf(gsPOSINI, sizeof gsPOSINI, "%s", (dir_ + "setbench.ini").c_str());
    testkit::WriteFile(gsPOSINI, testkit::Lines({"[TERMINF]", "LOG_LEVEL=DEBUG", "LOG_FILE_NAME=oper",
                                                 "DUMP_FILE_NAME=dump"}));
    // LogText() looks in this folder, so it has to exist before the first call that may log.
    CreateDirectoryA((dir_ + "log").c_str(), nullptr);
    ini_ = dir_ + "oper.ini";
  }
  // The result of the delete is ignored because two tests have already removed the key themselves.
  // gsPOSINI is a global and is emptied so that later tests do not use this scratch folder.
  void TearDown() override {
    DeleteInstallSecret(kSecretOperKey);
    gsPOSINI[0] = '\0';
  }
  // A failed ASSERT returns only from this helper; the calling test carries on.
  void WriteOperIni(std::initializer_list<const char*> lines) { ASSERT_TRUE(testkit::WriteFile(ini_, testkit::Lines(lines))); }
  int Check(const char* section, const char* number, const char* password) {
    return CheckOperPassword(ini_.c_str(), section, number, password);
  }
  // Joins every .txt file in the log folder, so the exact log file name does not matter. Returns
  // an empty text when there is none.
  std::string LogText() {
    std::string all;
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((dir_ + "log\\*.txt").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return all;
    // FindFirstFileA has already delivered the first entry, hence do-while: a plain while would
    // skip it.
    do all += testkit::ReadFile(dir_ + "log\\" + fd.cFileName);
    while (FindNextFileA(h, &fd));
    FindClose(h);
    return all;
  }

  std::string dir_, ini_;
};

TEST_F(OperFile, BlockIsDesOfNumberPasswordAndFillInUpperCase) {
  // The edges of the fill: "7" with no password is followed by fifteen F's, and a sixteen-digit
  // number leaves no room for the password, so the 9 drops out.
  const char* const cases[][2] = {
      {"1001", "1234"}, {"00", "888888"}, {"12345678", "87654321"}, {"7", ""}, {"", "1"}, {"0000000000000000", "9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c[0]) + "/" + c[1]);
    std::string b = Block(c[0], c[1]);
    EXPECT_EQ(b, Expected(c[0], c[1]));
    EXPECT_EQ(b.size(), 16u);
  }
}

TEST_F(OperFile, OnlyTheFirstSixteenCharactersAndTrimmedTextsCount) {
  // An 8-digit number with a 9-digit password: the ninth digit falls outside the block.
  EXPECT_EQ(Block("12345678", "123456789"), Block("12345678", "12345678"));
  // The eighth password digit is the last one that counts: the packed texts end in 7F and 78.
  EXPECT_NE(Block("12345678", "1234567"), Block("12345678", "12345678"));
  EXPECT_EQ(Block(" 1001", "1234"), Block("1001", "1234"));
  EXPECT_EQ(Block("1001  ", " 1234 "), Block("1001", "1234"));
}

TEST_F(OperFile, CheckTellsAcceptedWrongPasswordAndNotFound) {
  std::string op = "1001=" + Expected("1001", "1234");
  std::string sup = "00=" + Expected("00", "888888");
  std::string longPwd = "12345678=" + Expected("12345678", "12345678");
  WriteOperIni({"[OPER]", op.c_str(), longPwd.c_str(), "[MANAGEOPER]", sup.c_str(), "[APP]", "giRunMode=1"});

  EXPECT_EQ(Check(kOperSection, "1001", "1234"), OPER_ACCEPTED);
  EXPECT_EQ(Check(kOperSection, "1001", " 1234 "), OPER_ACCEPTED);
  EXPECT_EQ(Check(kOperSection, "1001", "1235"), OPER_WRONG_PASSWORD);
  // An empty password still makes a block (1001 and twelve F's), so it is refused by comparison
  // like any other wrong one.
  EXPECT_EQ(Check(kOperSection, "1001", ""), OPER_WRONG_PASSWORD);
  EXPECT_EQ(Check(kOperSection, "1002", "1234"), OPER_NOT_FOUND);
  EXPECT_EQ(Check(kOperSection, "12345678", "123456789"), OPER_ACCEPTED);
  EXPECT_EQ(Check(kManageOperSection, "00", "888888"), OPER_ACCEPTED);

  // The number is looked up as typed: a leading blank is not found, though its block matches.
  EXPECT_EQ(Check(kManageOperSection, " 00", "888888"), OPER_NOT_FOUND);
  // An operator is not a supervisor.
  EXPECT_EQ(Check(kManageOperSection, "1001", "1234"), OPER_NOT_FOUND);
  EXPECT_EQ(Check("NOSUCH", "1001", "1234"), OPER_NOT_FOUND);
  // A file that does not exist gives the same answer as a missing section or number.
  EXPECT_EQ(CheckOperPassword((dir_ + "missing.ini").c_str(), kOperSection, "1001", "1234"), OPER_NOT_FOUND);
}

TEST_F(OperFile, NonDigitsNeverMatchThoughTheyWouldPackToTheSameBlock) {
  // 'G' and ' ' pack as 0, so "12G4" would otherwise give the block of "1204".
  std::string op = "1001=" + Expected("1001", "1204");
  // The stored block is the right one for 10A1 and 1234, so the refusal below cannot come from a
  // differing block. The line exists, yet the answer is wrong password, not not-found.
  std::string hexNo = "10A1=" + Expected("10A1", "1234");
  WriteOperIni({"[OPER]", op.c_str(), hexNo.c_str()});
  EXPECT_EQ(Check(kOperSection, "1001", "1204"), OPER_ACCEPTED);
  EXPECT_EQ(Check(kOperSection, "1001", "12G4"), OPER_WRONG_PASSWORD);
  EXPECT_EQ(Check(kOperSection, "1001", "12 4"), OPER_WRONG_PASSWORD);
  EXPECT_EQ(Check(kOperSection, "10A1", "1234"), OPER_WRONG_PASSWORD);

  char out[OPER_BLOCK_BUF];
  // MakeOperBlock has its own code for bad text, where the check reports a wrong password, and it
  // leaves an empty string in the buffer.
  EXPECT_EQ(MakeOperBlock("1001", "12A4", out, sizeof out), OPER_BAD_TEXT);
  EXPECT_STREQ(out, "");
  // One byte short: sixteen digits need a seventeenth for the terminator.
  EXPECT_EQ(MakeOperBlock("1001", "1234", out, 16), OPER_BAD_TEXT);
  // An overlong number is refused outright, not cut to sixteen digits.
  std::string tooLong(300, '1');
  EXPECT_EQ(MakeOperBlock(tooLong.c_str(), "1", out, sizeof out), OPER_BAD_TEXT);
}

TEST_F(OperFile, StoredTextMustMatchExactly) {
  std::string lower = Expected("1001", "1234");
  for (char& c : lower) c = (char)tolower((unsigned char)c);
  std::string l = "1001=" + lower;
  // Seventeen characters whose first sixteen are right, so a comparison by prefix would accept it.
  std::string extra = "1002=" + Expected("1002", "1234") + "0";
  std::string empty = "=" + Expected("", "1234");
  // "1003=" has a number but no block. It must count as a wrong password, not as an unknown
  // number.
  WriteOperIni({"[OPER]", l.c_str(), extra.c_str(), empty.c_str(), "1003="});
  EXPECT_EQ(Check(kOperSection, "1001", "1234"), OPER_WRONG_PASSWORD);
  EXPECT_EQ(Check(kOperSection, "1002", "1234"), OPER_WRONG_PASSWORD);
  EXPECT_EQ(Check(kOperSection, "1003", "1234"), OPER_WRONG_PASSWORD);
  // An empty number would match the line that begins with "=".
  EXPECT_EQ(Check(kOperSection, "", "1234"), OPER_NOT_FOUND);
}

TEST_F(OperFile, MissingOrMalformedKeyRefusesEverything) {
  std::string op = "1001=" + Expected("1001", "1234");
  WriteOperIni({"[OPER]", op.c_str()});
  // Shows that the line is good, so the refusals below are due to the key alone.
  ASSERT_EQ(Check(kOperSection, "1001", "1234"), OPER_ACCEPTED);

  ASSERT_EQ(DeleteInstallSecret(kSecretOperKey), SECRET_OK);
  char out[OPER_BLOCK_BUF];
  memset(out, 'x', sizeof out);
  EXPECT_EQ(MakeOperBlock("1001", "1234", out, sizeof out), OPER_KEY_MISSING);
  // Compares the whole buffer by length, since a string comparison would stop at the first NUL and
  // miss any 'x' left behind.
  EXPECT_EQ(std::string(out, sizeof out), std::string(sizeof out, '\0'));
  EXPECT_EQ(Check(kOperSection, "1001", "1234"), OPER_KEY_MISSING);
  // 1002 is not in the file, yet the missing key is reported: it takes precedence over not-found.
  EXPECT_EQ(Check(kOperSection, "1002", "1234"), OPER_KEY_MISSING);

  // Fifteen digits, then sixteen ending in Z: a malformed key is reported like a missing one. The
  // good key after them works although the stored secret is gone, because it is passed in.
  EXPECT_EQ(MakeOperBlockWithKey("1001", "1234", "1F2E3D4C5B6A798", out, sizeof out), OPER_KEY_MISSING);
  EXPECT_EQ(MakeOperBlockWithKey("1001", "1234", "1F2E3D4C5B6A798Z", out, sizeof out), OPER_KEY_MISSING);
  EXPECT_EQ(MakeOperBlockWithKey("1001", "1234", kKey, out, sizeof out), OPER_ACCEPTED);
  EXPECT_EQ(std::string(out), Expected("1001", "1234"));
}

TEST_F(OperFile, NoPasswordBlockOrKeyReachesTheLog) {
  std::string block = Expected("1001", "246813");
  std::string op = "1001=" + block;
  WriteOperIni({"[OPER]", op.c_str()});
  // The three calls take the accepted, wrong-password and missing-key paths. Their results are
  // ignored; only what they log matters here.
  Check(kOperSection, "1001", "246813");
  Check(kOperSection, "1001", "135792");
  DeleteInstallSecret(kSecretOperKey);
  Check(kOperSection, "1001", "246813");
  std::string log = LogText();
  // Proves that something was logged. Without it, the searches below would also pass on an empty
  // log.
  EXPECT_NE(log.find("OperKey"), std::string::npos) << "the missing key is logged";
  for (const std::string& secret : {std::string("246813"), std::string("135792"), block, std::string(kKey)})
    EXPECT_EQ(log.find(secret), std::string::npos) << secret;
}

}  // namespace
