// The template receipt: each template line expanded field code by field code into receipt.txt,
// which tallyroll.dll then prints. Lines grow as long as their fields make them.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "CfgFile.h"
#include "EngineFiles.h"
#include "EngineGlobals.h"
#include "LogMask.h"
#include "NoteLog.h"
#include "Paths.h"
#include "Receipt.h"
#include "SettleData.h"
#include "TimeUtil.h"

namespace {

const char kTag[] = "SALE";

// fgets takes at most kLineRead - 1 = 99 bytes, so a template line has to fit in them, line end
// included, to be expanded as one line.
enum { kLineRead = 100, kLastCode = 67, kCodeOverflow = 1000 };

std::string Text(const char* field, size_t width) { return std::string(field, strnlen(field, width)); }
#define TEXT(member) Text(member, sizeof(member))

// Decimal digits of a fixed field (up to the first non-digit) in 64 bits.
int64_t DigitsValue(const char* field, size_t width) {
  int64_t v = 0;
  for (size_t i = 0; i < width && field[i] >= '0' && field[i] <= '9'; ++i) v = v * 10 + (field[i] - '0');
  return v;
}

// A signed "%012ld" field: its leading '-' then the digits.
int64_t SignedValue(const char* field, size_t width) {
  // The sign takes one place of the width: "-00000000500" gives -500.
  if (width > 0 && field[0] == '-') return -DigitsValue(field + 1, width - 1);
  return DigitsValue(field, width);
}

// Fen as yuan with two decimals.
std::string YuanText(int64_t fen) {
  char text[32];
  // A negative amount would come out as 0.00, so callers take the sign off first and print it
  // themselves, as NetAmount does.
  uint64_t u = fen < 0 ? 0 : (uint64_t)fen;
  snprintf(text, sizeof text, "%llu.%02llu", (unsigned long long)(u / 100), (unsigned long long)(u % 100));
  return text;
}

// fmt must hold exactly one %s; the result is cut at 63 bytes.
std::string Format(const char* fmt, const std::string& value) {
  char text[64];
  snprintf(text, sizeof text, fmt, value.c_str());
  return text;
}

// The leading zeros go and the number is padded on the right: "007" becomes "7" and two spaces.
std::string Count(const char* field) {
  char text[32];
  snprintf(text, sizeof text, "%-3d", (int)DigitsValue(field, 3));
  return text;
}

// The name is looked up by the first two characters of resF000 in section transcode of
// transTypelist.dat. A path that cannot be made and a code that is not listed both give the error
// text.
std::string TradeName() {
  char key[3], value[256];
  memcpy(key, dynData.resF000, 2);
  key[2] = '\0';
  char path[KIVO_PATH_MAX];
  if (EngineFilePath("transTypelist.dat", path, sizeof path) == 0 &&
      GetCfgItemN(path, "transcode", key, value, sizeof value) == 0) {
    return value;
  }
  return "错误";
}

std::string DateTime() {
  // The year is taken from GetCurDate, as field 13 supplies only month and day. The precisions in
  // the format below pick two characters from each longer text.
  char day[9] = "00000000";
  GetCurDate(day);
  char text[32];
  snprintf(text, sizeof text, "%4.4s-%2.2s-%2.2s %2.2s:%2.2s:%2.2s", day, TEXT(dynData.resF013).c_str(),
           Text(dynData.resF013 + 2, 2).c_str(), TEXT(dynData.resF012).c_str(), Text(dynData.resF012 + 2, 4).c_str(),
           Text(dynData.resF012 + 4, 2).c_str());
  return text;
}

std::string NetAmount() {
  // The sign stands in front of the number, and a space takes its place otherwise, so the digits
  // start in the same column. "-00000000500" prints as -5.00.
  int64_t v = SignedValue(gsSumdata.AmtTotal, sizeof gsSumdata.AmtTotal);
  if (v < 0) return Format("-%-11s", YuanText(-v));
  return Format(" %-12s", YuanText(v));
}

// What the field codes need to know besides the global records; it stays the same for the whole
// template.
struct Expansion {
  int type;
  int reprint;
};

// The text of one field code; false when the code leaves the whole line out.
bool CodeText(int code, const Expansion& x, std::string* out) {
  int t = x.type;
  // Returning false drops the whole template line, so a label printed beside a field that does not
  // apply goes with it. Returning true with an empty text keeps the line and its label.
  switch (code) {
    case 1: *out = TEXT(gsTerm.mcht_name); return true;
    case 2: *out = TEXT(dynData.resF042); return true;
    case 3: *out = TEXT(dynData.resF041); return true;
    case 4: *out = Text(dynData.casher, 14); return true;
    case 5: {
      // The length is held between 0 and the size of the field before it bounds the copy.
      int n = dynData.lenF002;
      n = n < 0 ? 0 : (n > (int)sizeof dynData.resF002 ? (int)sizeof dynData.resF002 : n);
      *out = Text(dynData.resF002, (size_t)n);
      return true;
    }
    case 6: *out = TradeName(); return true;
    case 7: *out = DateTime(); return true;
    case 8: *out = TEXT(gsTerm.sbatchno); return true;
    case 9: *out = TEXT(dynData.resF011); return true;
    case 10: *out = TEXT(dynData.resF037); return true;
    case 11: *out = TEXT(dynData.counter_trace); return true;
    // Type 3 has no amount line. Types 32 and 10 get a minus, because field 4 is read as plain
    // digits: 12345 fen prints as -123.45 for them and 123.45 otherwise.
    case 12:
      if (t == 3) return false;
      *out = (t == 32 || t == 10 ? "-" : "") + YuanText(DigitsValue(dynData.resF004, sizeof dynData.resF004));
      return true;
    case 14:
      if (t != 2 && t != 30 && t != 32) return false;
      *out = TEXT(gsInData.orgno);
      return true;
    case 15:
      if (t != 10) return false;
      *out = TEXT(gsInData.old_reference);
      return true;
    case 16:
      if (t != 10) return false;
      *out = TEXT(gsInData.old_date);
      return true;
    // The line with this code appears on reprints only.
    case 17:
      if (!x.reprint) return false;
      *out = "重打印";
      return true;
    // Codes 20 to 27 read gsSumdata, which PrintTemplateReceipt refills only for a settlement
    // receipt.
    case 20: *out = Count(gsSumdata.CntSale); return true;
    case 21: *out = Format(" %-12s", YuanText(DigitsValue(gsSumdata.AmtSale, 12))); return true;
    case 22: *out = Count(gsSumdata.CntSaleVoid); return true;
    // The void and refund sums are stored without a sign, so the minus comes from the format; the
    // sales line has a space in that place.
    case 23: *out = Format("-%-12s", YuanText(DigitsValue(gsSumdata.AmtSaleVoid, 12))); return true;
    case 24: *out = Count(gsSumdata.CntRefund); return true;
    case 25: *out = Format("-%-12s", YuanText(DigitsValue(gsSumdata.AmtRefund, 12))); return true;
    case 26: *out = Count(gsSumdata.CntTotal); return true;
    case 27: *out = NetAmount(); return true;
    // A line holding this code is never printed.
    case 67: return false;
    // Codes without a case, such as 13, print nothing but keep their line.
    default: out->clear(); return true;
  }
}

// Expands one template line (its line end already off); false when a code leaves it out.
// "%" and its digits are a field code; a "%" without digits stays as it is.
bool ExpandLine(const char* line, const Expansion& x, std::string* out) {
  // After a false return out may hold the beginning of the line, so the caller must not use it.
  out->clear();
  for (const char* p = line; *p != '\0';) {
    if (p[0] != '%' || p[1] < '0' || p[1] > '9') {
      *out += *p++;
      continue;
    }
    int code = 0;
    // All digits after the "%" belong to the code: "%09" is code 9, but "%0912" is code 912. A
    // template therefore needs some other character between a code and a digit to be printed.
    for (++p; *p >= '0' && *p <= '9'; ++p) {
      // Once code reaches 1000 further digits are skipped without being added, so a long run
      // cannot overflow the int. "%99999" stops at 9999, which is above kLastCode and expands to
      // nothing.
      if (code < kCodeOverflow) code = code * 10 + (*p - '0');
    }
    std::string value;
    if (code >= 1 && code <= kLastCode) {
      if (!CodeText(code, x, &value)) return false;
    }
    *out += value;
  }
  return true;
}

// The template is opened in binary mode, so a "\r" before the "\n" arrives here too and must go
// before the line is expanded.
void StripLineEnd(char* line) {
  size_t n = strlen(line);
  while (n > 0 && (line[n - 1] == '\r' || line[n - 1] == '\n')) line[--n] = '\0';
}

void LogLine(const std::string& line) {
  // The card number is masked in a copy, since the line itself goes to the receipt unchanged.
  std::string shown = line;
  int n = dynData.lenF002;
  n = n < 0 ? 0 : (n > (int)sizeof dynData.resF002 ? (int)sizeof dynData.resF002 : n);
  if (!shown.empty()) MaskCardNumber(&shown[0], shown.size(), dynData.resF002, (size_t)n);
  LOG_DEBUG(kTag, "fpReceipFmt = %s", shown.c_str());
}

// Every line of the template into out; the template is open.
void ExpandTemplate(FILE* fmt, FILE* out, const Expansion& x) {
  char line[kLineRead];
  std::string expanded;
  while (fgets(line, sizeof line, fmt) != nullptr) {
    // A line starting with "##" ends the template, whatever follows it.
    if (strncmp(line, "##", 2) == 0) break;
    // "@@" marks the border between copies. With PAPER '1' the receipt ends there; otherwise only
    // the marker is left out and the lines after it follow.
    if (strncmp(line, "@@", 2) == 0) {
      if (gsTerm.paper == '1') break;
      continue;
    }
    StripLineEnd(line);
    if (!ExpandLine(line, x, &expanded)) continue;
    LogLine(expanded);
    fprintf(out, "%s\n", expanded.c_str());
  }
}

// A library that is not bound and the result of printing are only logged, so neither changes what
// PrintTemplateReceipt returns.
void Print() {
  if (gsLibs.PrintReceipt == nullptr) {
    LOG_ERROR(kTag, "PrintReceipt is not bound: %s not printed", gsReceiptTxt);
    return;
  }
  int rc = gsLibs.PrintReceipt(gsReceiptTxt, gsPOSINI);
  LOG_INFO(kTag, "PrintReceipt(%s) = %d", gsReceiptTxt, rc);
}

}  // namespace

int PrintTemplateReceipt(int reprint, int kind) {
  if (kind == RECEIPT_SETTLE) {
    // The sums are made before receipt.txt is opened, so when they fail, for an empty journal too,
    // the previous receipt stays as it was.
    int rc = GetSettleSums();
    if (rc != SETTLE_OK) {
      LOG_ERROR(kTag, "settlement sums not made (%d): no settlement receipt", rc);
      return -1;
    }
  }
  const char* fmtPath = kind == RECEIPT_SETTLE ? gsReceiptSettleFmt : gsReceiptFmt;
  FILE* out = fopen(gsReceiptTxt, "wb+");
  if (out == nullptr) {
    LOG_ERROR(kTag, "%s not created", gsReceiptTxt);
    return -1;
  }
  FILE* fmt = fopen(fmtPath, "rb");
  if (fmt == nullptr) {
    LOG_ERROR(kTag, "receipt template %s is missing", fmtPath);
    fprintf(out, "打印格式文件[%s]不存在,请检查\n", fmtPath);
    fclose(out);
    return 0;
  }
  // The type comes from gsInData, while the printed trade fields come mostly from dynData, so both
  // must hold the same trade by now.
  Expansion x = {(int)gsInData.tratype, reprint};
  ExpandTemplate(fmt, out, x);
  fclose(fmt);
  // Closing writes out the buffered text, so it has to come before receipt.txt is copied and
  // printed.
  if (fclose(out) != 0) {
    LOG_ERROR(kTag, "%s not written", gsReceiptTxt);
    return -1;
  }
  // A reprint leaves checkdata.prt as it is. A failed copy is logged and the receipt is still
  // printed.
  if (kind == RECEIPT_SETTLE && !reprint) {
    char check[KIVO_PATH_MAX];
    if (EngineFilePath("checkdata.prt", check, sizeof check) != 0 || CopyEngineFile(gsReceiptTxt, check, 0) != 0)
      LOG_ERROR(kTag, "settlement receipt not kept in checkdata.prt");
  }
  Print();
  return 0;
}
