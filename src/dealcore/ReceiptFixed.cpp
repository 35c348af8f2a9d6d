// The fixed trade receipt (giPrintFormat 1): a set layout of line groups written to receipt.txt
// in text mode, once or twice by PAPER. It is written only, not printed.
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "CfgFile.h"
#include "EngineGlobals.h"
#include "NoteLog.h"
#include "Paths.h"
#include "Receipt.h"
#include "TimeUtil.h"

namespace {

const char kTag[] = "SALE";
// An empty line of the layout is written as two spaces; OneCopy also puts them in place of an
// empty English name.
const char kBlank[] = "  ";

// Counted in bytes, not characters: room for six double-byte GBK characters.
enum { kBankBytes = 12 };

// The fields need no terminator: the copy ends at the first NUL or after width bytes. TEXT takes
// the width from sizeof, so it works on array members only, not on pointers.
std::string Text(const char* field, size_t width) { return std::string(field, strnlen(field, width)); }
#define TEXT(member) Text(member, sizeof(member))

// At most max bytes of a GBK text without splitting a double-byte character.
std::string CutGbk(const std::string& s, size_t max) {
  // A byte from 0x81 up opens a two-byte character, unless it is the last byte of the text. With
  // max 12, one ASCII letter and six double-byte characters (13 bytes) are cut to 11, because the
  // sixth pair would end at 13.
  size_t i = 0;
  while (i < s.size()) {
    size_t step = ((unsigned char)s[i] >= 0x81 && i + 1 < s.size()) ? 2 : 1;
    if (i + step > max) break;
    i += step;
  }
  return s.substr(0, i);
}

std::string BankName() {
  std::string code = Text(dynData.resF044, 4);
  char value[256];
  if (!code.empty() && GetCfgItemN(gsBankListIni, "CARDBANK", code.c_str(), value, sizeof value) == 0)
    return CutGbk(value, kBankBytes);
  // Without a code, or with one the list does not hold, the line shows a general label and the
  // code itself. In GBK that is at most 8 + 4 bytes, the same 12 as a listed name.
  char text[32];
  snprintf(text, sizeof text, "其它银行%4.4s", code.c_str());
  return text;
}

// OneCopy prints the name through "%-12.12s". In GBK the refund's name takes exactly those 12
// bytes, so a longer one would be cut there.
const char* TradeName() {
  if (memcmp(dynData.resF000, "01", 2) == 0) return "消费(SALE)";
  if (memcmp(dynData.resF000, "02", 2) == 0) return "撤销(VOID)";
  if (memcmp(dynData.resF000, "10", 2) == 0) return "退货(REFUND)";
  return "错误";
}

std::string Amount() {
  // Reading stops at the first character that is no digit, so an empty field gives 0.00.
  // "000000012345" becomes 12345 fen and prints as 123.45.
  uint64_t fen = 0;
  for (size_t i = 0; i < sizeof dynData.resF004 && dynData.resF004[i] >= '0' && dynData.resF004[i] <= '9'; ++i)
    fen = fen * 10 + (uint64_t)(dynData.resF004[i] - '0');
  char text[32];
  snprintf(text, sizeof text, "%llu.%02llu", (unsigned long long)(fen / 100), (unsigned long long)(fen % 100));
  return text;
}

// Characters from..from+19 of field 63 when it is longer than from characters.
std::string Part63(int from) {
  // The stored length is held to the size of the field before it is used; a negative one ends in
  // the empty text below. With a length of 30, from 23 gives the last 7 characters.
  int len = dynData.lenF063;
  if (len > (int)sizeof dynData.resF063) len = (int)sizeof dynData.resF063;
  if (len <= from) return "";
  int n = len - from < 20 ? len - from : 20;
  return Text(dynData.resF063 + from, (size_t)n);
}

// The attribute lets the compiler check the arguments of each call against its format string.
void Line(FILE* f, const char* fmt, ...) __attribute__((format(gnu_printf, 2, 3)));
void Line(FILE* f, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  vfprintf(f, fmt, ap);
  va_end(ap);
  fputc('\n', f);
}

void Blank(FILE* f, int n) {
  for (int i = 0; i < n; ++i) Line(f, "%s", kBlank);
}

// One copy is a fixed sequence of lines, so an empty field still gets its line and those below
// keep their place. Widths with a precision, such as "%-8.8s", pad short values and cut long ones
// to keep the columns.
void OneCopy(FILE* f, int reprint) {
  Blank(f, 6);
  Line(f, "%s", TEXT(gsTerm.mcht_name).c_str());
  std::string ename = TEXT(gsTerm.mcht_e_name);
  Line(f, "%s", ename.empty() ? kBlank : ename.c_str());
  Line(f, "   %s", Text(dynData.resF042, 15).c_str());
  Blank(f, 2);
  Line(f, "   %-8.8s     %-8.8s", TEXT(dynData.resF041).c_str(), Text(dynData.casher, 4).c_str());
  Blank(f, 1);
  // A negative length must become 0 before the cast to size_t, where it would turn into a huge
  // number.
  int cardLen = dynData.lenF002 < 0 ? 0 : dynData.lenF002;
  Line(f, "%s", Text(dynData.resF002, (size_t)cardLen < sizeof dynData.resF002 ? (size_t)cardLen
                                                                                 : sizeof dynData.resF002).c_str());
  Blank(f, 1);
  Line(f, "  %s", BankName().c_str());
  Blank(f, 1);
  Line(f, "  %-12.12s %-4.4s", TradeName(), TEXT(dynData.resF014).c_str());
  Blank(f, 1);
  Line(f, "  %6.6s    %6.6s", Text(dynData.resF060 + 2, 6).c_str(), TEXT(dynData.resF011).c_str());
  Blank(f, 1);
  Line(f, "%6.6s %12.12s", TEXT(dynData.resF038).c_str(), TEXT(dynData.resF037).c_str());
  Blank(f, 1);
  // Field 13 supplies only month and day, so the year comes from GetCurDate. "0315" and "142530"
  // print as the year, then -03-15 14:25:30.
  char day[9] = "00000000";
  GetCurDate(day);
  Line(f, "%4.4s-%2.2s-%2.2s %2.2s:%2.2s:%2.2s ", day, Text(dynData.resF013, 2).c_str(),
       Text(dynData.resF013 + 2, 2).c_str(), Text(dynData.resF012, 2).c_str(), Text(dynData.resF012 + 2, 2).c_str(),
       Text(dynData.resF012 + 4, 2).c_str());
  Blank(f, 1);
  // Three lines of up to 20 bytes each cover bytes 3 to 62 of field 63. A part beyond its length
  // still writes its line, holding only the indent.
  for (int from : {3, 23, 43}) Line(f, "  %s", Part63(from).c_str());
  Line(f, "   RMB:%s", Amount().c_str());
  Blank(f, 1);
  if (reprint) {
    Line(f, " ****重打印****");
  } else {
    Blank(f, 2);
  }
  if (memcmp(dynData.resF000, "02", 2) == 0) Line(f, "  原凭证号:%s", TEXT(gsInData.orgno).c_str());
  // The two refund lines stand where the other trades have two blank ones; a void gets its own
  // line above and the blanks as well. The original voucher number comes from reprint_no for a
  // refund and from orgno for a void.
  if (memcmp(dynData.resF000, "10", 2) == 0) {
    Line(f, "  原系统参考号:%s", TEXT(gsInData.old_reference).c_str());
    Line(f, "  原凭证号:%s", TEXT(gsInData.reprint_no).c_str());
  } else {
    Blank(f, 2);
  }
}

}  // namespace

int WriteFixedReceipt(int reprint) {
  FILE* f = fopen(gsReceiptTxt, "w");
  if (f == nullptr) {
    LOG_ERROR(kTag, "%s not created", gsReceiptTxt);
    return -1;
  }
  OneCopy(f, reprint);
  if (gsTerm.paper != '1') OneCopy(f, reprint);
  // Buffered text may reach the disk only here, so a failed close means that the receipt is
  // incomplete.
  if (fclose(f) != 0) {
    LOG_ERROR(kTag, "%s not written", gsReceiptTxt);
    return -1;
  }
  return 0;
}
