// Reading, writing and removing the installation secrets. The registry holds only the
// DPAPI-protected bytes; every clear copy made here is wiped before it is released.
#include "Secrets.h"

#include <windows.h>
#include <wincrypt.h>

#include <string.h>

// These names serve both as registry value names and as the keys KindOf matches, so changing one
// cuts the code off from a value already stored under the old name.
const char kSecretOperKey[] = "OperKey";
const char kSecretKeyStoreKey[] = "KeyStoreKey";
const char kSecretInitialOperPassword[] = "InitialOperPassword";

namespace {

const char kRegPath[] = "SOFTWARE\\Velmora\\KIVO";
// A protected blob of a 32-character text is a few hundred bytes; anything far larger is not ours.
const DWORD kMaxBlob = 4096;

enum Kind { KIND_NONE, KIND_HEX16, KIND_HEX32, KIND_DIGITS };

// The match is exact and case-sensitive. A null or unknown name gives KIND_NONE, which the public
// functions turn into SECRET_BAD_ARGUMENT, so no other value under the registry key can be reached
// through them.
Kind KindOf(const char* name) {
  if (!name) return KIND_NONE;
  if (strcmp(name, kSecretOperKey) == 0) return KIND_HEX16;
  if (strcmp(name, kSecretKeyStoreKey) == 0) return KIND_HEX32;
  if (strcmp(name, kSecretInitialOperPassword) == 0) return KIND_DIGITS;
  return KIND_NONE;
}

bool IsHex(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// True for a length of zero, so the caller has to test the length itself.
bool AllOf(const char* text, size_t len, bool (*pred)(unsigned char)) {
  for (size_t i = 0; i < len; ++i)
    if (!pred((unsigned char)text[i])) return false;
  return true;
}

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

}  // namespace

// Shared by the read and write paths, so a text that could not be stored is not handed out either.
// The length must match too: 15 hex digits for OperKey are SECRET_MALFORMED.
int CheckSecretFormat(const char* name, const char* text, size_t len) {
  Kind kind = KindOf(name);
  if (kind == KIND_NONE || !text) return SECRET_BAD_ARGUMENT;
  switch (kind) {
    case KIND_HEX16: return len == 16 && AllOf(text, len, IsHex) ? SECRET_OK : SECRET_MALFORMED;
    case KIND_HEX32: return len == 32 && AllOf(text, len, IsHex) ? SECRET_OK : SECRET_MALFORMED;
    case KIND_DIGITS:
      return len >= 1 && len <= 16 && AllOf(text, len, IsDigit) ? SECRET_OK : SECRET_MALFORMED;
    default: return SECRET_BAD_ARGUMENT;
  }
}

int ReadInstallSecret(const char* name, char* out, size_t cap) {
  // Clearing comes before the argument check, so even an unknown name leaves no old text in out.
  if (out && cap) memset(out, 0, cap);
  if (KindOf(name) == KIND_NONE || !out || cap == 0) return SECRET_BAD_ARGUMENT;

  HKEY key;
  LONG rc = RegOpenKeyExA(HKEY_LOCAL_MACHINE, kRegPath, 0, KEY_QUERY_VALUE, &key);
  if (rc == ERROR_FILE_NOT_FOUND) return SECRET_MISSING;
  if (rc != ERROR_SUCCESS) return SECRET_UNREADABLE;
  DWORD type = 0, size = 0;
  // Without a buffer this call reports only type and size, so a wrong type, an empty value or an
  // oversized one is turned down before any data is fetched.
  rc = RegQueryValueExA(key, name, nullptr, &type, nullptr, &size);
  if (rc == ERROR_FILE_NOT_FOUND) {
    RegCloseKey(key);
    return SECRET_MISSING;
  }
  if (rc != ERROR_SUCCESS || type != REG_BINARY || size == 0 || size > kMaxBlob) {
    RegCloseKey(key);
    return SECRET_UNREADABLE;
  }
  BYTE blob[kMaxBlob];
  DWORD got = sizeof blob;
  // The value may have changed since the size query, so type and length are taken again; one that
  // has outgrown the buffer makes this call fail.
  rc = RegQueryValueExA(key, name, nullptr, &type, blob, &got);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS || type != REG_BINARY || got == 0) return SECRET_UNREADABLE;

  DATA_BLOB in = {got, blob};
  DATA_BLOB clear = {0, nullptr};
  // With UI forbidden, DPAPI fails instead of showing a prompt, which a process without a desktop
  // could not answer.
  if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &clear))
    return SECRET_UNREADABLE;
  int result = CheckSecretFormat(name, (const char*)clear.pbData, clear.cbData);
  if (result == SECRET_OK) {
    // The terminator needs a byte of its own: 32 digits need a cap of 33. When out is too small
    // nothing is copied and it stays zeroed.
    if (clear.cbData + 1 > cap) {
      result = SECRET_BAD_ARGUMENT;
    } else {
      memcpy(out, clear.pbData, clear.cbData);
      out[clear.cbData] = '\0';
    }
  }
  // Reached by good, malformed and too-long texts alike; the wipe must precede LocalFree, after
  // which the memory is no longer ours.
  WipeSecret(clear.pbData, clear.cbData);
  LocalFree(clear.pbData);
  return result;
}

int WriteInstallSecret(const char* name, const char* value) {
  if (KindOf(name) == KIND_NONE || !value) return SECRET_BAD_ARGUMENT;
  // The scan stops at 33 characters, a length no format accepts, so an overlong value is rejected
  // without being read to its end.
  size_t len = strnlen(value, SECRET_TEXT_MAX + 1);
  int fmt = CheckSecretFormat(name, value, len);
  if (fmt != SECRET_OK) return fmt;

  DATA_BLOB in = {(DWORD)len, (BYTE*)value};
  DATA_BLOB prot = {0, nullptr};
  // Machine scope lets a process under another account on this computer decrypt the value.
  // Protecting before the key is opened means a failure here leaves the registry as it was.
  if (!CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr,
                        CRYPTPROTECT_LOCAL_MACHINE | CRYPTPROTECT_UI_FORBIDDEN, &prot))
    return SECRET_WRITE_FAILED;
  HKEY key;
  // Opens the key or creates it, so the first write on a new installation works.
  LONG rc = RegCreateKeyExA(HKEY_LOCAL_MACHINE, kRegPath, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                            nullptr);
  if (rc == ERROR_SUCCESS) {
    rc = RegSetValueExA(key, name, 0, REG_BINARY, prot.pbData, prot.cbData);
    RegCloseKey(key);
  }
  LocalFree(prot.pbData);
  return rc == ERROR_SUCCESS ? SECRET_OK : SECRET_WRITE_FAILED;
}

int DeleteInstallSecret(const char* name) {
  if (KindOf(name) == KIND_NONE) return SECRET_BAD_ARGUMENT;
  HKEY key;
  // Opens without creating, so deleting from a machine that has no key leaves none behind.
  LONG rc = RegOpenKeyExA(HKEY_LOCAL_MACHINE, kRegPath, 0, KEY_SET_VALUE, &key);
  if (rc == ERROR_FILE_NOT_FOUND) return SECRET_MISSING;
  if (rc != ERROR_SUCCESS) return SECRET_WRITE_FAILED;
  rc = RegDeleteValueA(key, name);
  RegCloseKey(key);
  if (rc == ERROR_FILE_NOT_FOUND) return SECRET_MISSING;
  return rc == ERROR_SUCCESS ? SECRET_OK : SECRET_WRITE_FAILED;
}
