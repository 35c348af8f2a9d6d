// Control ids of the shared dialogs, the same in every module (the template ids and the id by
// which the amount dialog addresses its edit are the module's own). Plain defines, so the .rc
// fragments use them as well.
#ifndef KIVO_SHARED_DLG_IDS_H
#define KIVO_SHARED_DLG_IDS_H

#define IDC_AMOUNT_PROMPT 15001
#define IDC_AMOUNT_EDIT 1014

#define IDC_SUPERVISOR_NUMBER_LABEL 1040
#define IDC_SUPERVISOR_PASSWORD_LABEL 1030
#define IDC_SUPERVISOR_NUMBER 1041
#define IDC_SUPERVISOR_PASSWORD 1001
#define IDC_SUPERVISOR_STATUS 1042

#define IDC_PASSWORD_EDIT 1000

#endif
