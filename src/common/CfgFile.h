// Settings files (ini format, GBK with CR LF): the section/key reader and the in-place writer
// every deliverable uses, read at the point of use with nothing cached.
#pragma once
#include <stddef.h>
#include <stdio.h>

enum {
  CFG_MAX_NAME = 48,     // section names and keys
  CFG_MAX_VALUE = 253,   // longest value GetCfgItem returns
  CFG_MAX_LINE = 254,    // longest line read whole (without its line end)
  CFG_REST_MAX = 8192    // part of the file SetCfgItem may move
};

// Strips leading blanks and trailing blanks, CR and LF in place (blank: the space only).
char* TrimLine(char* s);

// 0 found (out holds the value, maybe empty); -1 cannot open; -2 no such section (or a section
// name over 48 characters); -3 no such key (or a key over 48). out is written only on 0, at most
// 255 bytes: callers give it at least 256.
int GetCfgItem(const char* path, const char* section, const char* key, char* out);

// Bounded form: as GetCfgItem, and -4 (out untouched) when the value does not fit outCap bytes
// or out is null.
int GetCfgItemN(const char* path, const char* section, const char* key, char* out, size_t outCap);

// 0 written; -1 cannot open for update (missing, read-only); -2 no such section (or a section
// name over 48); -3 key missing from the last section, the moved part over 8,192 characters
// (CR LF as one), key=value over 254 characters, a key over 48, a CR or LF in key or value, or a
// failed write. Nothing is written on any failure before the write itself. A change of length
// goes to a copy beside the file that then replaces it; the whole call holds PlatCfgLock.
int SetCfgItem(const char* path, const char* section, const char* key, const char* value);
// What SetCfgItem would return for the same change, with nothing written: the file is opened for
// update (a read-only one gives -1), the key looked up and the part to be moved measured. The
// answer holds while nothing else writes the file, so callers that must not half-write a set of
// keys probe them all first.
int ProbeCfgItem(const char* path, const char* section, const char* key, const char* value);

// GetCfgItem on the main settings file named by gsPOSINI.
int GetMainCfgItem(const char* section, const char* key, char* out);

// The reader under GetCfgItemN and the logger's ReadLogCfgItem: with headerPrefix non-zero a
// line that begins with "[section]" also counts as its header, whatever follows on the line.
int CfgReadValue(const char* path, const char* section, const char* key, char* out, size_t outCap,
                 int headerPrefix);

// Lines as the C runtime's text mode reads them with a 256-byte buffer, from a file opened in
// binary mode: a piece holds at most 255 characters, its CR LF (or LF) given as one LF. The raw
// offsets let the writer patch the file in place.
enum { CFG_PIECE_MAX = 255 };
struct CfgPiece {
  char text[CFG_PIECE_MAX + 1];  // terminated
  long start;                    // offset of its first byte
  int rawText;                   // bytes before its line end
  int rawEnd;                    // bytes of its line end: 0, 1 (LF) or 2 (CR LF)
};
struct CfgReader {
  FILE* file;
  long pos;  // offset of the next byte
};
// 1 and the next piece, or 0 at the end of the file.
int CfgNextPiece(CfgReader* reader, CfgPiece* piece);
