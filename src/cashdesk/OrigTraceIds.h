// Ids of the original-trace-number dialog (template 109), for its template and its code.
#ifndef KIVO_ORIG_TRACE_IDS_H
#define KIVO_ORIG_TRACE_IDS_H

#define IDD_ORIG_TRACE 109
#define IDC_ORIGTRACE_EDIT 8002
#define IDC_ORIGTRACE_LABEL 8003
#define IDC_ORIGTRACE_NOTE 1042

#endif
