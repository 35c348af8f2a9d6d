// The front end's program-wide state: the start-up settings, the paths, the two libraries kept
// loaded for the program's life, the one trade request and response, and the flags the close,
// the request mode and the status line share.
#pragma once
#include <windows.h>

#include "CString.h"
#include "Paths.h"
#include "TradeRecords.h"

// The exports the front end binds (see ServiceLibs.h).
typedef int(WINAPI* RoutegateFn)(const TradeRequest* request, TradeResponse* response);
typedef int(WINAPI* GetTradeInfoFn)(TradeRequest* request);
typedef int (*UpdateParamFn)(void);

extern const char kViewTag[];  // "View", the module tag of every log line

extern int giRunMode;      // [TERMINF] giRunMode; 2 = request mode
extern int giCloseMode;    // [TERMINF] giCloseMode: the close after an approved trade
extern int giMessageType;  // [TERMINF] MESSAGE_TYPE: how a request's trade type reads

extern char gszConfigFile[KIVO_PATH_MAX];       // setbench.ini
extern char gszAgentConfigFile[KIVO_PATH_MAX];  // welocfg.ini
extern char gszOperFile[KIVO_PATH_MAX];         // oper.ini
extern char gszPrint[KIVO_PATH_MAX];            // print.txt
extern char gszImageFile[KIVO_PATH_MAX];        // velmora.bmp, the client logo

extern HMODULE ghRoutegateDll;
extern HMODULE ghTunewiseDll;
extern RoutegateFn gpfnRoutegate;
extern GetTradeInfoFn gpfnGetTradeInfo;  // bound in request mode only
extern UpdateParamFn gpfnUpdateParam;

extern TradeRequest gTradeRequest;  // zeroed once at start; a field keeps its last writer's value
extern TradeResponse gTradeResponse;
extern char gszTradeCode[8];

extern int gbClosedExternally;    // a WM_CLOSE came through the queue
extern int giRequestKind;         // request mode: the kind worked out from the request
extern int gbRequestTimerFired;   // the request timer has done its work
extern int gbCodePreset;          // gstrPresetCode holds the code for the next Enter
extern CString gstrPresetCode;

extern int gbStatusFocus;  // the status line has the focus
extern int gbStatusHover;  // the mouse is over the status line
