// Test-only probe of the engine's codec: one command per line on standard input, one result
// line each on standard output, so the Python tests can drive the real builder, parser and
// library binding against the test acquirer host. Records are poked and peeked by offset.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "EngineCfg.h"
#include "EngineGlobals.h"
#include "IsoCodec.h"
#include "Paths.h"
#include "Secrets.h"

namespace {

// Runs each input line as one command against the engine's globals and answers with a single line.
// The records are exposed as named byte areas, so the caller fills them by offset, runs a codec
// step and reads the outcome back the same way. Those globals keep their values between commands:
// pokes have to come before the build that uses them, and wkey and pinauto answer "unbound" while
// their entries in gsLibs are null. Problems are answered with a line starting with "error", and
// the loop goes on.
struct Area {
  const char* name;
  void* base;
  size_t size;
};

// The sizes here are the limits that poke, pokeint and peek check against, so a record becomes
// reachable by adding its row. gszBatchField48 has no address operator because it is an array.
const Area kAreas[] = {
    {"in", &gsInData, sizeof gsInData},        {"term", &gsTerm, sizeof gsTerm},
    {"dyn", &dynData, sizeof dynData},         {"orig", &gsOrigRecord, sizeof gsOrigRecord},
    {"f48", &gstFiled48, sizeof gstFiled48},   {"batch", gszBatchField48, sizeof gszBatchField48},
};

const Area* FindArea(const char* name) {
  for (const Area& a : kAreas)
    if (strcmp(a.name, name) == 0) return &a;
  return nullptr;
}

// Reads through unsigned char so that a byte above 0x7F cannot give a negative index. 0x5A gives
// d[5] and d[10], "5A".
std::string Hex(const void* p, size_t n) {
  static const char d[] = "0123456789ABCDEF";
  std::string s;
  const unsigned char* b = (const unsigned char*)p;
  for (size_t i = 0; i < n; ++i) {
    s += d[b[i] >> 4];
    s += d[b[i] & 15];
  }
  return s;
}

// Fails on an odd number of digits and on a pair strtol cannot read to its end, such as "4G".
// After a failure out may hold the bytes converted so far, so it counts only when the result is
// true.
bool FromHex(const char* text, std::vector<unsigned char>* out) {
  size_t n = strlen(text);
  if (n % 2) return false;
  out->clear();
  for (size_t i = 0; i < n; i += 2) {
    char pair[3] = {text[i], text[i + 1], 0};
    char* end;
    long v = strtol(pair, &end, 16);
    if (*end) return false;
    out->push_back((unsigned char)v);
  }
  return true;
}

// The flush is needed because stdout to a pipe is block buffered, and the caller waits for this
// line before it sends the next command.
void Reply(const std::string& s) {
  fputs(s.c_str(), stdout);
  fputc('\n', stdout);
  fflush(stdout);
}

// strtok cuts the line in place, so the tokens point into main's buffer and no argument can
// contain a blank. A known command with the wrong number of arguments matches no branch that
// checks the count and ends as "error unknown".
std::string Run(char* line) {
  std::vector<char*> t;
  for (char* p = strtok(line, " \t\r\n"); p; p = strtok(nullptr, " \t\r\n")) t.push_back(p);
  if (t.empty()) return "error empty";
  std::string cmd = t[0];
  std::vector<unsigned char> bytes;
  if (cmd == "paths") return std::string("paths ") + gsPOSINI + " " + gsPinpadDllPath + " " + gsPrintDllPath;
  if (cmd == "storekey" && t.size() == 2) return "storekey " + std::to_string(WriteInstallSecret(kSecretKeyStoreKey, t[1]));
  if (cmd == "delkey") return "delkey " + std::to_string(DeleteInstallSecret(kSecretKeyStoreKey));
  if (cmd == "reset") {
    ResetEngineGlobals();
    return "reset";
  }
  if (cmd == "initcfg") return "initcfg " + std::to_string(InitCfg());
  if (cmd == "bind") return "bind " + std::to_string(myloaddll());
  if (cmd == "free") {
    myfreedll();
    return "free";
  }
  if ((cmd == "poke" || cmd == "pokeint" || cmd == "peek") && t.size() == 4) {
    const Area* a = FindArea(t[1]);
    long off = strtol(t[2], nullptr, 10);
    // A negative offset must be refused before the casts to size_t below, which would turn it into
    // a huge number.
    if (!a || off < 0) return "error area";
    if (cmd == "pokeint") {
      long v = strtol(t[3], nullptr, 10);
      int32_t i = (int32_t)v;
      if ((size_t)off + 4 > a->size) return "error range";
      // Copied bytewise because the offset need not be aligned for an int32_t.
      memcpy((char*)a->base + off, &i, 4);
      return "ok";
    }
    if (cmd == "peek") {
      long n = strtol(t[3], nullptr, 10);
      if (n < 0 || (size_t)(off + n) > a->size) return "error range";
      return "peek " + Hex((char*)a->base + off, (size_t)n);
    }
    if (!FromHex(t[3], &bytes) || (size_t)off + bytes.size() > a->size) return "error value";
    memcpy((char*)a->base + off, bytes.data(), bytes.size());
    return "ok";
  }
  if (cmd == "batchlen" && t.size() == 2) {
    // Poking "batch" changes only the bytes; their length is a global of its own and is set here.
    giBatchField48Len = atoi(t[1]);
    return "ok";
  }
  if (cmd == "build") {
    // build [short]: HostHead (all of it, or its first 17 bytes) then the frame.
    static unsigned char buf[ISO_HEAD_SIZE + ISO_FRAME_BUF];
    int filled = (t.size() > 1 && strcmp(t[1], "short") == 0) ? ISO_HEAD_SHORT : ISO_HEAD_SIZE;
    HostHead(buf, filled);
    int rc = ISO8583_BuildFrame(IsoTemplateFor(gsInData.tratype), buf + ISO_HEAD_SIZE);
    if (rc < 0) return "frame " + std::to_string(rc);
    // rc counts the frame alone, while the dump starts at the head, hence the added ISO_HEAD_SIZE.
    return "frame " + std::to_string(rc) + " " + Hex(buf, (size_t)rc + ISO_HEAD_SIZE);
  }
  if (cmd == "parse" && t.size() == 2) {
    if (!FromHex(t[1], &bytes)) return "error value";
    return "parse " + std::to_string(ISO8583_FreeFrameN(bytes.data(), (int)bytes.size()));
  }
  if (cmd == "keys") return "keys " + Hex(gucPinKey, sizeof gucPinKey) + " " + Hex(gucMacKey, sizeof gucMacKey);
  if (cmd == "wkey") {
    if (!gsLibs.WriteWkey) return "wkey unbound";
    return "wkey " + std::to_string(gsLibs.WriteWkey(gsTerm.pin_com, gucPinKey, gucMacKey));
  }
  if (cmd == "pinauto" && t.size() == 2) {
    // PAN text: four zeros and the 12 digits of cardno before its check digit.
    if (!gsLibs.GetPinDataAuto) return "pinauto unbound";
    char pan[17] = "0000000000000000";
    // strnlen, because a card number may fill its field without a closing zero. For
    // 6222021234567890123, n is 19 and the 12 digits from index 6 give 0000123456789012; with
    // fewer than 13 digits the text stays all zeros.
    int n = (int)strnlen(gsInData.cardno, sizeof gsInData.cardno);
    if (n >= 13) memcpy(pan + 4, gsInData.cardno + n - 13, 12);
    return "pinauto " + std::to_string(gsLibs.GetPinDataAuto(pan, t[1], gsTerm.pinblock, gsPOSINI));
  }
  return "error unknown " + cmd;
}

}  // namespace

int main() {
  InitPaths();
  static char line[40000];
  while (fgets(line, sizeof line, stdin)) {
    if (strncmp(line, "quit", 4) == 0) break;
    Reply(Run(line));
  }
  // Reached on "quit" and at the end of input alike, so bound libraries are released either way.
  myfreedll();
  return 0;
}
