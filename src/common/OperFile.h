// Operator file oper.ini: password blocks (DES, under the operator-password key, of number,
// password and an F fill) and the check of a number and password against one of its sections.
#pragma once
#include <stddef.h>

extern const char kOperSection[];        // "OPER": operators who may sign in
extern const char kManageOperSection[];  // "MANAGEOPER": supervisors
extern const char kOperAppSection[];     // "APP": giRunMode

enum {
  OPER_ACCEPTED = 0,        // block made, or number and password accepted
  OPER_NOT_FOUND = 1,       // the number is not a key of the section (looked up as typed)
  OPER_WRONG_PASSWORD = 2,  // the block differs, or the texts cannot form one
  OPER_KEY_MISSING = 3,     // the operator-password key is missing, unreadable or malformed
  OPER_BAD_TEXT = 4         // making a block: number or password holds a non-digit, or is too long
};

enum { OPER_BLOCK_LEN = 16, OPER_BLOCK_BUF = 17, OPER_TEXT_MAX = 255 };

// The first 16 characters of TrimSpaces(number) + TrimSpaces(password) + 16 "F", read as hex
// and encrypted under keyHex (16 hex digits), as 16 upper-case digits and a terminator in out
// (at least 17 bytes). Numbers and passwords are decimal digits.
int MakeOperBlockWithKey(const char* number, const char* password, const char* keyHex, char* out,
                         size_t cap);
// The same under the installation's operator-password key.
int MakeOperBlock(const char* number, const char* password, char* out, size_t cap);

// OPER_ACCEPTED, OPER_NOT_FOUND, OPER_WRONG_PASSWORD or OPER_KEY_MISSING for the number and
// password typed, against the stored block of the number in section of the file operIni.
int CheckOperPassword(const char* operIni, const char* section, const char* number,
                      const char* password);
