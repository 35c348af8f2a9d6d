// Resource ids of cashdesk.exe: every template, picture, string and control id of the front end,
// one block per dialog (a dialog may keep its block in an ids header of its own, included here).
// Control ids repeat between dialogs; each name carries its dialog.
#pragma once

#include "ConsumeTypeIds.h"
#include "OrigTraceIds.h"

// ---- Templates (the numbers the other programs and the shared dialogs expect)
#define IDD_ABOUTBOX 100
#define IDS_ABOUTBOX 101
#define IDD_SUPERVISOR_CHECK 103
#define IDD_MANAGEMENT 104
#define IDD_RUDIRI_DIALOG 105
#define IDD_OPER 106
#define IDD_PASSWORD_INPUT 107
#define IDD_SUM 110
#define IDD_TRACE 111
#define IDD_AMOUNT_INPUT 113
#define IDD_QUERY_DATE 147
#define IDD_TRADE_LIST 148
#define IDD_TRADE_RECORD 149

// ---- Icon, pictures, accelerators
#define IDR_MAINFRAME 128         // the program and tray icon
#define IDR_ACCELERATOR 130
#define IDB_CAPTION_LOGO 131      // 7 x 7
#define IDB_BACKDROP 132          // 255 x 194, loaded and not drawn
#define IDB_SKIN_BUTTON_NORMAL 133
#define IDB_SKIN_BUTTON_PRESSED 134
#define IDB_SKIN_BUTTON_HOVER 135
#define IDB_CLOSE_HOVER 136       // 14 x 14
#define IDB_CLOSE 137
#define IDB_MINIMIZE 140
#define IDB_MINIMIZE_HOVER 141
#define ID_SELF_CHECKING_HOTKEY 32771  // F8
#define ID_MANAGEMENT_HOTKEY 32772     // F9
#define IDM_ABOUTBOX 0x0010

// ---- Main window (template 105)
#define IDC_OPERATOR 1000
#define IDC_PASSWORD 1001
#define IDC_BTN_CONSUME 1002
#define IDC_BTN_BALANCE 1003
#define IDC_BTN_SIGN_IN 1004
#define IDC_BTN_SIGN_OUT 1005
#define IDC_BTN_REPRINT 1006
#define IDC_BTN_SETTLE 1007
#define IDC_BTN_TRACE 1008
#define IDC_BTN_SUM 1009
#define IDC_BTN_SETTLE_PRINT 1010
#define IDC_BTN_UNDO 1011
#define IDC_BTN_REFUND 1012
#define IDC_BTN_EXCHANGE 1013
#define IDC_BTN_RECHARGE 1014
#define IDC_BTN_SELF_CHECKING 1015
#define IDC_STATUS 1021
#define IDC_FUNCTION 1022
#define IDC_LOGO 1024
#define IDC_FUNCTION_LABEL 1025
#define IDC_OPERATOR_LABEL 1029
#define IDC_PASSWORD_LABEL 1030
#define IDC_FUNCTION_FRAME 1031
#define IDC_COUNTER_LABEL 1032
#define IDC_COUNTER_NO 1033
#define IDC_AMOUNT_LABEL 1034
#define IDC_AMOUNT 1035
#define IDC_BTN_MANAGEMENT 1051

// ---- About box (template 100)
#define IDC_ABOUT_TEXT 1100

// ---- Purchase items (template 145): ConsumeTypeIds.h

// ---- Management (template 104), date range (147), operator maintenance (106), journal (111)
// and daily totals (110): their ids in a header of their own
#include "BackOfficeIds.h"

// ---- Detail-upload list (template 148) and item details (template 149): TradeListIds.h, TradeRecordIds.h

// ---- Original trace number (template 109): OrigTraceIds.h
