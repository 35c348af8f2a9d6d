// The rule for the stored path of a zip entry: a relative path that stays inside the folder it
// is extracted into. Portable (no <windows.h>).
#pragma once
#include <stddef.h>

enum ZipPathResult {
  ZIP_PATH_OK = 0,
  ZIP_PATH_EMPTY = -1,      // no name, or nothing left after "." parts
  ZIP_PATH_ABSOLUTE = -2,   // a leading "/" or "\" (also UNC)
  ZIP_PATH_COLON = -3,      // a drive ("C:") or a stream ("x:y")
  ZIP_PATH_ESCAPES = -4,    // a ".." that leaves the folder
  ZIP_PATH_BAD_CHAR = -5,   // a control character, one of < > " | ? *, a part ending in "." or " "
  ZIP_PATH_DEVICE = -6,     // a part named after a device (CON, NUL, COM1, LPT1 ...)
  ZIP_PATH_TOO_LONG = -7,   // the result does not fit
};

// Checks name (GBK, "/" or "\" as separators) and writes the folder-relative path with "\"
// separators, "." and ".." resolved, into out (capacity cap). *isDir is set when the name ends
// in a separator. The first rule broken, or ZIP_PATH_OK.
int ZipSafePath(const char* name, char* out, size_t cap, int* isDir);
// A text for the log.
const char* ZipPathError(int result);
