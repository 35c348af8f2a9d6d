// Resource and control ids of setbench.exe, shared by its templates and its code.
#pragma once

#define IDD_ABOUTBOX 100
#define IDS_ABOUTBOX 101
#define IDD_TOOL 102
#define IDD_SUPERVISOR_CHECK 103
#define IDD_COMM_PAGE 104
#define IDD_MERCHANT_PAGE 105
#define IDD_SYSTEM_PAGE 106
#define IDD_FUNCTION_PAGE 108
#define IDI_TOOL 128
#define IDB_SKIN_BUTTON_NORMAL 134
#define IDB_SKIN_BUTTON_PRESSED 135
#define IDB_SKIN_BUTTON_HOVER 136
#define IDB_CLOSE_HOVER 137
#define IDB_CLOSE_NORMAL 138
#define IDB_TITLE_MARK 139

#define IDM_ABOUTBOX 0x0010  // system command of the about box

// Main dialog (102).
#define IDC_TAB 1000
#define IDC_BTN_OK 1001
#define IDC_BTN_CANCEL 1002

// Communication page (104).
#define IDC_HOST_IP 1001
#define IDC_HOST_PORT 1002
#define IDC_TPDU 1003
#define IDC_MESSAGE_TYPE 1004
#define IDC_PIN_COM 1010

// Merchant page (105).
#define IDC_TERM_ID 1006
#define IDC_MCHT_ID 1007
#define IDC_MCHT_E_NAME 1008
#define IDC_MCHT_NAME 1011

// System page (106).
#define IDC_PIN_INDEX 1008
#define IDC_MAC_INDEX 1009
#define IDC_REFUND_MAX_AMT 1010
#define IDC_PRINT_MODE 1012
#define IDC_PRINT_COM 1013
#define IDC_PRINT_LPT 1014
#define IDC_CLOSE_MODE 1015
#define IDC_SET_FOCUS 1016
#define IDC_PIN_TYPE 1017
#define IDC_MK_INDEX 1018
#define IDC_ENCRYPTION 1019
#define IDC_REFUND_ENABLE 1020
#define IDC_RUN_MODE 1021
#define IDC_LOG_LEVEL 1022
#define IDC_PRINT_MIS 1023
#define IDC_PING 1024
#define IDC_SEND_WAY 1025
#define IDC_NEED_ACTIVE_DLG 1026
#define IDC_NEED_CONFIRMCARD_DLG 1027
#define IDC_NEED_CARD_DLG 1028
#define IDC_PRINTER_NAME 1029
#define IDC_PAPER 1030
#define IDC_BALANCE_VIEW 1092

// Function page (108): the rows' fields are in FunctionRows.cpp; these are the hidden buttons.
#define IDC_SAVE_FUNCTIONS 1028
#define IDC_CANCEL_FUNCTIONS 1029
