// libFuzzer target: the template receipt. Byte 0 picks the receipt (trade or settlement), a
// reprint, one copy or two and the trade type; then come the template, a NUL, and the bytes of
// the result record, whose first bytes also make a small journal for the settlement sums. The
// receipt is written or reported, and printed
// once exactly when it was written from a template; no field code grows it past a member.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <string>

#include "EngineGlobals.h"
#include "Paths.h"
#include "Receipt.h"
#include "fuzzkit.h"

namespace {

int g_printed;

int KIVO_STDCALL StubPrint(const char*, const char*) {
  ++g_printed;
  return 0;
}

void SetPath(char* slot, const char* name) { snprintf(slot, KIVO_PATH_MAX, "%s", fuzzkit::Scratch(name).c_str()); }

size_t Lines(const std::string& text, size_t upTo) {
  size_t n = 0;
  for (size_t i = 0; i < upTo && i < text.size(); ++i) n += text[i] == '\n';
  return n + (upTo > 0 && !text.empty() && text[std::min(upTo, text.size()) - 1] != '\n');
}

const int kTypes[] = {28, 32, 10, 3, 2, 30, 1, 26, 4, 0, 99, 7};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  uint8_t sel = data[0];
  std::string parts[2];
  fuzzkit::Split(data + 1, size - 1, parts, 2);
  snprintf(gsBasePath, KIVO_PATH_MAX, "%s", fuzzkit::ScratchDir().c_str());
  SetPath(gsReceiptFmt, "receipt.fmt");
  SetPath(gsReceiptSettleFmt, "receipt_settle.fmt");
  SetPath(gsReceiptTxt, "receipt.txt");
  SetPath(gsTRADELOG, "tradelog");
  int kind = (sel & 1) ? RECEIPT_SETTLE : RECEIPT_TRADE;
  fuzzkit::WriteFile(kind == RECEIPT_SETTLE ? gsReceiptSettleFmt : gsReceiptFmt, parts[0]);

  memset(&dynData, 0, sizeof dynData);
  memset(&gsInData, 0, sizeof gsInData);
  memset(&gsTerm, 0, sizeof gsTerm);
  const std::string& rec = parts[1];
  memcpy(&dynData, rec.data(), std::min(rec.size(), sizeof dynData));
  if (rec.size() > sizeof dynData)
    memcpy(&gsInData, rec.data() + sizeof dynData, std::min(rec.size() - sizeof dynData, sizeof gsInData));
  gsInData.tratype = kTypes[(sel >> 4) % (sizeof kTypes / sizeof kTypes[0])];
  gsTerm.paper = (sel & 4) ? '1' : '2';
  // The journal: up to three copies of the record with a type and an amount from its first bytes.
  std::string journal;
  for (int i = 0; i < (sel >> 2) % 4 && rec.size() >= 14; ++i) {
    DynData d = dynData;
    memcpy(d.resF000, rec.data() + i, 2);
    memcpy(d.resF004, rec.data() + 2, 12);
    journal.append((const char*)&d, sizeof d);
  }
  fuzzkit::WriteFile(gsTRADELOG, journal);
  remove(gsReceiptTxt);
  g_printed = 0;
  gsLibs.PrintReceipt = StubPrint;

  int rc = PrintTemplateReceipt((sel >> 1) & 1, kind);
  Check(rc == 0 || rc == -1);
  if (rc == 0) {
    std::string out = fuzzkit::ReadFile(gsReceiptTxt);
    Check(fuzzkit::Exists(gsReceiptTxt));
    // Each field code stands for one member, a trade name or a figure: never more than a
    // member's width.
    size_t codes = 0;
    for (char c : parts[0]) codes += c == '%';
    // A line longer than the 99-character read comes out in pieces, each with its own LF.
    size_t pieces = Lines(parts[0], parts[0].size()) + parts[0].size() / 98 + 1;
    Check(out.size() <= parts[0].size() + codes * 1024 + pieces);
    Check(g_printed == 1);
  } else {
    Check(g_printed == 0);
  }
  return 0;
}
