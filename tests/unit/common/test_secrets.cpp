// Installation secrets in the registry: round trip through DPAPI, fail-closed reads (missing,
// not decryptable, malformed), the writer's format checks, and the kivosecret command.
#include <gtest/gtest.h>
#include <windows.h>
#include <wincrypt.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "Secrets.h"
#include "testkit.h"

namespace {

// The raw helpers go straight to the registry, so this path must stay the one the secrets code
// uses. Otherwise PutRaw would plant values that ReadInstallSecret never sees.
const char kRegPath[] = "SOFTWARE\\Velmora\\KIVO";
// DeleteAll() clears just these names. A further secret has to be added here, or its value would
// outlast the tests.
const char* const kAll[] = {kSecretOperKey, kSecretKeyStoreKey, kSecretInitialOperPassword};

// Results are ignored, since a value that is not there is the usual case and gives SECRET_MISSING.
void DeleteAll() {
  for (const char* n : kAll) DeleteInstallSecret(n);
}

// Stores bytes as the value, bypassing the writer's checks.
void PutRaw(const char* name, DWORD type, const void* data, DWORD size) {
  HKEY key;
  // Opens the key or creates it, so a test can plant a value even after the key was deleted.
  // Writing under HKEY_LOCAL_MACHINE needs sufficient rights.
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kRegPath, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExA(key, name, 0, type, (const BYTE*)data, size), ERROR_SUCCESS);
  RegCloseKey(key);
}

// Encrypts any text, well-formed or not, for the whole machine. The reader can then decrypt it and
// gets as far as its format check.
void PutProtected(const char* name, const std::string& clear) {
  DATA_BLOB in = {(DWORD)clear.size(), (BYTE*)clear.data()};
  DATA_BLOB out = {0, nullptr};
  ASSERT_TRUE(CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_LOCAL_MACHINE, &out));
  PutRaw(name, REG_BINARY, out.pbData, out.cbData);
  // CryptProtectData allocates the output, and the caller must release it with LocalFree.
  LocalFree(out.pbData);
}

// Returns the stored bytes without decrypting them, or an empty string if the key or value cannot
// be read or the value exceeds the buffer.
std::string GetRaw(const char* name, DWORD* type) {
  HKEY key;
  std::string bytes;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kRegPath, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return bytes;
  BYTE buf[8192];
  DWORD size = sizeof buf;
  if (RegQueryValueExA(key, name, nullptr, type, buf, &size) == ERROR_SUCCESS) bytes.assign((char*)buf, size);
  RegCloseKey(key);
  return bytes;
}

std::string Unprotect(const std::string& blob) {
  DATA_BLOB in = {(DWORD)blob.size(), (BYTE*)blob.data()};
  DATA_BLOB out = {0, nullptr};
  // The marker keeps a failed decryption apart from an empty clear text.
  if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, 0, &out)) return "<none>";
  std::string clear((char*)out.pbData, out.cbData);
  LocalFree(out.pbData);
  return clear;
}

// The registry outlives the process, so the values are deleted before each test as well as after
// it: an interrupted run may have left some behind.
class Secrets : public ::testing::Test {
 protected:
  void SetUp() override { DeleteAll(); }
  void TearDown() override { DeleteAll(); }
};

struct Good {
  const char* name;
  const char* value;
};
// The accepted formats: sixteen hex digits in either case, thirty-two hex digits, and a password
// of up to sixteen decimal digits. The lower-case key must come back in lower case.
const Good kGood[] = {
    {kSecretOperKey, "0123456789ABCDEF"},
    {kSecretOperKey, "0123456789abcdef"},
    {kSecretKeyStoreKey, "00112233445566778899AABBCCDDEEFF"},
    {kSecretInitialOperPassword, "1234"},
    {kSecretInitialOperPassword, "0000000000000000"},
};

TEST_F(Secrets, RoundTripStoresOnlyProtectedBytesWithoutTerminator) {
  for (const Good& g : kGood) {
    SCOPED_TRACE(std::string(g.name) + "=" + g.value);
    ASSERT_EQ(WriteInstallSecret(g.name, g.value), SECRET_OK);
    char out[SECRET_BUF];
    ASSERT_EQ(ReadInstallSecret(g.name, out, sizeof out), SECRET_OK);
    EXPECT_STREQ(out, g.value);

    DWORD type = 0;
    std::string raw = GetRaw(g.name, &type);
    EXPECT_EQ(type, (DWORD)REG_BINARY);
    // The clear text must not appear anywhere in the stored bytes.
    EXPECT_EQ(raw.find(g.value), std::string::npos);
    EXPECT_EQ(Unprotect(raw), std::string(g.value));  // exactly the text: no terminator
  }
}

TEST_F(Secrets, WriterRefusesMalformedValuesAndStoresNothing) {
  // Each format is missed by length or by character: one digit too few or too many, a G, a letter
  // or blank in the password, an empty text. The key store key is also tried at half its length.
  const Good bad[] = {
      {kSecretOperKey, "0123456789ABCDE"},     {kSecretOperKey, "0123456789ABCDEF0"},
      {kSecretOperKey, "0123456789ABCDEG"},    {kSecretOperKey, ""},
      {kSecretKeyStoreKey, "0123456789ABCDEF"}, {kSecretKeyStoreKey, "00112233445566778899AABBCCDDEEFF0"},
      {kSecretInitialOperPassword, ""},        {kSecretInitialOperPassword, "12a4"},
      {kSecretInitialOperPassword, " 1234"},   {kSecretInitialOperPassword, "12345678901234567"},
  };
  for (const Good& b : bad) {
    SCOPED_TRACE(std::string(b.name) + "=[" + b.value + "]");
    EXPECT_EQ(WriteInstallSecret(b.name, b.value), SECRET_MALFORMED);
    char out[SECRET_BUF];
    // Missing, not malformed: the value was refused before anything was stored.
    EXPECT_EQ(ReadInstallSecret(b.name, out, sizeof out), SECRET_MISSING);
  }
  // A name outside the known set or a null value is an error of the caller and has its own code,
  // apart from a malformed value.
  EXPECT_EQ(WriteInstallSecret("OtherKey", "0123456789ABCDEF"), SECRET_BAD_ARGUMENT);
  EXPECT_EQ(WriteInstallSecret(kSecretOperKey, nullptr), SECRET_BAD_ARGUMENT);
}

TEST_F(Secrets, MissingValueOrKeyFailsClosedWithZeroedOutput) {
  char out[SECRET_BUF];
  // Filled with 'x' so that the comparison over the full length shows every byte was zeroed, not
  // just the first.
  memset(out, 'x', sizeof out);
  EXPECT_EQ(ReadInstallSecret(kSecretOperKey, out, sizeof out), SECRET_MISSING);
  EXPECT_EQ(std::string(out, sizeof out), std::string(sizeof out, '\0'));

  // Goes on from a missing value to a missing key. Reading and deleting must both report that as
  // SECRET_MISSING.
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, kRegPath);
  EXPECT_EQ(ReadInstallSecret(kSecretKeyStoreKey, out, sizeof out), SECRET_MISSING);
  EXPECT_EQ(DeleteInstallSecret(kSecretKeyStoreKey), SECRET_MISSING);
}

TEST_F(Secrets, UndecryptableOrWrongTypeIsUnreadable) {
  const unsigned char junk[] = {0x01, 0x00, 0x00, 0x00, 0xD0, 0x8C, 0x9D, 0xDF, 0x01, 0x15, 0xD1, 0x11,
                                0x8C, 0x7A, 0x00, 0xC0, 0x4F, 0xC2, 0x97, 0xEB, 0x55, 0x66, 0x77, 0x88};
  // Right type, but bytes that DPAPI cannot decrypt, so this gets past a type check and fails in
  // the decryption.
  PutRaw(kSecretOperKey, REG_BINARY, junk, sizeof junk);
  char out[SECRET_BUF];
  memset(out, 'x', sizeof out);
  EXPECT_EQ(ReadInstallSecret(kSecretOperKey, out, sizeof out), SECRET_UNREADABLE);
  EXPECT_EQ(out[0], '\0');

  // The clear text as a string value: never taken, even though it is well-formed.
  PutRaw(kSecretKeyStoreKey, REG_SZ, "00112233445566778899AABBCCDDEEFF", 33);
  EXPECT_EQ(ReadInstallSecret(kSecretKeyStoreKey, out, sizeof out), SECRET_UNREADABLE);
  // A binary value of no bytes exists but cannot be decrypted, so it is unreadable, not missing.
  PutRaw(kSecretInitialOperPassword, REG_BINARY, "", 0);
  EXPECT_EQ(ReadInstallSecret(kSecretInitialOperPassword, out, sizeof out), SECRET_UNREADABLE);
}

TEST_F(Secrets, DecryptedTextOfTheWrongFormatIsMalformed) {
  struct Case {
    const char* name;
    std::string clear;
  };
  const Case cases[] = {
      {kSecretOperKey, std::string("0123456789ABCDEF\0", 17)},  // with a terminator
      {kSecretOperKey, "0123456789ABCDEZ"},
      {kSecretKeyStoreKey, "0123456789ABCDEF"},
      {kSecretInitialOperPassword, "12 34"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PutProtected(c.name, c.clear);
    char out[SECRET_BUF];
    memset(out, 'x', sizeof out);
    EXPECT_EQ(ReadInstallSecret(c.name, out, sizeof out), SECRET_MALFORMED);
    // The decrypted text must not be left in the caller's buffer when its format is refused.
    EXPECT_EQ(out[0], '\0');
  }
}

TEST_F(Secrets, ReaderRefusesSmallBufferAndUnknownName) {
  ASSERT_EQ(WriteInstallSecret(kSecretOperKey, "0123456789ABCDEF"), SECRET_OK);
  // One byte too small for sixteen digits and a terminator. The reader must refuse and zero the
  // buffer, not return a cut key.
  char out[16];
  memset(out, 'x', sizeof out);
  EXPECT_EQ(ReadInstallSecret(kSecretOperKey, out, sizeof out), SECRET_BAD_ARGUMENT);
  EXPECT_EQ(std::string(out, sizeof out), std::string(sizeof out, '\0'));
  char big[SECRET_BUF];
  // Names are matched by exact case. The registry itself ignores case, so without a check of its
  // own the reader would find the value just stored.
  EXPECT_EQ(ReadInstallSecret("operkey", big, sizeof big), SECRET_BAD_ARGUMENT);
  EXPECT_EQ(ReadInstallSecret(kSecretOperKey, big, sizeof big), SECRET_OK);
}

// Runs kivosecret.exe from the program directory with the given input; the exit code, or -1.
int RunTool(const std::string& args, const std::string& input, std::string* output) {
  const char* dir = getenv("KIVO_PROGRAM_DIR");
  if (!dir) return -1;
  std::string exe = "Z:";
  // The variable holds a path without a drive, with forward slashes: /a/b becomes
  // Z:\a\b\kivosecret.exe.
  for (const char* p = dir; *p; ++p) exe += (*p == '/') ? '\\' : *p;
  exe += "\\kivosecret.exe";
  std::string cmd = "\"" + exe + "\" " + args;

  // TRUE makes all four pipe handles inheritable, which the child needs for its own two ends.
  SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
  HANDLE inR, inW, outR, outW;
  if (!CreatePipe(&inR, &inW, &sa, 0)) return -1;
  if (!CreatePipe(&outR, &outW, &sa, 0)) return -1;
  // Our two ends must not be inherited. If the child held a copy of inW, closing ours would not
  // end its standard input and it could wait forever.
  SetHandleInformation(inW, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(outR, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOA si;
  ZeroMemory(&si, sizeof si);
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = inR;
  si.hStdOutput = outW;
  si.hStdError = outW;
  PROCESS_INFORMATION pi;
  // CreateProcessA takes the command line as a writable buffer, so it gets a copy of its own.
  std::string line = cmd;
  BOOL ok = CreateProcessA(exe.c_str(), &line[0], nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr,
                           &si, &pi);
  // The child has its copies by now. If we kept outW open, the read loop below would never see the
  // end of the output.
  CloseHandle(inR);
  CloseHandle(outW);
  if (!ok) {
    CloseHandle(inW);
    CloseHandle(outR);
    return -1;
  }
  DWORD n = 0;
  // The input is written whole before any output is read, so keep it short enough for the pipe.
  // Closing inW then tells the child that the input has ended.
  if (!input.empty()) WriteFile(inW, input.data(), (DWORD)input.size(), &n, nullptr);
  CloseHandle(inW);
  char buf[4096];
  output->clear();
  while (ReadFile(outR, buf, sizeof buf, &n, nullptr) && n > 0) output->append(buf, n);
  CloseHandle(outR);
  // The output was read to its end before this wait, so a full pipe cannot hold the child up.
  // After 60 seconds without an exit the code stays -1, like a failed start.
  DWORD code = (DWORD)-1;
  if (WaitForSingleObject(pi.hProcess, 60000) == WAIT_OBJECT_0) GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return (int)code;
}

TEST_F(Secrets, CommandWritesFromStandardInputAndNeverPrintsTheValue) {
  std::string out;
  // "-" takes the value from standard input. The CR and LF must be dropped, as eighteen characters
  // would be refused as malformed.
  ASSERT_EQ(RunTool("set OperKey -", "89ABCDEF01234567\r\n", &out), 0) << out;
  EXPECT_EQ(out.find("89ABCDEF01234567"), std::string::npos);
  char value[SECRET_BUF];
  ASSERT_EQ(ReadInstallSecret(kSecretOperKey, value, sizeof value), SECRET_OK);
  EXPECT_STREQ(value, "89ABCDEF01234567");

  // RunTool empties out on each run, so the search below sees the output of this command alone.
  EXPECT_EQ(RunTool("check OperKey", "", &out), 0);
  EXPECT_NE(out.find("present and well-formed"), std::string::npos) << out;
  EXPECT_EQ(out.find("89ABCDEF01234567"), std::string::npos);

  // The value may also be given on the command line in place of "-".
  EXPECT_EQ(RunTool("set InitialOperPassword 4321", "", &out), 0) << out;
  ASSERT_EQ(ReadInstallSecret(kSecretInitialOperPassword, value, sizeof value), SECRET_OK);
  EXPECT_STREQ(value, "4321");
}

TEST_F(Secrets, CommandReportsEachStateByExitCode) {
  std::string out;
  // The exit codes checked here are 0 for success, 1 for an unknown name or command, 2 for
  // missing, 3 for unreadable and 4 for malformed.
  EXPECT_EQ(RunTool("check KeyStoreKey", "", &out), 2);
  EXPECT_NE(out.find("missing"), std::string::npos) << out;
  EXPECT_EQ(RunTool("set KeyStoreKey 0011", "", &out), 4);
  // Still missing, so the refused set left nothing behind.
  EXPECT_EQ(RunTool("check KeyStoreKey", "", &out), 2);

  // This text decrypts but is not a key, hence 4. The raw bytes that follow do not decrypt at all,
  // hence 3.
  PutProtected(kSecretKeyStoreKey, "not hex at all");
  EXPECT_EQ(RunTool("check KeyStoreKey", "", &out), 4);
  const unsigned char junk[] = {1, 2, 3, 4, 5, 6, 7, 8};
  PutRaw(kSecretKeyStoreKey, REG_BINARY, junk, sizeof junk);
  EXPECT_EQ(RunTool("check KeyStoreKey", "", &out), 3);

  EXPECT_EQ(RunTool("delete KeyStoreKey", "", &out), 0);
  // The second delete finds nothing and says so, which shows that the first one removed the value.
  EXPECT_EQ(RunTool("delete KeyStoreKey", "", &out), 2);
  EXPECT_EQ(RunTool("set Unknown 1", "", &out), 1);
  EXPECT_EQ(RunTool("remove OperKey", "", &out), 1);
}

}  // namespace
