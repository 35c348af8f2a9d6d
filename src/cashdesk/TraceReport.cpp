// The journal print's text: heading, merchant, batch and time, a block per record in list mode,
// the totals of sales, voids and refunds of the printed records, the closing lines.
#include "TraceReport.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "JournalFile.h"
#include "NoteLog.h"

namespace {

const char kTag[] = "View";
const char kRule[] = "--------------------------------";  // 32
const int kMaxMargin = 64;
const int kMaxBlankRows = 99;

void Append(std::string* out, const char* format, ...) {
  char line[512];
  va_list args;
  va_start(args, format);
  int n = vsnprintf(line, sizeof line, format, args);
  va_end(args);
  if (n > 0) out->append(line, (size_t)(n < (int)sizeof line ? n : (int)sizeof line - 1));
}

struct PrintSums {
  int saleCount;
  unsigned long long saleFen;
  int voidCount;
  unsigned long long voidFen;
  int refundCount;
  unsigned long long refundFen;
};

struct RecordPass {
  const TraceReportInput* in;
  const char* margin;
  std::string* text;
  PrintSums sums;
  bool first;
  char batch[7];
};

void RecordBlock(const DynData& rec, RecordPass* p) {
  const char* m = p->margin;
  unsigned long long fen = FieldNumber(rec.resF004, 12);
  if (p->in->mode == TRACE_REPORT_LIST) {
    char masked[24];
    MaskTraceCardNo(rec, p->in->mask, masked, sizeof masked);
    int len = rec.lenF002 < 0 ? 0 : rec.lenF002;
    if (len < (int)strlen(masked)) masked[len] = '\0';
    char voucher[7], casher[sizeof rec.casher + 1];
    FieldText(rec.resF011, 6, voucher);
    FieldText(rec.casher, (int)sizeof rec.casher, casher);
    Append(p->text, "%s%-15.15s  %-19.19s\n", m, GetPrintedTradeTypeName(rec.resF000), masked);
    Append(p->text, "%s%6.6s  %-8.8s", m, voucher, casher);
  }
  if (memcmp(rec.resF000, "02", 2) == 0 || memcmp(rec.resF000, "32", 2) == 0 || memcmp(rec.resF000, "30", 2) == 0) {
    ++p->sums.voidCount;
    p->sums.voidFen += fen;
  } else if (memcmp(rec.resF000, "28", 2) == 0 || memcmp(rec.resF000, "01", 2) == 0) {
    ++p->sums.saleCount;
    p->sums.saleFen += fen;
  } else if (memcmp(rec.resF000, "10", 2) == 0) {
    ++p->sums.refundCount;
    p->sums.refundFen += fen;
  }
  if (p->in->mode == TRACE_REPORT_LIST) {
    char amount[32];
    FormatFen(fen, amount, sizeof amount);
    Append(p->text, "%s RMB:%-s\n", m, amount);
    if (rec.void_flag == 1) Append(p->text, "%s[已撤消]\n", m);
    Append(p->text, "%s%s\n", m, kRule);
  }
}

bool RecordVisitor(const DynData& rec, long long recNo, void* ctx) {
  RecordPass* p = (RecordPass*)ctx;
  if (p->first) {
    TraceBatchNo(rec, p->batch);
    p->first = false;
  }
  RecordBlock(rec, p);
  return recNo < TRACE_REPORT_MAX_RECORDS;
}

}  // namespace

std::string TraceReportMargin(int printLeft) {
  int blanks = printLeft - 1;
  if (blanks < 0) blanks = 0;
  if (blanks > kMaxMargin) {
    LOG_ERROR(kTag, "giPrintLeft %d is more than the printer's line: the margin is %d blanks", printLeft,
              kMaxMargin);
    blanks = kMaxMargin;
  }
  return std::string((size_t)blanks, ' ');
}

int BuildTraceReport(const char* journalPath, const TraceReportInput& in, std::string* text) {
  std::string margin = TraceReportMargin(in.printLeft);
  const char* m = margin.c_str();
  std::string records;
  RecordPass pass = {};
  pass.in = &in;
  pass.margin = m;
  pass.text = &records;
  pass.first = true;
  if (WalkJournal(journalPath, RecordVisitor, &pass) <= 0) return TRACE_REPORT_NO_RECORD;

  std::string& out = *text;
  out.clear();
  Append(&out, in.mode == TRACE_REPORT_SUMMARY ? "%s          交易汇总表\n" : "%s          交易流水表\n", m);
  Append(&out, "%s%s\n", m, kRule);
  Append(&out, "%s商户名称:%s     \n", m, in.merchantName.c_str());
  Append(&out, "%s商户号  :%15.15s\n", m, in.merchantId.c_str());
  Append(&out, "%s终端号  :%8.8s\n", m, in.terminalId.c_str());
  Append(&out, "%s批次号  :%6.6s\n", m, pass.batch);
  Append(&out, "%s日期时间:%4.4s-%2.2s-%2.2s %2.2s:%2.2s:%2.2s\n", m, in.now, in.now + 4, in.now + 6, in.now + 8,
         in.now + 10, in.now + 12);
  if (in.mode == TRACE_REPORT_LIST) {
    Append(&out, "%s交易类型     卡号\n", m);
    Append(&out, "%s凭证号  操作员   金额\n", m);
  }
  Append(&out, "%s%s\n", m, kRule);
  out += records;

  char sale[32], voids[32], refund[32];
  FormatFen(pass.sums.saleFen, sale, sizeof sale);
  FormatFen(pass.sums.voidFen, voids, sizeof voids);
  FormatFen(pass.sums.refundFen, refund, sizeof refund);
  Append(&out, "%s消费笔数:%03d 消费金额:%s\n", m, pass.sums.saleCount, sale);
  Append(&out, "%s撤消笔数:%03d 撤消金额:%s\n", m, pass.sums.voidCount, voids);
  Append(&out, "%s退货笔数:%03d 退货金额:%s\n", m, pass.sums.refundCount, refund);
  Append(&out, "%s%s\n", m, kRule);
  Append(&out, "%s    ***打印完毕***\n", m);
  int rows = in.threeRows < 0 ? 0 : in.threeRows;
  if (rows > kMaxBlankRows) {
    LOG_ERROR(kTag, "giPrintThreeRows %d: %d blank lines are printed", in.threeRows, kMaxBlankRows);
    rows = kMaxBlankRows;
  }
  for (int i = 0; i < rows; ++i) Append(&out, "%s        \n", m);
  out += '\x12';
  return TRACE_REPORT_OK;
}
