// The dispatcher's record mapping: a TradeRequest into the engine's InData, the engine's DynData
// back into a TradeResponse, the dispatcher's own answers, and the journal look-up that decides
// between a void and a refund. Pure code over the path table's files.
#pragma once

#include "EngineRecords.h"
#include "TradeRecords.h"

// Widths of the texts that come from the engine's record, clamped before any copy.
enum {
  RSP_CARD_MAX = 20,   // lenF002
  RSP_SUM_MAX = 999,   // lenF046
  RSP_LIST_MAX = 4000  // lenF047
};

// The trade code of a request: the two bytes cut of blanks and tabs at both ends, read as a
// decimal number (a code that does not start with a digit reads as 0). -1 when nothing is left,
// else 0 and *type.
int ParseTradeCode(const char code[2], int* type);

// Fills inData (zeroed by the caller) from the request. 0; -1 the trade code is empty; -2 a void
// or refund and PROGRAM_VER of gsPOSINI cannot be read. With PROGRAM_VER 1 a void or refund is
// sent as a void when the journal holds its original, else as a refund.
int MapRequestToInData(InData* inData, const TradeRequest* request);

// 1 when gsTRADELOG holds a record whose counter_trace begins with trace and whose businessday
// is the 8 bytes of date; 0 none (or an empty trace); -1 the journal cannot be opened. A partial
// last record ends the scan.
int FindOriginalTrade(const char* trace, const char* date);

// The engine's answer into the response (zeroed by the caller): code, text, amount, merchant,
// terminal, card, local year + MMDD, time, trace, expiry, reference, batch; the balance fields
// too when returnedType is 3 and the final code is "00". year is the local clock's, 4 digits.
void MapDynToResponse(const DynData* dyn, int returnedType, const char year[4], TradeResponse* response);

// The dispatcher's own answer: the whole response zero but the code and text. text NULL: no
// entry in rspcode.ini, the text is "交易失败". A text over 40 bytes is cut to 40.
void SetOwnAnswer(TradeResponse* response, const char* code, const char* text);

// Writes the request's and the response's fields to the log under their names, with their
// widths; card numbers masked.
void LogRequest(const TradeRequest* request);
void LogInData(const InData* inData);
void LogResponse(const TradeResponse* response);

// The first 6 and last 4 characters of a card number, '*' between (shorter ones starred
// whole), terminated. out holds RSP_CARD_MAX + 1 bytes.
void MaskCardForLog(const char* pan, int len, char* out);
