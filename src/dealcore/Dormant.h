// Routines the library carries that nothing in the system calls: an older entry point with fixed
// request and response records, a track-data file reader, process and thread look-ups, variants
// of the track parser, reprints by other keys, the journal listing, a totals entry and further
// readers of the account details. None is exported. (The reader of a file of clear keys is not
// carried: keys live only encrypted.)
#pragma once
#include "EngineRecords.h"

#pragma pack(push, 1)
// The older entry point's request (60 bytes).
struct OldTradeRequest {
  char counter[8];       // 0-7 cash-register number
  char casher[8];        // 8-15 operator
  char reserved_16[4];
  char code[2];          // 20-21 "00" to "06"
  char amount[12];       // 22-33
  char reserved_34[4];
  char old_date[4];      // 38-41
  char old_reference[12];  // 42-53
  char old_voucher[6];   // 54-59
};
// Its response (91 bytes, blanks where nothing is written).
struct OldTradeResponse {
  char code[2];
  char bankcode[4];      // first 4 of field 44
  char cardno[20];
  char blanks[4];
  char trace[6];
  char amount[12];
  char text[40];
  char echo[3];          // request bytes 16-18
};
#pragma pack(pop)
static_assert(sizeof(OldTradeRequest) == 60, "older request record");
static_assert(sizeof(OldTradeResponse) == 91, "older response record");

// Maps the request's code ("00" exchange 1, "01" 2, "02" refund 10, "03" balance 3, "04" reprint
// 61, "05" sign-in 0, "06" settlement 4), runs the trade, fills the response. 0, or the trade's
// result; an unknown code gives "Z0" without a trade.
int OldTradeEntry(const OldTradeRequest* request, OldTradeResponse* response);

// The first line of the file trackdata in the current folder, split at '+' or ';', each track
// ending at '?': track 2 (at most 37, buffer 38) and track 3 (at most 104, buffer 105) with their
// lengths. 0; -1 no file or an empty one; -2 no usable track.
int ReadTrackDataFile(char* track2, int* len2, char* track3, int* len3);

// The id of the first running process with this program file name, or 0.
unsigned long FindProcessId(const char* name);
// The first thread id of a process, or 0.
unsigned long FirstThreadId(unsigned long pid);

// ParseTrack2 of entry with its results in the engine's globals (gszTrack2Text, gszTrackCardNo)
// and the code in gsInData.rspcode.
int ParseTrack2ToGlobals(const char* entry);
// A track buffer with its length in front (one byte, then the track): ParseTrack2's results.
int ParseLengthPrefixedTrack(const unsigned char* buf, int size, char* code, char* track, char* cardno);

// Binds the libraries, reads the settings, finds the journal record by trace and amount and
// writes its receipt as a reprint (fixed or template layout). 0; "Y3" or "Y4" in rspcode.
int ReprintByTraceAndAmount(const char* trace, const char* amount, char* rspcode);
// The same for the journal's last record.
int ReprintLastRecord(char* rspcode);

// The journal list (summary 0) or its summary (1) into receipt.txt with the merchant, terminal,
// batch, date and time. 0, -1 when receipt.txt cannot be written.
int WriteJournalListing(int summary);

// The settlement sums of the journal in folder (given with or without its final backslash).
int SettleSumsOfFolder(const char* folder);

// Two more readers of the account details of field 63, for the charge-like types the live code
// does not read: the entry count, or -1 when the field holds none.
int ReadAccountDetailsCredit(const DynData* reply, long long* totalFen);
int ReadAccountDetailsList(const DynData* reply, char names[][21], int maxNames);

// Does nothing.
int DormantNothing(void);
