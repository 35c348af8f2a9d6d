// The about box: the template says it all.
#include "AboutDlg.h"

#include "SetbenchIds.h"

CAboutDlg::CAboutDlg() : CDialog(IDD_ABOUTBOX) {}
