// The dispatcher's record mapping (see TradeMap.h). Every field is copied by its width: the
// records' full-width texts carry no terminator.
#include "TradeMap.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "CfgFile.h"
#include "NoteLog.h"
#include "Paths.h"
#include "Trim.h"

namespace {

// Turns the front end's fixed-width request into the engine's record and the engine's answer back
// into a response. MapRequestToInData reads the trade code, copies the fields, adds the account
// texts for code 0 and may exchange void and refund after FindOriginalTrade has scanned the
// journal. After the engine call MapDynToResponse builds the response, while SetOwnAnswer builds
// one when the dispatcher itself ends the trade. The mappings write just the bytes they have, so
// records zeroed beforehand are what keeps the rest of each field empty.
const char kTag[] = "Interface";
const char kTermSection[] = "TERMINF";

// Negative values become 0 and values above high become high: with high 20, -1 gives 0, 19 stays
// 19 and 25 gives 20.
int Clamp(int value, int high) { return value < 0 ? 0 : value > high ? high : value; }

// The precision in %.*s stops the read at the field's width, which a plain %s would overrun on a
// full field without a terminator.
void LogText(const char* prefix, const char* name, const char* field, int width) {
  LOG_DEBUG(kTag, "%s%s: = [%.*s]", prefix, name, width, field);
}

// The length is measured within the width, as a full card field has no terminator. The buffer has
// the size MaskCardForLog asks for.
void LogCard(const char* prefix, const char* name, const char* field, int width) {
  int len = (int)strnlen(field, (size_t)width);
  char masked[RSP_CARD_MAX + 1];
  MaskCardForLog(field, len, masked);
  LOG_DEBUG(kTag, "%s%s: = [%s]", prefix, name, masked);
}

// Takes the log name and the width from the member itself, so the member must be a char array; for
// a pointer sizeof would give the pointer's size.
#define LOG_FIELD(prefix, rec, member) LogText(prefix, #member, (rec)->member, (int)sizeof((rec)->member))

// PROGRAM_VER as a number. false when it cannot be read.
bool ReadProgramVer(int* value) {
  char text[100];
  if (GetCfgItemN(gsPOSINI, kTermSection, "PROGRAM_VER", text, sizeof text) != 0) return false;
  *value = atoi(text);
  return true;
}

// Copies a JSON text of the request into a terminated buffer, cut of blanks at both ends; the
// length of what is left.
int TrimmedCopy(const char* field, size_t width, char* out) {
  // out must hold width + 1 bytes, the last one for the terminator that AllTrim and strlen rely
  // on. A zero byte inside the field ends the text early.
  memcpy(out, field, width);
  out[width] = '\0';
  AllTrim(out);
  return (int)strlen(out);
}

}  // namespace

void MaskCardForLog(const char* pan, int len, char* out) {
  len = Clamp(len, RSP_CARD_MAX);
  // A 16-digit number keeps positions 0 to 5 and 12 to 15 and gets six stars between. With 10
  // characters or fewer the first 6 and last 4 would cover the whole number, so everything is
  // starred.
  for (int i = 0; i < len; ++i) out[i] = (len > 10 && (i < 6 || i >= len - 4)) ? pan[i] : '*';
  out[len] = '\0';
}

int ParseTradeCode(const char code[2], int* type) {
  // The two bytes have no terminator, so they are copied into three before trimming. "03" and "3 "
  // both give 3, while two blanks leave nothing and return -1.
  char text[3] = {code[0], code[1], '\0'};
  AllTrim(text);
  if (text[0] == '\0') return -1;
  *type = atoi(text);
  return 0;
}

// trace must be terminated, since its length is taken with strlen; date is compared by width and
// needs no terminator. The scan runs from the start of the journal and stops at the first match.
int FindOriginalTrade(const char* trace, const char* date) {
  FILE* f = fopen(gsTRADELOG, "rb");
  if (!f) {
    LOG_INFO(kTag, "FindOriginalTrade: the journal %s cannot be opened", gsTRADELOG);
    return -1;
  }
  size_t len = strlen(trace);
  int found = 0;
  DynData rec;
  // A trace longer than the record's field matches nothing.
  if (len > 0 && len <= sizeof rec.counter_trace) {
    int number = 0;
    // Asks for one whole record at a time, so fread returns 0 at the end of the file or on an
    // incomplete record and the loop ends.
    while (!found && fread(&rec, sizeof rec, 1, f) == 1) {
      ++number;
      if (memcmp(rec.counter_trace, trace, len) == 0 && memcmp(rec.businessday, date, sizeof rec.businessday) == 0) {
        LOG_INFO(kTag, "FindOriginalTrade: record %d is the original of [%s] [%.8s]", number, trace, date);
        found = 1;
      }
    }
  }
  fclose(f);
  if (!found) LOG_INFO(kTag, "FindOriginalTrade: no original of [%s] [%.8s]", trace, date);
  return found;
}

int MapRequestToInData(InData* in, const TradeRequest* req) {
  int type = 0;
  if (ParseTradeCode(req->tratype, &type) != 0) {
    LOG_ERROR(kTag, "request->tratype: = [%.2s] is empty", req->tratype);
    return -1;
  }
  in->tratype = type;

  // Each copy uses the request field's width, so the engine's field must be at least as wide.
  memcpy(in->counter, req->CashRegNo, sizeof req->CashRegNo);
  memcpy(in->casher, req->CasherNo, sizeof req->CasherNo);
  memcpy(in->amount, req->TransAmount, sizeof req->TransAmount);
  memcpy(in->platno, req->PlatNo, sizeof req->PlatNo);
  memcpy(in->storeno, req->StoreNo, sizeof req->StoreNo);
  memcpy(in->businessday, req->BusinessDay, sizeof req->BusinessDay);
  memcpy(in->counter_trace, req->CashTraceNo, sizeof req->CashTraceNo);
  // One byte more than the field, zeroed, ends the text even when the field is full;
  // FindOriginalTrade needs this for the trace.
  char originDate[sizeof req->OriginDate + 1] = {0};
  char originTrace[sizeof req->OriginTraceNo + 1] = {0};
  memcpy(originDate, req->OriginDate, sizeof req->OriginDate);
  memcpy(originTrace, req->OriginTraceNo, sizeof req->OriginTraceNo);
  LogRequest(req);

  if (type == 0) {
    char sum[sizeof req->Account_sum + 1];
    char list[sizeof req->Account_list + 1];
    // The lengths are those after trimming and travel beside the texts, which are copied without a
    // terminator.
    in->Account_sumlen = TrimmedCopy(req->Account_sum, sizeof req->Account_sum, sum);
    in->Account_listlen = TrimmedCopy(req->Account_list, sizeof req->Account_list, list);
    memcpy(in->Account_sum, sum, (size_t)in->Account_sumlen);
    memcpy(in->Account_list, list, (size_t)in->Account_listlen);
  }

  if (type == 1 || type == 2) {
    // The setting is read for voids and refunds alone, so other trades go on even when it cannot
    // be read. The -2 makes RunTrade end the trade before the libraries are loaded.
    int programVer = 0;
    if (!ReadProgramVer(&programVer)) {
      LOG_ERROR(kTag, "Read  setbench.ini  failed[%s]", "读取setbench.ini配置文件配置参数PROGRAM_VER失败");
      return -2;
    }
    if (programVer == 1) {
      // The journal decides, not the code that was sent: code 2 with its original found goes out
      // as 1, and code 1 without one goes out as 2. A journal that cannot be opened returns -1 and
      // so also means refund.
      in->tratype = FindOriginalTrade(originTrace, originDate) == 1 ? 1 : 2;
      LOG_INFO(kTag, "trade code %d sent as %d (%s)", type, in->tratype, in->tratype == 1 ? "void" : "refund");
    }
  }
  // Logged last, so the log shows the trade code the engine will really get.
  LogInData(in);
  return 0;
}

void MapDynToResponse(const DynData* dyn, int returnedType, const char year[4], TradeResponse* rsp) {
  memcpy(rsp->ResponseCode, dyn->resF039, sizeof rsp->ResponseCode);
  memcpy(rsp->ResponseMsg, dyn->resF056, sizeof rsp->ResponseMsg);
  memcpy(rsp->TransAmount, dyn->resF004, sizeof rsp->TransAmount);
  memcpy(rsp->MerchantID, dyn->resF042, sizeof rsp->MerchantID);
  memcpy(rsp->TerminalID, dyn->resF041, sizeof rsp->TerminalID);
  // The length comes from the engine's record and is limited before it drives the copy, or a large
  // or negative value would write past CardNo.
  int cardLen = Clamp(dyn->lenF002, RSP_CARD_MAX);
  if (cardLen != dyn->lenF002) LOG_WARN(kTag, "lenF002 %d clamped to %d", dyn->lenF002, cardLen);
  memcpy(rsp->CardNo, dyn->resF002, (size_t)cardLen);
  // The engine's date has month and day but no year, so the local year goes in front: "2031" and
  // "0415" give "20310415".
  memcpy(rsp->TransDate, year, 4);
  memcpy(rsp->TransDate + 4, dyn->resF013, sizeof dyn->resF013);
  memcpy(rsp->TransTime, dyn->resF012, sizeof rsp->TransTime);
  memcpy(rsp->CardTraceNo, dyn->resF011, sizeof rsp->CardTraceNo);
  memcpy(rsp->Expr, dyn->resF014, sizeof rsp->Expr);
  memcpy(rsp->ReferenceNo, dyn->resF037, sizeof rsp->ReferenceNo);
  memcpy(rsp->BathNo, dyn->resF060 + 2, sizeof rsp->BathNo);

  // returnedType is the code in the engine's record after the call, not the one in the request.
  // For other trades or a refused one the balance fields stay as the caller zeroed them.
  if (returnedType == 3 && memcmp(dyn->resF039, "00", 2) == 0) {
    memcpy(rsp->Balance_drug, dyn->resF054 + 2, sizeof rsp->Balance_drug);
    memcpy(rsp->Balance_nodrug, dyn->resF054 + 11, sizeof rsp->Balance_nodrug);
    memcpy(rsp->Account_credit, dyn->resF061 + 2, sizeof rsp->Account_credit);
    // Both lengths are limited like the card's, each to its own maximum, before they are used as
    // copy sizes.
    int sumLen = Clamp(dyn->lenF046, RSP_SUM_MAX);
    int listLen = Clamp(dyn->lenF047, RSP_LIST_MAX);
    if (sumLen != dyn->lenF046) LOG_WARN(kTag, "lenF046 %d clamped to %d", dyn->lenF046, sumLen);
    if (listLen != dyn->lenF047) LOG_WARN(kTag, "lenF047 %d clamped to %d", dyn->lenF047, listLen);
    memcpy(rsp->Account_sum, dyn->resF046, (size_t)sumLen);
    memcpy(rsp->Account_list, dyn->resF047, (size_t)listLen);
  }
  LogResponse(rsp);
}

void SetOwnAnswer(TradeResponse* rsp, const char* code, const char* text) {
  // Clears anything mapped earlier, so no engine data stays beside the dispatcher's own code.
  memset(rsp, 0, sizeof *rsp);
  memcpy(rsp->ResponseCode, code, sizeof rsp->ResponseCode);
  if (!text) text = "交易失败";
  // strnlen limits the copy to the field; a text that fills it is left without a terminator, so
  // readers must go by the width.
  memcpy(rsp->ResponseMsg, text, strnlen(text, sizeof rsp->ResponseMsg));
}

void LogRequest(const TradeRequest* r) {
  const char* p = "request->";
  LOG_FIELD(p, r, PlatNo);
  LOG_FIELD(p, r, CashRegNo);
  LOG_FIELD(p, r, CasherNo);
  LOG_FIELD(p, r, StoreNo);
  LOG_FIELD(p, r, CashTraceNo);
  LOG_FIELD(p, r, tratype);
  LOG_FIELD(p, r, TransAmount);
  LOG_FIELD(p, r, BusinessDay);
  LOG_FIELD(p, r, OriginDate);
  LOG_FIELD(p, r, OriginTraceNo);
  LOG_FIELD(p, r, Account_sum);
  LOG_FIELD(p, r, Account_list);
}

// The number fields are logged one by one because LOG_FIELD handles text arrays only.
void LogInData(const InData* in) {
  const char* p = "inData->";
  LOG_DEBUG(kTag, "inData->tratype: = [%d]", (int)in->tratype);
  LOG_FIELD(p, in, counter);
  LOG_FIELD(p, in, casher);
  LOG_FIELD(p, in, amount);
  LOG_FIELD(p, in, platno);
  LOG_FIELD(p, in, storeno);
  LOG_FIELD(p, in, businessday);
  LOG_FIELD(p, in, counter_trace);
  LOG_DEBUG(kTag, "inData->Account_sumlen: = [%d]", (int)in->Account_sumlen);
  LOG_FIELD(p, in, Account_sum);
  LOG_DEBUG(kTag, "inData->Account_listlen: = [%d]", (int)in->Account_listlen);
  LOG_FIELD(p, in, Account_list);
}

void LogResponse(const TradeResponse* r) {
  const char* p = "response ";
  LOG_FIELD(p, r, ResponseCode);
  LOG_FIELD(p, r, ResponseMsg);
  LOG_FIELD(p, r, TransAmount);
  LOG_FIELD(p, r, MerchantID);
  LOG_FIELD(p, r, TerminalID);
  // The card number goes through LogCard rather than LOG_FIELD, which would write it in full.
  LogCard(p, "CardNo", r->CardNo, (int)sizeof r->CardNo);
  LOG_FIELD(p, r, TransDate);
  LOG_FIELD(p, r, TransTime);
  LOG_FIELD(p, r, CardTraceNo);
  LOG_FIELD(p, r, ReferenceNo);
  LOG_FIELD(p, r, BathNo);
  LOG_FIELD(p, r, Balance_drug);
  LOG_FIELD(p, r, Balance_nodrug);
  LOG_FIELD(p, r, Account_credit);
  LOG_FIELD(p, r, Account_sum);
  // The account list of a balance answer can hold card numbers: only its size is logged.
  LOG_DEBUG(kTag, "response Account_list: = [%d bytes]", (int)strnlen(r->Account_list, sizeof r->Account_list));
}
