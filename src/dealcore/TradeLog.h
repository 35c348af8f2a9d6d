// The journal tradelog: the DynData of every approved financial trade of the batch, appended in
// trade order, found by trace number, marked when voided.
#pragma once
#include "EngineRecords.h"

// The record number (from 1) of the last record FindTradeLog or FindTradeLogAmount matched.
extern int giRecNo;

// Appends dynData with void_flag 0 and casher from gsInData. Always 0: a journal that cannot
// be opened is logged at ERROR, a short append is cut back.
int WriteTradeLog(void);

// FindTradeLog results.
enum { TRADELOG_FOUND = 1, TRADELOG_NOT_FOUND = 0, TRADELOG_MISSING = -1, TRADELOG_NO_SEEK = -2,
       TRADELOG_NO_READ = -3 };
// "000000": the last record; any other trace: the first record whose resF011 equals it. The
// record found goes to dynData, its number to giRecNo.
int FindTradeLog(const char* trace);
// The first record whose resF011 and resF004 equal trace (6) and amount (12): 1, 0 or -1.
int FindTradeLogAmount(const char* trace, const char* amount);
// Sets void_flag of record recNo to 1 in place. 0; the fixed-record reader's code (-1, -3,
// -4) or writer's code (1 to 6) when it failed.
int MarkTradeVoided(int recNo);

// 1 when a record of tradeType ("%02d" in resF000) with resF011 equal to trace (6) and resF004
// equal to amount (12) is in the journal, else 0. Leaves dynData and giRecNo alone.
int TradeLogHasTrade(const char* trace, const char* amount, int tradeType);

// Reads the journal's whole records in order, each one handed to visit with its number, until
// visit returns false or the journal ends (a trailing partial record is logged and skipped).
// The number of records read, or -1 when there is no journal.
typedef bool (*TradeLogVisitor)(const DynData& record, long long recNo, void* ctx);
long long WalkTradeLog(TradeLogVisitor visit, void* ctx);

// The number of whole records of the journal (a trailing partial record does not count); -1
// when there is no journal.
long long TradeLogCount(void);
