// Resource ids of the dialog host and its test library (test only). The shared dialogs' ids are
// the engine's, PIN pad's and front end's.
#ifndef DIALOGHOST_IDS_H
#define DIALOGHOST_IDS_H

#define IDD_AMOUNT_INPUT 7000
#define IDD_SUPERVISOR_CHECK 103
#define IDD_PASSWORD_INPUT 6000
#define IDD_SKIN_SAMPLE 7100
#define IDD_BUTTON_PAGE 7200
#define IDD_HOST_MAIN 7300

#define IDB_SKIN_BUTTON_NORMAL 133
#define IDB_SKIN_BUTTON_PRESSED 134
#define IDB_SKIN_BUTTON_HOVER 135

#define IDC_SAMPLE_TEXT 7101
#define IDC_SAMPLE_SWAPS 7102
#define IDC_SAMPLE_INIT 7103

#define IDC_BUTTON_ENABLED 7201
#define IDC_BUTTON_DISABLED 7202
#define IDC_BUTTON_CLICKS 7203

#endif
