// The receipt-line rules of the printer, free of any system call: which lines are control
// lines, the serial print-mode commands, the 32-byte GBK-safe cut of the Windows printer and
// the rule for the logo paths a receipt may name.
#pragma once
#include <stddef.h>

enum {
  PRINT_LINE_BUF = 100,   // the line buffer: a longer line arrives in pieces of at most 99 bytes
  PRINT_PIECE_MAX = 32    // widest piece the Windows printer draws on one row
};

// 1 when the line begins with "PAUSE".
int IsPauseLine(const char* line);

// "C01" to "C04" give FS ! n, "E01" to "E05" ESC ! n. 1 and the three command bytes, or 0.
int FindModeCommand(const char* line, unsigned char command[3]);

// Length of the next piece of a row of len bytes: len itself when it fits 32 bytes, else 30,
// 31 or 32 so that no two-byte character (a byte above 128 and its partner) is cut.
int NextPieceLength(const char* text, int len);

// Drops the final line end (CR LF or LF) of a line in place.
void StripLineEnd(char* line);

enum LogoPathResult {
  LOGO_PATH_OK = 0,
  LOGO_PATH_EMPTY = -1,
  LOGO_PATH_UNC_OR_DEVICE = -2,  // \\server\share, \\.\device, \\?\..., a reserved device name, a stray ':'
  LOGO_PATH_DOTDOT = -3,         // a ".." (or dots-only) component
  LOGO_PATH_OUTSIDE = -4,        // not below the library's folder (another drive, a rooted path)
  LOGO_PATH_NOT_BMP = -5,        // the name does not end in ".bmp"
  LOGO_PATH_TOO_LONG = -6
};

// The full path of a logo named by a receipt line, when it is a ".bmp" below libDir (the
// library's folder with its final backslash); a relative name is taken below libDir. Slashes
// count as backslashes; GBK text is walked by character. LOGO_PATH_OK and out filled, or the
// reason for the refusal (out then empty).
int ResolveLogoPath(const char* libDir, const char* named, char* out, size_t cap);
