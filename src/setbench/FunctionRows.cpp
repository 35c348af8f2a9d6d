// The function rows' sections and control ids, and the check lists.
#include "FunctionRows.h"

// Ties each function section to the four control ids of its row, so that loading, checking and
// saving can walk one table by index. The check lists below share that index. The front end's rows
// must stay first, because the checks and the save tell them from the pre-authorisation rows by
// index < FRONT_END_ROWS.
const FunctionRow kFunctionRows[FUNCTION_ROWS] = {
    {"IDC_CONSUME", 1013, 1030, 1047, 1052},
    {"IDC_RECHARGE", 1025, 1042, 1069, 1074},
    {"IDC_EXCHANGE", 1045, 1046, 1077, 1078},
    {"IDC_SIGN_IN", 1015, 1032, 1049, 1054},
    {"IDC_SIGN_OUT", 1020, 1037, 1059, 1064},
    {"IDC_REPRINT", 1016, 1033, 1050, 1055},
    {"IDC_SETTLE", 1017, 1034, 1051, 1056},
    {"IDC_TRACE", 1018, 1035, 1057, 1062},
    {"IDC_SUM", 1019, 1036, 1058, 1063},
    {"IDC_SETTLE_PRINT", 1023, 1040, 1067, 1072},
    {"IDC_UNDO", 1021, 1038, 1060, 1065},
    {"IDC_REFUND", 1022, 1039, 1061, 1066},
    {"IDC_BALANCE", 1014, 1031, 1048, 1053},
    {"IDC_SELF_CHECKING", 1026, 1043, 1070, 1075},
    {"IDC_MANAGEMENT", 1027, 1044, 1071, 1076},
    {"IDC_PREAUTH", 1024, 2, 1068, 1073},
    {"IDC_PREAUTH_END_CANCEL", 1080, 1079, 1081, 1082},
    {"IDC_PREAUTH_CANCEL", 1084, 1083, 1085, 1086},
    {"IDC_PREAUTH_END_NOTICE", 1088, 1087, 1089, 1090},
};

// Holds each index from 0 to 18 once; the second entry, 12, puts IDC_BALANCE right after
// IDC_CONSUME.
const int kFunctionLoadOrder[FUNCTION_ROWS] = {0, 12, 3, 4, 5, 6, 7, 8, 9, 10, 11, 1, 13, 14, 2, 15, 16, 17, 18};

const int kFunctionOlderSaveOrder[FRONT_END_ROWS] = {0, 12, 8, 3, 7, 10, 11, 5, 4, 6, 9, 1, 2, 13, 14};

CString gsaPosition[FUNCTION_ROWS];
CString gsaFunctionKey[FUNCTION_ROWS];

// An id that is no row's check box gives -1, which must be tested before it is used as an index.
int FunctionRowOfCheck(int checkId) {
  for (int i = 0; i < FUNCTION_ROWS; ++i)
    if (kFunctionRows[i].check == checkId) return i;
  return -1;
}
