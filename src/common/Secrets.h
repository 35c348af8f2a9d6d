// Installation secrets: DPAPI-protected (machine scope) texts under HKLM\SOFTWARE\Velmora\KIVO,
// written by kivosecret.exe and read by every deliverable that needs them. Missing fails closed.
#pragma once
#include <stddef.h>

#include "Wipe.h"

enum {
  SECRET_OK = 0,
  SECRET_MISSING = -1,       // no such key or value
  SECRET_UNREADABLE = -2,    // cannot be read, not REG_BINARY, or not decryptable here
  SECRET_MALFORMED = -3,     // the clear text breaks the setting's format
  SECRET_BAD_ARGUMENT = -4,  // unknown name, null pointer, or a buffer too small
  SECRET_WRITE_FAILED = -5   // cannot be protected or stored (or removed)
};

extern const char kSecretOperKey[];             // "OperKey": 16 hex digits
extern const char kSecretKeyStoreKey[];         // "KeyStoreKey": 32 hex digits
extern const char kSecretInitialOperPassword[]; // "InitialOperPassword": 1 to 16 decimal digits

// Longest clear text of any setting, and a buffer that holds it with its terminator.
enum { SECRET_TEXT_MAX = 32, SECRET_BUF = SECRET_TEXT_MAX + 1 };

// SECRET_OK when text (len bytes, no terminator needed) has the named setting's format.
int CheckSecretFormat(const char* name, const char* text, size_t len);

// Copies the clear text, terminated, into out (cap bytes). On any failure out is zeroed.
int ReadInstallSecret(const char* name, char* out, size_t cap);
// Checks the format, then stores the protected bytes of value (no terminator).
int WriteInstallSecret(const char* name, const char* value);
// SECRET_OK when removed, SECRET_MISSING when it was not there.
int DeleteInstallSecret(const char* name);

