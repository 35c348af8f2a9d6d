// The detail files as files: tradelist.dat (trades whose item details wait to be entered) and
// record\traderecord.txt (entered details waiting for upload). Appends use text append mode;
// every other change writes the whole new content to "<file>.tmp" beside the file and moves it
// over the file, so a failure leaves the old file whole; an empty result deletes the file.
// Line formats and reader rules: TradeLines.h.
#pragma once
#include <string>
#include <vector>

// Every line of a text file, each with its "\n" (also the last). 0, or -1 when it cannot be opened.
int ReadTextLines(const char* path, std::vector<std::string>* lines);
// Replaces the file by the lines, or deletes it when there are none. 0; -1 the new content
// cannot be written; -2 it cannot take the file's place, or the file cannot be deleted.
int RewriteTextLines(const char* path, const std::vector<std::string>& lines);

// Appends one line (with its "\n") in text append mode ("a+"). 0, or -1 when the file can be
// neither opened nor created, or the write fails.
int AppendTextLine(const char* path, const char* line);

// The lines of tradelist.dat that readers keep (IsTradeListLineKept), in file order, each with
// its "\n". 0, or -1 when the file cannot be opened.
int LoadTradeList(const char* listPath, std::vector<std::string>* lines);

// 1 when the record file holds a record line (IsTradeRecordLine) whose characters 1 to 38 equal
// the first 38 of listLine, 0 when none does, -1 when the file cannot be opened.
int HasTradeRecord(const char* recordPath, const char* listLine);

// Stores the record line of key (state "0") with the goods JSON. Without replace it is appended.
// With replace the file is rewritten: lines with exactly 4 "|" stay in order, the first line of
// the key is replaced (later ones of the key dropped), other lines dropped; no line of the key:
// the new line goes to the end; a file that cannot be read is appended to. 0, or -1 (nothing changed): a bad key or JSON
// (FormatTradeRecordLine), the file cannot be read, written or replaced.
int SaveTradeRecord(const char* recordPath, const char* key, const char* json, int replace);

// The goods JSON of the first whole record line of key. 1 found, 0 none, -1 cannot open.
int LoadTradeRecord(const char* recordPath, const char* key, std::string* json);

// After an upload: every non-empty record line not beginning with "0" is an uploaded trade; it
// removes the first of listLines (the kept lines read when the list was opened) with its key,
// and is dropped. Lines beginning with "0" stay. tradelist.dat is then rewritten from the
// remaining listLines and the record file from the kept lines (each deleted when empty).
// *retained: the record lines kept. 0; -1 the record file cannot be opened (nothing changed);
// -2 tradelist.dat cannot be rewritten (nothing changed); -3 the record file cannot be
// rewritten (tradelist.dat is already rewritten, the record file keeps its old content).
// listLines is updated once tradelist.dat is rewritten.
int ReconcileTradeFiles(const char* listPath, const char* recordPath, std::vector<std::string>* listLines,
                        int* retained);
