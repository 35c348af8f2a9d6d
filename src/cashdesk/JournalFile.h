// The front end's reading of the journal tradelog: whole DynData records in file order, as the
// journal list, the daily totals and the journal print take them. The file is only read.
#pragma once
#include "EngineRecords.h"

// Hands each whole record (numbered from 1) to visit until visit returns false or a read comes
// short: a trailing partial record is left out. The number of records read, -1 when the journal
// cannot be opened.
typedef bool (*JournalVisitor)(const DynData& record, long long recNo, void* ctx);
long long WalkJournal(const char* path, JournalVisitor visit, void* ctx);

// The digits of a fixed field (no terminator needed) up to its width or its first non-digit, as
// a number; 0 for none. width is at most 18, so the value always fits.
unsigned long long FieldNumber(const char* field, int width);
