// The texts the journal list and the journal print make of one journal record: trade type
// names, the amount, the masked card number and the batch number.
#pragma once
#include <stddef.h>

#include "EngineRecords.h"

// The internal trade type of a record (the number in resF000); -1 when it holds no digit.
int JournalTradeType(const DynData& record);

// The list's name of the internal type in the two characters of resF000 ("消费"; "其它" and the
// two characters for a type without a name), into out (at least 16 bytes).
void GetTradeTypeName(const char* resF000, char* out, size_t cap);
// The printed name of the two digits of resF000 ("消费(SALE)" ...; "错误" for any other).
const char* GetPrintedTradeTypeName(const char* resF000);

// The list's amount: whole yuan of the first 10 digits of resF004, a point, its last 2 digits
// ("123.45"); empty for a balance inquiry (type 3); "0." when the message format is not 0 to 2.
// out holds at least 16 bytes.
void FormatTraceAmount(const DynData& record, int formatValid, char* out, size_t cap);
// A sum in fen as "%llu.%02llu" (yuan, point, two digits) into out (at least 24 bytes).
void FormatFen(unsigned long long fen, char* out, size_t cap);

// The masking settings of the journal, read once (STAR_CARD, LEFT_STAR_CARD, RIGHT_STAR_CARD of
// TERMINF in cfgPath; a missing one counts as 0 and is logged).
struct TraceMaskSettings {
  int star;
  int left;
  int right;
};
void LoadTraceMaskSettings(const char* cfgPath, TraceMaskSettings* out);
extern TraceMaskSettings gTraceMask;  // the journal dialog's, read when it is constructed

// The card number of resF002 over its text length (at most 20), masked by the settings, into
// out (at least 21 bytes, terminated).
void MaskTraceCardNo(const DynData& record, const TraceMaskSettings& mask, char* out, size_t cap);

// The batch number, characters 2 to 7 of resF060, terminated (7 bytes).
void TraceBatchNo(const DynData& record, char out[7]);
// A fixed field as a terminated text of at most width bytes (out holds width + 1).
void FieldText(const char* field, int width, char* out);
