// The journal print's text: heading, merchant, batch and time, a block per record in list mode,
// the totals of the printed records, the closing lines; for the journal and for the older
// points journal, which differ in their records, names, rules and totals.
#include "TraceReport.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "CardMask.h"
#include "JournalFile.h"
#include "NoteLog.h"

namespace {

// Builds the printable text of a journal in one pass over its records. A visitor for the current
// format and a reading loop for the older one each turn a record into the same Printed form, and
// AddRecord adds it to the totals and, in list mode, to the record text. Compose then puts the
// heading before and the totals after what the pass gathered. It has to run last, because the
// batch number and the totals are known only after the walk. The differences between the formats
// sit in two Layout tables.
const char kTag[] = "View";
const int kMaxMargin = 64;
const int kMaxBlankRows = 99;

// Formats through a fixed buffer, so one call adds at most 511 bytes. vsnprintf returns the length
// it wanted: for 600 the clamp appends 511, and a negative result appends nothing.
void Append(std::string* out, const char* format, ...) {
  char line[512];
  va_list args;
  va_start(args, format);
  int n = vsnprintf(line, sizeof line, format, args);
  va_end(args);
  if (n > 0) out->append(line, (size_t)(n < (int)sizeof line ? n : (int)sizeof line - 1));
}

// kSale, kVoid and kThird must stay consecutive, since AddRecord uses c - kSale as index 0 to 2.
// kNone is listed but not totalled; kSkip is neither.
enum Category { kNone, kSale, kVoid, kThird, kSkip };

// What differs between the two journals' reports.
struct Layout {
  const char* rule;
  bool englishName;
  // Each format is given the margin, the count and the sum, in that order; a changed text must
  // keep these three arguments.
  const char* totals[3];  // sales, voids, and the third category (refunds, or charges)
  const char* (*name)(const char* code);
  Category (*category)(const char* code);
};

// One record as the report prints it.
struct Printed {
  // Points into the record being read, so it is valid only until the next record.
  const char* code;         // two characters
  char card[24];            // masked and cut to its stored length
  char voucher[8];
  char casher[24];
  unsigned long long fen;
  bool voided;
};

// Exactly two bytes are compared, so the code needs no terminating NUL. A code not named here is
// listed without entering a total.
Category JournalCategory(const char* code) {
  if (memcmp(code, "02", 2) == 0 || memcmp(code, "32", 2) == 0 || memcmp(code, "30", 2) == 0) return kVoid;
  if (memcmp(code, "28", 2) == 0 || memcmp(code, "01", 2) == 0) return kSale;
  if (memcmp(code, "10", 2) == 0) return kThird;
  return kNone;
}

const char* PointsName(const char* code) {
  if (memcmp(code, "02", 2) == 0) return "兑换(SALE)";
  if (memcmp(code, "03", 2) == 0) return "撤销(VOID)";
  if (memcmp(code, "05", 2) == 0) return "退货(REFUND)";
  if (memcmp(code, "12", 2) == 0) return "加值(RECHARGE)";
  return "错误";
}

// "05" has a name in PointsName but no category, so such a record is listed and left out of the
// three totals.
Category PointsCategory(const char* code) {
  if (memcmp(code, "06", 2) == 0 || memcmp(code, "07", 2) == 0) return kSkip;
  if (memcmp(code, "02", 2) == 0) return kSale;
  if (memcmp(code, "03", 2) == 0) return kVoid;
  if (memcmp(code, "12", 2) == 0) return kThird;
  return kNone;
}

const Layout kJournal = {"--------------------------------",
                         false,
                         {"%s消费笔数:%03d 消费金额:%s\n", "%s撤消笔数:%03d 撤消金额:%s\n", "%s退货笔数:%03d 退货金额:%s\n"},
                         GetPrintedTradeTypeName,
                         JournalCategory};
const Layout kPoints = {"---------------------------------",
                        true,
                        {"%s消费笔数:%03d 兑换金额:%s\n", "%s撤消笔数:%03d 撤消金额:%s\n", "%s充值笔数:%03d 加值金额:%s\n"},
                        PointsName,
                        PointsCategory};

// What one walk gathers. The three pointers are borrowed and must outlive the pass; index 0 to 2
// of count and fen matches the totals of the layout.
struct Pass {
  const TraceReportInput* in;
  const Layout* layout;
  const char* margin;
  std::string records;
  int count[3];
  unsigned long long fen[3];
  bool first;
  char batch[8];
};

void AddRecord(Pass* p, const Printed& r) {
  Category c = p->layout->category(r.code);
  if (c == kSkip) return;
  const char* m = p->margin;
  bool list = p->in->mode == TRACE_REPORT_LIST;
  if (list) {
    Append(&p->records, "%s%-15.15s  %-19.19s\n", m, p->layout->name(r.code), r.card);
    // No line feed here: the amount appended further down completes this line.
    Append(&p->records, "%s%6.6s  %-8.8s", m, r.voucher, r.casher);
  }
  if (c != kNone) {
    // A void of 1250 fen has c = 2, so count[1] grows by one and fen[1] by 1250. The voided mark
    // plays no part in this.
    ++p->count[c - kSale];
    p->fen[c - kSale] += r.fen;
  }
  if (list) {
    char amount[32];
    FormatFen(r.fen, amount, sizeof amount);
    Append(&p->records, "%s RMB:%-s\n", m, amount);
    if (r.voided) Append(&p->records, "%s[已撤消]\n", m);
    Append(&p->records, "%s%s\n", m, p->layout->rule);
  }
}

// The masked card of its stored text, cut to the stored length when that is shorter.
void CutCard(char* card, int len) {
  // A negative length counts as 0 and empties the card. With 19 characters and a stored length of
  // 16, the NUL at index 16 leaves 16.
  if (len < 0) len = 0;
  if (len < (int)strlen(card)) card[len] = '\0';
}

bool ReportVisitor(const DynData& rec, long long recNo, void* ctx) {
  Pass* p = (Pass*)ctx;
  // The batch number in the heading is that of the first record; later ones are not looked at.
  if (p->first) TraceBatchNo(rec, p->batch);
  p->first = false;
  Printed r;
  r.code = rec.resF000;
  MaskTraceCardNo(rec, p->in->mask, r.card, sizeof r.card);
  CutCard(r.card, rec.lenF002);
  FieldText(rec.resF011, 6, r.voucher);
  FieldText(rec.casher, (int)sizeof rec.casher, r.casher);
  r.fen = FieldNumber(rec.resF004, 12);
  r.voided = rec.void_flag == 1;
  AddRecord(p, r);
  // The record is added before the limit is tested, so number 999 is still in the report and the
  // walk ends after it.
  return recNo < TRACE_REPORT_MAX_RECORDS;
}

// The points journal read record by record like the journal; a trailing partial record is left out.
long long WalkPoints(const char* path, Pass* p) {
  FILE* f = path != nullptr ? fopen(path, "rb") : nullptr;
  // A file that cannot be opened gives -1, which the builder treats like an empty journal.
  if (f == nullptr) return -1;
  PointsTraceRecord rec;
  long long n = 0;
  // The limit is tested before the read. Records of a skipped category count towards n too.
  while (n < TRACE_REPORT_MAX_RECORDS && fread(&rec, 1, sizeof rec, f) == sizeof rec) {
    ++n;
    if (p->first) FieldText(rec.batch, 6, p->batch);
    p->first = false;
    Printed r;
    r.code = rec.trade_code;
    // One byte longer than the field, because card_no may fill all 19 characters without a NUL.
    char pan[sizeof rec.card_no + 1] = "";
    memset(r.card, 0, sizeof r.card);
    FieldText(rec.card_no, (int)sizeof rec.card_no, pan);
    MaskCardWith(p->in->mask.star, p->in->mask.left, p->in->mask.right, pan, (int)strlen(pan), r.card);
    FieldText(rec.voucher, 6, r.voucher);
    FieldText(rec.casher, (int)sizeof rec.casher, r.casher);
    r.fen = FieldNumber(rec.amount, 12);
    r.voided = rec.void_flag[0] == '1';
    AddRecord(p, r);
  }
  fclose(f);
  return n;
}

void Compose(const Pass& p, std::string* text) {
  const TraceReportInput& in = *p.in;
  const char* m = p.margin;
  const char* rule = p.layout->rule;
  std::string& out = *text;
  out.clear();
  Append(&out, in.mode == TRACE_REPORT_SUMMARY ? "%s          交易汇总表\n" : "%s          交易流水表\n", m);
  Append(&out, "%s%s\n", m, rule);
  Append(&out, "%s商户名称:%s     \n", m, in.merchantName.c_str());
  if (p.layout->englishName) Append(&out, "%s%s\n", m, in.merchantEnglishName.c_str());
  Append(&out, "%s商户号  :%15.15s\n", m, in.merchantId.c_str());
  Append(&out, "%s终端号  :%8.8s\n", m, in.terminalId.c_str());
  Append(&out, "%s批次号  :%6.6s\n", m, p.batch);
  // The precision cuts each part out of the 14 digits: four at offset 0, then pairs at 4, 6, 8, 10
  // and 12.
  Append(&out, "%s日期时间:%4.4s-%2.2s-%2.2s %2.2s:%2.2s:%2.2s\n", m, in.now, in.now + 4, in.now + 6, in.now + 8,
         in.now + 10, in.now + 12);
  if (in.mode == TRACE_REPORT_LIST) {
    Append(&out, "%s交易类型     卡号\n", m);
    Append(&out, "%s凭证号  操作员   金额\n", m);
  }
  Append(&out, "%s%s\n", m, rule);
  // The record text is empty in summary mode, so the totals follow the rule directly.
  out += p.records;
  for (int i = 0; i < 3; ++i) {
    char sum[32];
    FormatFen(p.fen[i], sum, sizeof sum);
    Append(&out, p.layout->totals[i], m, p.count[i], sum);
  }
  Append(&out, "%s%s\n", m, rule);
  Append(&out, "%s    ***打印完毕***\n", m);
  int rows = in.threeRows < 0 ? 0 : in.threeRows;
  if (rows > kMaxBlankRows) {
    LOG_ERROR(kTag, "giPrintThreeRows %d: %d blank lines are printed", in.threeRows, kMaxBlankRows);
    rows = kMaxBlankRows;
  }
  for (int i = 0; i < rows; ++i) Append(&out, "%s        \n", m);
  // The closing byte comes after the blank lines and has no line feed of its own.
  out += '\x12';
}

}  // namespace

std::string TraceReportMargin(int printLeft) {
  // 5 gives four blanks, 1 and 0 give none, and 80 gives 79, which is cut to 64 and logged.
  int blanks = printLeft - 1;
  if (blanks < 0) blanks = 0;
  if (blanks > kMaxMargin) {
    LOG_ERROR(kTag, "giPrintLeft %d is more than the printer's line: the margin is %d blanks", printLeft,
              kMaxMargin);
    blanks = kMaxMargin;
  }
  return std::string((size_t)blanks, ' ');
}

namespace {

// A pass over one journal with the layout of its report.
struct PassSetup {
  std::string margin;
  Pass pass;
  // margin is declared before pass and so exists when pass.margin takes its address. A copied
  // PassSetup would still point into the original's string, so it must not be copied. pass()
  // zeroes the counters and the batch.
  PassSetup(const TraceReportInput& in, const Layout* layout) : margin(TraceReportMargin(in.printLeft)), pass() {
    pass.in = &in;
    pass.layout = layout;
    pass.margin = margin.c_str();
    pass.first = true;
  }
};

}  // namespace

int BuildTraceReport(const char* journalPath, const TraceReportInput& in, std::string* text) {
  PassSetup s(in, &kJournal);
  // On failure text is left untouched, since only Compose writes to it.
  if (WalkJournal(journalPath, ReportVisitor, &s.pass) <= 0) return TRACE_REPORT_NO_RECORD;
  Compose(s.pass, text);
  return TRACE_REPORT_OK;
}

int BuildPointsTraceReport(const char* journalPath, const TraceReportInput& in, std::string* text) {
  PassSetup s(in, &kPoints);
  if (WalkPoints(journalPath, &s.pass) <= 0) return TRACE_REPORT_NO_RECORD;
  Compose(s.pass, text);
  return TRACE_REPORT_OK;
}
