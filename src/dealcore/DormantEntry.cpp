// The older entry point: fixed 60-byte request and 91-byte response records around one trade.
#include <string.h>

#include "CfgFile.h"
#include "Dormant.h"
#include "EngineGlobals.h"
#include "EngineLibs.h"
#include "NoteLog.h"
#include "Paths.h"
#include "TradeFlow.h"

namespace {

// Turns a fixed-width request into one trade and its outcome into a blank-padded response. The
// request's code selects the trade type, the fields go into a zeroed InData, and Dealcore runs
// between binding and freeing the libraries. Past the null check, every path fills the response
// from that same InData, so failures are reported through its rspcode too.
const char kTag[] = "SALE";

struct CodeMap {
  const char* code;
  int type;
};
const CodeMap kCodes[] = {{"00", 1}, {"01", 2}, {"02", 10}, {"03", 3}, {"04", 61}, {"05", 0}, {"06", 4}};

// Copies the shorter of the two widths and adds no terminator; the rest of dst keeps its earlier
// zeros or blanks.
void Put(char* dst, size_t width, const char* src, size_t n) { memcpy(dst, src, n < width ? n : width); }

}  // namespace

int OldTradeEntry(const OldTradeRequest* request, OldTradeResponse* response) {
  if (request == nullptr || response == nullptr) return -1;
  InitPaths();
  // Static, so it outlives the call and must be zeroed each time, or fields of the previous trade
  // would remain.
  static InData in;
  memset(&in, 0, sizeof in);
  int type = -1;
  for (const CodeMap& m : kCodes)
    if (memcmp(request->code, m.code, 2) == 0) type = m.type;
  int result = 0;
  if (type < 0) {
    LOG_ERROR(kTag, "older entry: trade code [%.2s] unknown", request->code);
    // The result stays 0 here, so a caller has to look at the response code to notice an unknown
    // trade code.
    memcpy(in.rspcode, "Z0", 3);
  } else {
    in.tratype = type;
    Put(in.counter, sizeof in.counter, request->counter, sizeof request->counter);
    Put(in.casher, sizeof in.casher, request->casher, sizeof request->casher);
    Put(in.amount, 12, request->amount, sizeof request->amount);
    Put(in.old_date, 4, request->old_date, sizeof request->old_date);
    Put(in.old_reference, 12, request->old_reference, sizeof request->old_reference);
    // The request has a single voucher field, which supplies both orgno and reprint_no.
    Put(in.orgno, 6, request->old_voucher, sizeof request->old_voucher);
    Put(in.reprint_no, 6, request->old_voucher, sizeof request->old_voucher);
    int bound = myloaddll();
    if (bound != BIND_OK) {
      memcpy(in.rspcode, "ZB", 3);
      result = bound;
    } else {
      result = Dealcore(nullptr, &in);
    }
    myfreedll();
  }
  memset(response, ' ', sizeof *response);
  memcpy(response->code, in.rspcode, 2);
  char key[3] = {in.rspcode[0], in.rspcode[1], 0};
  char text[256];
  // An empty code, or one without an entry in section RETCODE, gets the general error text.
  if (key[0] == '\0' || GetCfgItemN(gsRspCodeIni, "RETCODE", key, text, sizeof text) != 0)
    strcpy(text, "其它错误");
  Put(response->text, sizeof response->text, text, strlen(text));
  Put(response->bankcode, sizeof response->bankcode, in.res_bankcode, 4);
  Put(response->cardno, sizeof response->cardno, in.cardno, sizeof in.cardno);
  Put(response->trace, sizeof response->trace, in.res_trace, 6);
  Put(response->amount, sizeof response->amount, in.amount, 12);
  memcpy(response->echo, request->reserved_16, sizeof response->echo);
  char* p = (char*)response;
  // Whole fields were copied together with their zero padding; the record promises blanks, so the
  // zeros are replaced last.
  for (size_t i = 0; i < sizeof *response; ++i)
    if (p[i] == '\0') p[i] = ' ';
  return result;
}
