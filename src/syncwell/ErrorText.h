// The system's text for the last error, logged.
#pragma once

// Logs "GetLastErrorMsg: = [text]" (the text without its line end) with the given module tag.
void GetLastErrorMsg(const char* tag = "CWelo");
