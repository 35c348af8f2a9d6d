// Text between the ANSI code page (GBK) and UTF-8, in place, through UTF-16.
#pragma once
#include "CString.h"

void AnsiToUtf8(CString& text);
void Utf8ToAnsi(CString& text);
