// Amounts in fen as yuan text, and local date and time stamps.
#pragma once

const char* FenToYuanStr(long fen);          // static: "123.45" for 12345
const char* IntToStr(int value);             // static: "%d"
int GetCurDate(char* out);                   // 9 bytes "YYYYMMDD"; 0, -1 no local time or no out, -2
int GetCurDateTime(char* out);               // 21 bytes "YYYY-MM-DD hh:mm:ss"; 0, -1, -2
// mode 1: YYYYMMDDhhmmss (14), mode 2: MMDDhhmmss (10), no terminator; other modes write nothing.
void GetTimeStamp(char* out, int mode);
const char* GetBracketTime(void);            // static: "[YYYY-MM-DD][hh:mm:ss]"
