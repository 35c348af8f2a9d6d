// Dialog templates and control ids of dealcore.dll's own resources. Plain defines, so the .rc
// uses them as well.
#ifndef DEALCORE_ENGINE_IDS_H
#define DEALCORE_ENGINE_IDS_H

#define IDD_AMOUNT_INPUT 7000
#define IDD_CONFIRM_CARD 7001
#define IDD_REFUND_INFO 7002
#define IDD_PROMPT 7003
#define IDD_SWIPE_CARD 7004
#define IDD_TRACE_NO 7005
#define IDD_ACCOUNT_LIST 7006

#define IDC_CONFIRM_CARD_EDIT 1016
#define IDC_REFUND_DATE_LABEL 15002
#define IDC_REFUND_DATE 1021
#define IDC_REFUND_REFER_LABEL 15003
#define IDC_REFUND_REFER 1022
#define IDC_PROMPT_TEXT 1001
#define IDC_SWIPE_EDIT 1015
#define IDC_TRACE_LABEL 15004
#define IDC_TRACE_EDIT 1011
#define IDC_TRACE_OK 1012
#define IDC_ACCOUNT_LIST 7003
#define IDC_ACCOUNT_HINT 7004

#endif
