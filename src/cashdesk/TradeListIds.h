// Ids of the detail-upload list dialog (template 148), for its template and its code.
#ifndef KIVO_TRADE_LIST_IDS_H
#define KIVO_TRADE_LIST_IDS_H

#define IDD_TRADE_LIST 148
#define IDC_TRADE_LIST 1045

#endif
