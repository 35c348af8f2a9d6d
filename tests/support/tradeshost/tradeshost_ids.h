// Ids of the trade dialogs' test host's own template (a bare grid of five editable columns).
#pragma once

#define IDD_TRADESHOST_GRID 300
#define IDC_TRADESHOST_GRID 1047
#define IDC_TRADESHOST_TOTAL 1056
