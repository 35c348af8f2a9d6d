// Template and control ids of the layer's test dialogs (afx_test.rc, testdll/testdll.rc).
#pragma once

#define IDD_KEYS 100
#define IDD_OWNER 101
#define IDD_REFLECT 102
#define IDD_DDX 103
#define IDD_ID2 104
#define IDD_PAGE 105
#define IDD_CONTROLS 106

#define IDC_EDIT 1000
#define IDC_DRAWN 1001
#define IDC_PLAIN 1002
#define IDC_LABEL 1004
#define IDC_PLAIN_LABEL 1005
#define IDC_TEXT 1010
#define IDC_NUMBER 1011
#define IDC_CHECK 1012
#define IDC_LIMITED 1013
#define IDC_COMMAND 1020
#define IDC_LIST 1030
#define IDC_COMBO 1031
#define IDC_TAB 1032
#define IDC_PROGRESS 1033
#define IDC_DATE 1034
// No template needs this one: CGridList gives it to the edit it creates at run time, and its
// message map uses it to recognise that edit's EN_KILLFOCUS.
#define IDC_CELL_EDITOR 5000

#define IDS_PROMPT 200
