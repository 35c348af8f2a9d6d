// The two libraries every engine-reaching call loads from the dispatcher's folder and frees
// before it returns: dealcore.dll (PreDealcore) and tunewise.dll (UpdateParam).
#pragma once

#include "EngineRecords.h"

typedef int(__stdcall* PfnPreDealcore)(const char* unused, InData* inData, DynData* dynData);
typedef int (*PfnUpdateParam)(void);

// The entry points of the current call; null outside it.
extern PfnPreDealcore gpPreDealcore;
extern PfnUpdateParam gpUpdateParam;

// Loads both libraries and binds both entry points. Returns 0; a missing library or entry point
// frees what was loaded, says so in a box titled "警告" (logged where no one can see a box) and
// ends the process with exit code 0.
int LoadTradeLibraries(void);
// Frees dealcore.dll, then tunewise.dll, whichever is loaded.
void FreeTradeLibraries(void);
// Whether LoadTradeLibraries has loaded them in this call.
bool TradeLibrariesLoaded(void);

// Logs the system's text for the thread's last error as "GetLastErrorMsg: = [...]"; nothing when
// the system has no text for it.
void GetLastErrorMsg(void);
